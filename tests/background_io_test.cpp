/*
 * Checks that a background model (order, letter frequencies, oligo frequencies, transition matrix)
 * survives being written to a text file and read back, and that malformed files are refused with a
 * precise message. The helpers build file texts with a fixed line layout, on which the expected
 * line numbers depend. ReadText puts such a text on disk, reads it and hands back both the model
 * and what was printed on std::cerr. Three outcomes are kept apart: a filled model, an empty model
 * for a negative order, and a null pointer for a file that is refused or cannot be opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BackgroundIO.h"
#include "BackgroundModel.h"
#include "TestSupport.h"

using testsupport::CaptureStream;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A model of the given order whose every value differs, so a swapped row or column shows.
BackgroundModel DistinctModel(int order) {
    const int rows = BackgroundRowCount(order);
    std::vector<std::array<double, 4>> transition(rows);
    std::vector<double> oligo(rows);
    for (int r = 0; r < rows; ++r) {
        // The weights 1..rows are divided by their sum, rows * (rows + 1) / 2, so the column adds
        // up to 1: four rows give 0.1, 0.2, 0.3 and 0.4.
        oligo[r] = (r + 1) / (rows * (rows + 1) / 2.0);
        // The periods 7, 5 and 3 share no factor, so a combination of a, c and g comes back only
        // after 105 rows, more than the 64 of order 3. Row 0 has the weights 1, 2, 3 and 1.5,
        // which are divided by 7.5.
        const double a = 1.0 + r % 7, c = 2.0 + r % 5, g = 3.0 + r % 3, t = 1.5;
        const double sum = a + c + g + t;
        transition[r] = {a / sum, c / sum, g / sum, t / sum};
    }
    return BackgroundModel(order, transition, oligo, {0.3, 0.2, 0.2, 0.3});
}

// Returns what the reader makes of the text, which is null when it refuses the file. If messages
// is given, it is overwritten with everything printed while the file was opened and read.
std::unique_ptr<BackgroundModel> ReadText(const std::string& text,
                                          std::string* messages = nullptr) {
    TempDir dir;
    WriteFile(dir.File("bg.txt"), text);
    // Must come before the reader is built, because the constructor itself already reports a bad
    // first line.
    CaptureStream err(std::cerr);
    BackgroundIO reader(dir.File("bg.txt"), 0);
    auto model = reader.ReadBackgroundModel();
    if (messages)
        *messages = err.Text();
    return model;
}

std::string OrderOneFile(const std::string& snfLine, int oligoLines = 4) {
    std::string text = "#Veldarine Background Model v1.0\n#\n#Order = 1\n#Organism = Homo sapiens\n"
                       "#Sequences = x.fa\n#Path = \n#\n\n#snf\n" +
                       snfLine + "\n\n#oligo frequency\n";
    for (int i = 0; i < oligoLines; ++i)
        text += "0.25\n";
    text += "\n#transition matrix\n";
    for (int i = 0; i < 4; ++i)
        text += "0.1\t0.2\t0.3\t0.4\t\n";
    return text + "\n";
}

// Changes only the first occurrence and works on its own copy of the text. If from does not occur,
// the expectation records a failure naming it, and the replace call then throws std::out_of_range,
// so a case cannot go on with an unchanged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// n transition rows that sum to 1.
std::string Rows(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i)
        rows += "0.25\t0.25\t0.25\t0.25\t\n";
    return rows;
}

// A model file with order-2 tables that declares the given order.
std::string OrderTwoTables(int declared) {
    std::string text = "#Veldarine Background Model v1.0\n#\n#Order = " + std::to_string(declared) +
                       "\n#Organism = x\n#Sequences = x.fa\n#Path = \n#\n\n#snf\n"
                       "0.25\t0.25\t0.25\t0.25\t\n\n#oligo frequency\n";
    for (int i = 0; i < 16; ++i)
        text += "0.0625\n";
    return text + "\n#transition matrix\n" + Rows(16) + "\n";
}

} // namespace

TEST(BackgroundModel, RowCountsLookupsAndEmptyModel) {
    // Orders 0 and 1 share the count 4; from order 1 on it is 4 to the power of the order.
    EXPECT_EQ(BackgroundRowCount(0), 4);
    EXPECT_EQ(BackgroundRowCount(1), 4);
    EXPECT_EQ(BackgroundRowCount(2), 16);
    EXPECT_EQ(BackgroundRowCount(3), 64);

    BackgroundModel model = DistinctModel(2);
    // Lookups outside the tables answer -1.0, which no probability can be. Order 2 has rows 0 to
    // 15 and columns 0 to 3, so 16 and 4 are the first indices past the end.
    EXPECT_EQ(model.GetSnfValueAt(4), -1.0);
    EXPECT_EQ(model.GetSnfValueAt(-1), -1.0);
    EXPECT_EQ(model.GetOligoFrequencyValueAt(16), -1.0);
    EXPECT_EQ(model.GetTransitionMatrixValueAt(0, 4), -1.0);
    EXPECT_EQ(model.GetTransitionMatrixValueAt(16, 0), -1.0);
    EXPECT_EQ(model.GetSnfValueAt(3), 0.3);

    CaptureStream err(std::cerr);
    // A negative order is reported but does not throw. The object exists and is empty, and even
    // the valid letter frequencies passed in are not kept: GetSNF is null and lookups at index 0
    // answer -1.0.
    BackgroundModel empty(-2, {}, {}, {0.25, 0.25, 0.25, 0.25});
    EXPECT_EQ(err.Text(),
              "--Error-- BackgroundModel::BackgroundModel -> order should be greater than 0\n");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetSNF(), nullptr);
    EXPECT_EQ(empty.GetSnfValueAt(0), -1.0);
    EXPECT_EQ(empty.GetOligoFrequencyValueAt(0), -1.0);
    EXPECT_EQ(empty.GetTransitionMatrixValueAt(0, 0), -1.0);
}

TEST(BackgroundIO, WriteReadRoundTripOrderThree) {
    TempDir dir;
    BackgroundModel model = DistinctModel(3);
    model.SetOrganism("Homo sapiens");
    model.SetSequences("promoters.fa");
    {
        // The block destroys the writer before the file is read, so the test does not rely on
        // output that an open writer might still hold in a buffer.
        BackgroundIO writer(dir.File("bg.txt"), 1);
        ASSERT_EQ(writer.IsOpen(), 1);
        EXPECT_EQ(writer.WriteBackgroundModel(model), 1);
    }
    const std::string text = ReadFile(dir.File("bg.txt"));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this header.
    EXPECT_EQ(text.rfind(
                  "#Veldarine Background Model v1.0\n#\n#Order = 3\n#Organism = Homo "
                  "sapiens\n#Sequences = promoters.fa\n#Path = \n#\n\n#snf\n0.3\t0.2\t0.2\t0.3\t\n",
                  0),
              0u);
    // Fifteen lines do not depend on the order: eight of header, #snf with its row and an empty
    // line, two more section titles, and an empty line after each of those two tables. The two
    // tables add 64 lines each.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15 + 2 * 64);

    BackgroundIO reader(dir.File("bg.txt"), 0);
    auto back = reader.ReadBackgroundModel();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOrder(), 3);
    EXPECT_EQ(back->GetRowCount(), 64);
    ASSERT_NE(back->GetOrganism(), nullptr);
    EXPECT_EQ(*back->GetOrganism(), "Homo"); // only the first word is read back
    EXPECT_EQ(back->GetFileName(), nullptr); // the sequences line is not read
    // The tolerance is relative because the values differ in size. Rounding to six significant
    // digits moves a number by at most this share of itself, for example 5e-7 for 0.1.
    auto close = [](double written, double read) {
        return std::abs(written - read) <= 5e-6 * std::abs(written);
    };
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(close(model.GetSnfValueAt(c), back->GetSnfValueAt(c)));
    for (int r = 0; r < 64; ++r) {
        EXPECT_TRUE(close(model.GetOligoFrequencyValueAt(r), back->GetOligoFrequencyValueAt(r)));
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(close(model.GetTransitionMatrixValueAt(r, c),
                              back->GetTransitionMatrixValueAt(r, c)))
                << r << "," << c;
    }
}

// Without the setters the file still gets both lines, filled with fixed words. Order 0 writes four
// rows per table like order 1, hence 15 + 8 lines.
TEST(BackgroundIO, ModelWithoutOrganismOrFileName) {
    TempDir dir;
    {
        BackgroundIO writer(dir.File("bg.txt"), 1);
        writer.WriteBackgroundModel(DistinctModel(0));
    }
    const std::string text = ReadFile(dir.File("bg.txt"));
    EXPECT_NE(text.find("#Organism = unknown\n#Sequences = not_defined\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15 + 2 * 4);
    BackgroundIO reader(dir.File("bg.txt"), 0);
    auto back = reader.ReadBackgroundModel();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOrder(), 0);
    EXPECT_EQ(back->GetRowCount(), 4);
    // The filler word comes back as an ordinary organism name, so after reading, a model that
    // never had one can no longer be told apart by a null pointer.
    EXPECT_EQ(*back->GetOrganism(), "unknown");
}

// Every text here must give a null model and a message that names the reason, so a refusal for
// some other reason also fails the test.
TEST(BackgroundIO, MalformedFilesAreRefused) {
    struct Case {
        // The message is only a part of the expected output, because the reader may print more
        // around it.
        std::string name, text, message;
    };
    const std::string sixteenRows = [] {
        std::string rows;
        for (int i = 0; i < 16; ++i)
            rows += "0.25 0.25 0.25 0.25\n";
        return rows;
    }();
    std::string fifteenOligos =
        "#Veldarine Background Model v1.0\n#Order = 2\n#snf\n0.25 0.25 0.25 "
        "0.25\n#oligo frequency\n";
    for (int i = 0; i < 15; ++i)
        fifteenOligos += "0.0625\n";
    // The sixteen transition rows are complete and valid, which leaves the missing oligo row as
    // the only reason to refuse the file.
    fifteenOligos += "#transition matrix\n" + sixteenRows;

    const std::vector<Case> cases = {
        {"foreign first line", "hello\n#Order = 1\n",
         "--Error-- BackgroundIO(): Uncorrect format of input file: "},
        {"motif file passes the magic check but has no order", "#Veldarine Motif Model\n#\n",
         "no \"#Order\" line"},
        {"three numbers on the snf line", OrderOneFile("0.25\t0.25\t0.5"),
         "--Error-- BackgroundIO::ReadBackgroundModel(): Uncorrect format of the input file while "
         "trying to extract SNF line:\n  0.25\t0.25\t0.5\n"},
        {"fifteen oligo lines for order two", fifteenOligos,
         "while trying to extract oligo frequency line:\n#transition matrix\n--Error-- "
         "BackgroundIO::ReadBackgroundModel(): line 21 should be row 16 of the \"#oligo\" "
         "section that began on line 5 (order 2 needs 16 rows).\n"},
        {"transition row with three numbers",
         "#Veldarine\n#Order = 0\n#snf\n0.25 0.25 0.25 0.25\n#oligo\n1\n1\n1\n1\n#transition\n0.25 "
         "0.25 0.25 "
         "0.25\n0.5 0.25 0.25\n",
         "Error\n BackgroundIO::ReadBackgroundModel: Uncorrect format of the input file while "
         "trying to extract transition matrix line:\n   0.5 0.25 0.25\n--Error-- "
         "BackgroundIO::ReadBackgroundModel(): line 12 should be row 2 of the \"#transition\" "
         "section that began on line 10 (order 0 needs 4 rows).\n"},
        {"order above the supported bound", "#Veldarine\n#Order = 40\n",
         "above the largest supported order"},
        {"missing transition section",
         "#Veldarine\n#Order = 0\n#snf\n0.25 0.25 0.25 0.25\n#oligo\n1\n1\n1\n1\n",
         "lacks the \"#transition\" section"},
        {"empty file", "", "Uncorrect format of input file"},
        // Letter frequencies that are no distribution (once used as they were).
        {"letter frequencies not summing to 1",
         "#Veldarine\n#Order = 0\n#snf\n0.1 0.1 0.1 0.1\n#oligo\n1\n1\n1\n1\n#transition\n"
         "0.25 0.25 0.25 0.25\n0.25 0.25 0.25 0.25\n0.25 0.25 0.25 0.25\n0.25 0.25 0.25 0.25\n",
         "the #snf row on line 4 sums to 0.4, not 1: it is not a probability distribution"},
        {"not-a-number frequency", OrderOneFile("0.25 nan 0.25 0.5"), "is not a probability"},
        {"infinite frequency", OrderOneFile("0.25 inf 0.25 0.5"), "is not a probability"},
        {"negative frequency", OrderOneFile("0.25 -0.25 0.5 0.5"), "is not a probability"},
        {"frequency above one", OrderOneFile("0.25 1.5 0.25 0.5"), "is not a probability"},
        {"negative transition",
         "#Veldarine\n#Order = 0\n#snf\n1 0 0 0\n#oligo\n1\n0\n0\n0\n#transition\n1 0 0 0\n1 0 0 "
         "-0.1\n",
         "is not a probability (a number from 0 to 1) in the line:\n  1 0 0 -0.1\n"},
        // Files that state one thing and hold another.
        {"order declared twice",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "#Order = 1\n", "#Order = 1\n#Order = 1\n"),
         "line 4 declares the order again (first declared on line 3):\n  #Order = 1\n"},
        {"order declared again after the tables", OrderOneFile("0.1 0.2 0.3 0.4") + "#Order = 2\n",
         "line 24 declares the order again (first declared on line 3)"},
        {"snf section twice",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "\n#oligo",
                 "#snf\n0.25 0.25 0.25 0.25\n\n#oligo"),
         "line 11 repeats the \"#snf\" section that began on line 9.\n"},
        {"transition section twice",
         OrderOneFile("0.1 0.2 0.3 0.4") + "#transition matrix\n" + Rows(4),
         "line 24 repeats the \"#transition\" section that began on line 18.\n"},
        {"order 1 over order-2 tables", OrderTwoTables(1),
         "line 17 is one row more than the 4 of the \"#oligo\" section that began on line 12 "
         "(order 1): the tables do not match the declared order:\n  0.0625\n"},
        {"order 2 over order-1 tables",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "#Order = 1", "#Order = 2"),
         "line 17 should be row 5 of the \"#oligo\" section that began on line 12 (order 2 "
         "needs 16 rows)."},
        {"a second snf row",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "0.4\n", "0.4\n0.4 0.3 0.2 0.1\n"),
         "line 11 is one row more than the 1 of the \"#snf\" section"},
        {"transition row summing to 3.6",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "0.1\t0.2\t0.3\t0.4\t\n\n",
                 "0.9\t0.9\t0.9\t0.9\t\n\n"),
         "the transition row on line 22 sums to 3.6, not 1: it is not a probability "
         "distribution:\n  0.9\t0.9\t0.9\t0.9\t\n"},
        {"transition row off by more than 1e-3",
         Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "0.1\t0.2\t0.3\t0.4\t\n\n",
                 "0.1\t0.2\t0.3\t0.398\t\n\n"),
         "sums to 0.998, not 1"},
        {"last number cut short",
         OrderOneFile("0.1 0.2 0.3 0.4").substr(0, OrderOneFile("0.1 0.2 0.3 0.4").size() - 5),
         "line 22, a row of the \"#transition\" section, ends the file without a line end: the "
         "file is cut short:\n  0.1\t0.2\t0.3\t0\n"},
        {"oligo number cut short",
         OrderOneFile("0.1 0.2 0.3 0.4")
             .substr(0, OrderOneFile("0.1 0.2 0.3 0.4").find("#transition") - 4),
         "line 16, a row of the \"#oligo\" section, ends the file without a line end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        EXPECT_EQ(ReadText(c.text, &messages), nullptr);
        // The captured output is added to the failure text, since the search result alone would
        // not show what was printed instead.
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// What the reader refuses must not catch what people write by hand or what the builder
// writes: values rounded to a few decimals, no empty line at the end.
TEST(BackgroundIO, HandWrittenFilesPass) {
    const std::string file = OrderOneFile("0.1 0.2 0.3 0.4");
    // Only the last transition row is followed by an empty line, so each replacement below changes
    // that row alone.
    const std::string row = "0.1\t0.2\t0.3\t0.4\t\n\n";
    // Together with the refused sum of 0.998, these cases pin the tolerance from both sides: 0.333
    // three times gives 0.999 and 0.3991 gives 0.9991, and both pass. Dropping the final character
    // removes only the empty line; the last row keeps its line end and so does not count as cut
    // short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"as written", file},
        {"thirds to three decimals", Replace(file, row, "0.333 0.333 0.333 0\n\n")},
        {"thirds to two decimals, one rounded up", Replace(file, row, "0.33 0.33 0.34 0\n\n")},
        {"off by a little under 1e-3", Replace(file, row, "0.1 0.2 0.3 0.3991\n\n")},
        {"no empty line at the end", file.substr(0, file.size() - 1)},
        {"sections without empty lines between them",
         "#Veldarine\n#Order = 0\n#snf\n1 0 0 0\n#oligo\n1\n0\n0\n0\n#transition\n" + Rows(4)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::string messages;
        EXPECT_NE(ReadText(text, &messages), nullptr);
        // Accepting the file is not enough: a warning about a rounded sum would fail here too.
        EXPECT_EQ(messages, "");
    }
}

// A negative order is not refused like a malformed file: the caller gets a non-null model and has
// to ask IsEmpty. This holds both for a file that stops after the order and for one that goes on
// with order-1 tables.
TEST(BackgroundIO, NegativeOrderGivesTheEmptyModel) {
    for (const std::string& text :
         {std::string("#Veldarine\n#Order = -3\n"),
          Replace(OrderOneFile("0.1 0.2 0.3 0.4"), "#Order = 1", "#Order = -3")}) {
        std::string messages;
        auto model = ReadText(text, &messages);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->IsEmpty());
        EXPECT_NE(messages.find("order should be greater than 0"), std::string::npos);
    }
}

TEST(BackgroundIO, LenientKeysAndLongTokens) {
    const std::string longWord(5000, 'x');
    std::string text = OrderOneFile("0.1 0.2 0.3 0.4");
    // The 24 characters are exactly "#Organism = Homo sapiens". The new line has no space after
    // the equals sign and a 5000-letter word, which must come back whole while the word after it
    // is dropped.
    text.replace(text.find("#Organism = Homo sapiens"), 24, "#Organism =" + longWord + " more");
    auto model = ReadText(text);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(*model->GetOrganism(), longWord);
    EXPECT_FLOAT_EQ(model->GetSnfValueAt(2), 0.3f);
    // The nearest float to 0.3 is about 0.300000012 as a double, so this exact comparison would
    // fail if the reader parsed in double precision.
    EXPECT_EQ(model->GetSnfValueAt(2), static_cast<double>(0.3f)); // single precision
}

// A failed open does not throw: IsOpen answers 0, and later calls report the problem and return
// null or 0.
TEST(BackgroundIO, ModesAndClosedReaders) {
    TempDir dir;
    {
        CaptureStream err(std::cerr);
        BackgroundIO wrong(dir.File("x"), 2);
        EXPECT_EQ(wrong.IsOpen(), 0);
        EXPECT_EQ(err.Text(), "--Error-- BackgroundIO(): Uncorrect type to open file " +
                                  dir.File("x") + ".  Use READ=0 -- WRITE=1\n\n");
    }
    {
        CaptureStream err(std::cerr);
        BackgroundIO missing(dir.File("missing"), 0);
        EXPECT_EQ(missing.IsOpen(), 0);
        EXPECT_EQ(missing.ReadBackgroundModel(), nullptr);
        // Searches instead of comparing, because the constructor's own message about the missing
        // file may come before this one.
        EXPECT_NE(err.Text().find("Trying to read from file which is not open for reading\n"),
                  std::string::npos);
    }
    {
        CaptureStream err(std::cerr);
        // The parent folders do not exist, and opening a file for writing does not create them.
        BackgroundIO unwritable(dir.File("no/such/folder/bg.txt"), 1);
        EXPECT_EQ(unwritable.IsOpen(), 0);
        EXPECT_EQ(unwritable.WriteBackgroundModel(DistinctModel(1)), 0);
        // The exact text shows both messages in order, one from the constructor and one from the
        // write attempt.
        EXPECT_EQ(err.Text(), "--Error-- BackgroundIO(): Unable to open file for writing: " +
                                  dir.File("no/such/folder/bg.txt") +
                                  "\n--Error-- BackgroundIO::WriteBackgroundModel(): unable to "
                                  "write to file.\n");
    }
}
