/*
 * Drives PWMIO through real files in a temporary folder: matrices are written with mode 1, then
 * the text is compared whole or read back with mode 0. Reading smooths each stored row again, so
 * values do not return unchanged, and ReadBackRow computes what they become. Error and warning
 * text is checked by capturing std::cerr around the call under test. A null result from ReadMatrix
 * means no matrix could be delivered, and the lenient-reading tests pin down which damaged inputs
 * lead there and which are tolerated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PWMIO.h"
#include "TestSupport.h"

using testsupport::CaptureStream;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// What a row stored as the given (single-precision) numbers becomes once read back.
std::array<double, 4> ReadBackRow(float a, float c, float g, float t) {
    // The arguments arrive as float and are widened here, so an expected value carries the
    // single-precision rounding of the stored number; 0.333333f is not the double 0.333333.
    const double v[4] = {a, c, g, t};
    double sum = 0;
    // The results are compared without tolerance, so the small constant is added cell by cell.
    // Adding 0.0004 to a plain total could differ in the last bit. For 1, 0, 0, 0 the sum is
    // 1.0004 and the first cell 1.0001 / 1.0004.
    for (double x : v)
        sum += x + 0.0001;
    return {(v[0] + 0.0001) / sum, (v[1] + 0.0001) / sum, (v[2] + 0.0001) / sum,
            (v[3] + 0.0001) / sum};
}

void ExpectRow(const PWM& m, int i, const std::array<double, 4>& expected) {
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(m.GetValueAt(i, j), expected[j]) << "row " << i << " column " << j;
}

// Reads every matrix of a file until the reader answers with none.
std::vector<std::unique_ptr<PWM>> ReadAll(const std::string& path) {
    // Ownership of each matrix moves into the vector. A null ends the loop, whether the file
    // simply ended or its last matrix was cut short.
    PWMIO reader(path, 0);
    std::vector<std::unique_ptr<PWM>> matrices;
    while (auto m = reader.ReadMatrix())
        matrices.push_back(std::move(m));
    return matrices;
}

// The writer puts these two lines out on opening, before any matrix, so a file without matrices
// consists of exactly this text.
const char* const kHeader = "#Veldarine Motif Model\n#\n";

} // namespace

// --- Writing and reading back ---------------------------------------------------------

TEST(PWMIOFile, WritesTheDocumentedLayout) {
    TempDir dir;
    // With pseudo-counts of 1 the first row gives 45/48 = 0.9375 and 1/48 = 0.0208333, the second
    // 1/10 to 4/10. The largest share there is 0.4 and the next 0.3, too low for a letter, hence
    // the n in the consensus.
    PWM named(2, CountRows{{44, 0, 0, 0}, {0, 1, 2, 3}}, {1, 1, 1, 1});
    named.SetID("crp_1").SetScore(-123.45678);
    // This matrix has no identifier and no score; the writer fills in "box" and 0 so that every
    // header line is still present.
    PWM anonymous(1, ValueRows{{0.99999, 0.00001, 0, 0}});
    {
        // The block destroys the writer before the file is read, so no output can still be waiting
        // in a stream buffer.
        PWMIO writer(dir.File("m.txt"), 1);
        EXPECT_TRUE(writer.IsOpen());
        EXPECT_EQ(writer.WriteMatrix(named), 1);
        EXPECT_EQ(writer.WriteMatrix(anonymous), 1);
        EXPECT_TRUE(writer.Good());
    }
    EXPECT_EQ(ReadFile(dir.File("m.txt")), std::string(kHeader) +
                                               "#ID = crp_1\n"
                                               "#Score = -123.457\n"
                                               "#W = 2\n"
                                               "#Consensus = An\n"
                                               "0.9375\t0.0208333\t0.0208333\t0.0208333\t\n"
                                               "0.1\t0.2\t0.3\t0.4\t\n"
                                               "\n"
                                               "#ID = box\n"
                                               "#Score = 0\n"
                                               "#W = 1\n"
                                               "#Consensus = A\n"
                                               "0.99999\t1e-05\t0\t0\t\n"
                                               "\n");
}

TEST(PWMIOFile, ReadsBackWhatWasWrittenInOrderThenStops) {
    TempDir dir;
    PWM first(2, CountRows{{1, 0, 0, 0}, {0, 1, 1, 0}});
    first.SetID("motif_a").SetScore(17.25);
    PWM second(3, CountRows{{0, 0, 0, 3}, {3, 0, 0, 0}, {1, 1, 1, 0}});
    // A row of pure T computes to a capital T, so the lower-case t can come back only if the
    // reader takes the consensus from the file.
    second.SetConsensus("tAn");
    {
        PWMIO writer(dir.File("m.txt"), 1);
        writer.WriteMatrix(first);
        writer.WriteMatrix(second);
    }

    PWMIO reader(dir.File("m.txt"), 0);
    ASSERT_TRUE(reader.IsOpen());
    auto a = reader.ReadMatrix();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a->GetID(), "motif_a");
    EXPECT_EQ(a->Length(), 2);
    EXPECT_EQ(a->Score(), 17.25);
    EXPECT_EQ(a->GetConsensus(), "As");
    ExpectRow(*a, 0, ReadBackRow(1, 0, 0, 0));
    // The same row again with its numbers spelled out, which checks the ReadBackRow helper itself
    // as well as the reader.
    ExpectRow(*a, 0, {1.0001 / 1.0004, 0.0001 / 1.0004, 0.0001 / 1.0004, 0.0001 / 1.0004});
    ExpectRow(*a, 1, ReadBackRow(0, 0.5f, 0.5f, 0));
    // The file holds no pseudo-counts; the ones found here are those the reader used for
    // smoothing, not those of the matrix that was written.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(a->GetPseudoCountAt(j), 0.0001);

    auto b = reader.ReadMatrix();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b->GetID(), "box");
    EXPECT_EQ(b->Score(), 0.0);
    EXPECT_EQ(b->GetConsensus(), "tAn") << "a stored consensus of the right width is kept";
    // One third is written with six significant digits, so the reader starts from 0.333333 and not
    // from the exact fraction.
    ExpectRow(*b, 2, ReadBackRow(0.333333f, 0.333333f, 0.333333f, 0));

    // Having delivered the last matrix, the reader is still open. The end is noticed by the next
    // call, which returns null and closes it, so IsOpen cannot tell whether another matrix
    // follows.
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.ReadMatrix(), nullptr);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadMatrix(), nullptr);
}

// --- Lenient reading ------------------------------------------------------------------

struct ReadCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string body; // the file after its magic line
    bool matrix;      // whether a first matrix comes back
    // This and the expectations below are compared only when a matrix comes back; rows expecting
    // none fill them with empty values.
    std::string id;
    int width;
    std::string consensus;
    double score;
    // False merely drops the check that std::cerr stayed empty; it does not demand a particular
    // warning.
    bool quiet = true; // no warning expected
};

class PWMIOLenientRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PWMIOLenientRead, FirstMatrix) {
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteFile(dir.File("m.txt"), "#Veldarine Motif Model\n" + c.body);
    PWMIO reader(dir.File("m.txt"), 0);
    ASSERT_TRUE(reader.IsOpen());
    // Capturing starts after the reader has opened, so the text examined comes from ReadMatrix
    // alone.
    CaptureStream err(std::cerr);
    auto m = reader.ReadMatrix();
    if (c.quiet) {
        EXPECT_EQ(err.Text(), "");
    }
    // Returning here keeps the checks below from dereferencing a null matrix.
    if (!c.matrix) {
        EXPECT_EQ(m, nullptr);
        return;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m->GetID(), c.id);
    EXPECT_EQ(m->Length(), c.width);
    EXPECT_EQ(m->GetConsensus(), c.consensus);
    EXPECT_EQ(m->Score(), c.score);
}

// One row of pure A, one of pure T and the empty line that closes a matrix, hence the consensus
// "AT" in the cases below.
const std::string kTwoRows = "1\t0\t0\t0\t\n0\t0\t0\t1\t\n\n";

// Header keys need a blank before the equals sign: "#W= 5" is passed over and the width stays 2,
// while "#W =2" counts. A repeated key replaces the earlier value, so 7 followed by 2 reads two
// rows. A score is taken from its numeric start, making "-1.5e2xyz" -150. The final row must end
// in a newline, but the empty line after it may be missing at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Files, PWMIOLenientRead,
    ::testing::Values(
        ReadCase{"NoIdLineGivesUnknown", "#W = 2\n" + kTwoRows, true, "unknown", 2, "AT", 0},
        ReadCase{"WidthZero", "#ID = x\n#W = 0\n" + kTwoRows, false, "", 0, "", 0},
        ReadCase{"WidthNegative", "#ID = x\n#W = -3\n" + kTwoRows, false, "", 0, "", 0},
        ReadCase{"WidthWord", "#ID = x\n#W = two\n" + kTwoRows, false, "", 0, "", 0},
        ReadCase{"IdStopsAtBlank", "#ID = motif one\n#W = 2\n" + kTwoRows, true, "motif", 2, "AT",
                 0},
        ReadCase{"EqualsGluedToKeyIsSkipped", "#W = 2\n#W= 5\n" + kTwoRows, true, "unknown", 2,
                 "AT", 0},
        ReadCase{"TabOrNoBlankAfterEquals", "#ID =\tab\n#W =2\n" + kTwoRows, true, "ab", 2, "AT",
                 0},
        ReadCase{"LastOfEachKindWins",
                 "#W = 7\n#Score = 1\n#ID = a\n# a comment\n\n#W = 2\n#ID = b\n#Score = 2.5\n" +
                     kTwoRows,
                 true, "b", 2, "AT", 2.5},
        ReadCase{"ConsensusOfWrongWidthIgnored", "#W = 2\n#Consensus = AAA\n" + kTwoRows, true,
                 "unknown", 2, "AT", 0},
        ReadCase{"ScoreAsAtof", "#W = 2\n#Score = -1.5e2xyz\n" + kTwoRows, true, "unknown", 2, "AT",
                 -150},
        ReadCase{"BlankSeparatedRows", "#W = 2\n1 0 0 0\n  0 0 0   1\n\n", true, "unknown", 2, "AT",
                 0},
        ReadCase{"LastRowWithoutEmptyLine", "#W = 2\n1\t0\t0\t0\n0\t0\t0\t1\n", true, "unknown", 2,
                 "AT", 0},
        ReadCase{"CarriageReturns", "#\r\n#ID = cr\r\n#W = 2\r\n1 0 0 0\r\n0 0 0 1\r\n\r\n", true,
                 "cr", 2, "AT", 0},
        ReadCase{"VeryLongTokens", "#ID = " + std::string(5000, 'q') + "\n#W = 2\n" + kTwoRows,
                 true, std::string(5000, 'q'), 2, "AT", 0},
        ReadCase{"EndOfFileInHeader", "#ID = x\n#W = 2\n", false, "", 0, "", 0},
        // The line met at the end of the file is an unreadable row: one warning.
        ReadCase{"EndOfFileInRows", "#W = 3\n1 0 0 0\n0 0 0 1\n", false, "", 0, "", 0, false},
        ReadCase{"LastRowWithoutNewline", "#W = 2\n1 0 0 0\n0 0 0 1", false, "", 0, "", 0},
        // A width far beyond the rows present must neither crash nor allocate for it.
        ReadCase{"AbsurdWidth", "#W = 1000000000\n" + kTwoRows, false, "", 0, "", 0, false},
        ReadCase{"WidthBeyondInt", "#W = 99999999999999\n" + kTwoRows, false, "", 0, "", 0, false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(PWMIORead, ARowWithoutFourNumbersWarnsAndReadingGoesOn) {
    TempDir dir;
    // The middle row has three numbers. It still takes up its place, so the length stays 3, but
    // its values are not used: 0.5 and 0.5 would have given the letter m, not n.
    WriteFile(dir.File("m.txt"),
              "#Veldarine Motif Model\n#W = 3\n1 0 0 0\n0.5 0.5 0.0\n0 0 0 1\n\n");
    PWMIO reader(dir.File("m.txt"), 0);
    CaptureStream err(std::cerr);
    auto m = reader.ReadMatrix();
    EXPECT_EQ(err.Text(), "--Warning-- PWMIO::ReadMatrix(): line is not as expected: "
                          "0.5 0.5 0.0\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Length(), 3);
    EXPECT_EQ(m->GetConsensus(), "AnT");
}

TEST(PWMIORead, AMatrixDroppedAtEndOfFileExhaustsTheReader) {
    TempDir dir;
    // The single row of the second matrix lacks its newline, so that matrix is dropped, and the
    // null looks the same as a normal end of file. The first line also shows that "#Veldarine"
    // alone is enough to be accepted.
    WriteFile(dir.File("m.txt"), "#Veldarine\n#ID = kept\n#W = 1\n0 1 0 0\n\n"
                                 "#ID = lost\n#W = 1\n0 0 1 0");
    PWMIO reader(dir.File("m.txt"), 0);
    auto kept = reader.ReadMatrix();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept->GetID(), "kept");
    EXPECT_EQ(reader.ReadMatrix(), nullptr);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(PWMIORead, AnyFileOfTheFamilyPassesTheMagicTest) {
    TempDir dir;
    // The reader compares just the start of the first line, so a background model file is read as
    // matrices if its remaining lines fit the layout.
    WriteFile(dir.File("bg.txt"), "#Veldarine Background Model v1.0\n#W = 1\n0 0 1 0\n\n");
    auto matrices = ReadAll(dir.File("bg.txt"));
    // Must stop the test on failure, since the next line indexes the first element.
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0]->GetConsensus(), "G");
}

// --- Opening and failures -------------------------------------------------------------

TEST(PWMIOOpen, FailuresReportAndLeaveTheObjectClosed) {
    TempDir dir;
    // One letter short of the accepted start, which is enough to be refused.
    WriteFile(dir.File("wrong.txt"), "#Veldarin Motif Model\n#W = 1\n1 0 0 0\n\n");
    WriteFile(dir.File("empty.txt"), "");
    const std::string missing = dir.File("missing.txt");
    // Opening a file for writing does not create missing parent folders, so this path fails on any
    // system.
    const std::string unwritable = dir.File("no/such/folder.txt");
    struct Case {
        std::string path;
        int mode;
        std::string message;
    } cases[] = {
        {missing, 0, "--Error-- PMWIO(): Unable to open file: " + missing + " for reading.\n"},
        {dir.File("wrong.txt"), 0,
         "--Error-- PMWIO(): Uncorrect format of matrix file: " + dir.File("wrong.txt") + "\n"},
        {dir.File("empty.txt"), 0,
         "--Error-- PMWIO(): Uncorrect format of matrix file: " + dir.File("empty.txt") + "\n"},
        {unwritable, 1, "--Error-- PMWIO(): Unable to open file " + unwritable + " for writing.\n"},
        {dir.File("m.txt"), 2,
         "--Error-- PMWIO(): Uncorrect type to open file " + dir.File("m.txt") +
             " Use READ=0 || WRITE=1\n"},
    };
    for (const Case& c : cases) {
        // The constructor itself reports the failure, so capturing has to begin before the object
        // exists. The text is compared after ReadMatrix, which shows that reading from a closed
        // object adds no message of its own.
        CaptureStream err(std::cerr);
        PWMIO io(c.path, c.mode);
        EXPECT_FALSE(io.IsOpen()) << c.path;
        EXPECT_EQ(io.ReadMatrix(), nullptr);
        EXPECT_EQ(err.Text(), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("m.txt"))) << "a bad mode creates nothing";
}

TEST(PWMIOOpen, WritingNeedsAWriter) {
    TempDir dir;
    // A header without matrices is enough for the reader to open, so the refusal below is due to
    // the mode and not to a bad file.
    WriteFile(dir.File("m.txt"), kHeader);
    PWM m(1, CountRows{{1, 0, 0, 0}});
    const std::string message = "--Error-- PWMIO::WriteMatrix(): File not open for writing\n";

    PWMIO reader(dir.File("m.txt"), 0);
    {
        CaptureStream err(std::cerr);
        EXPECT_EQ(reader.WriteMatrix(m), -1);
        EXPECT_EQ(err.Text(), message);
    }
    PWMIO writer(dir.File("out.txt"), 1);
    // After Close a writer is refused with the same message and the same -1 as an object opened
    // for reading.
    writer.Close();
    EXPECT_FALSE(writer.IsOpen());
    {
        CaptureStream err(std::cerr);
        EXPECT_EQ(writer.WriteMatrix(m), -1);
        EXPECT_EQ(err.Text(), message);
    }
    EXPECT_EQ(ReadFile(dir.File("out.txt")), kHeader) << "header written at once, nothing else";
}

TEST(PWMIOOpen, AFullDiskIsReportedByGood) {
    // On Linux this device opens normally but fails each write as if the disk were full. Systems
    // without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    PWM m(1, CountRows{{1, 0, 0, 0}});
    PWMIO writer("/dev/full", 1);
    ASSERT_TRUE(writer.IsOpen());
    // No matrix has been written yet; the header sent on opening has already failed, and Good has
    // to show it.
    EXPECT_FALSE(writer.Good());
    {
        CaptureStream err(std::cerr);
        EXPECT_EQ(writer.WriteMatrix(m), -1);
    }
    writer.Close();
    EXPECT_FALSE(writer.Good()) << "the failure outlives Close";

    TempDir dir;
    // The counterpart on a working file: Good stays true after Close, so the false above stems
    // from the failed write and not from closing.
    PWMIO healthy(dir.File("m.txt"), 1);
    healthy.WriteMatrix(m);
    healthy.Close();
    EXPECT_TRUE(healthy.Good());
}
