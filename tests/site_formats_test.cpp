/*
 * Feeds one small hand-built search report to the report writers and checks what reaches the
 * output stream. The GFF3 and BED tests compare whole lines, so coordinates, number formatting and
 * escaping are all pinned down, while the motif matrix writers are tested only for what they
 * accept and refuse. Each test builds its own copy of the report and changes single fields of it,
 * which keeps the tests independent of each other. The last test runs a table of writers against a
 * table of damages and works out from flags which pairs must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BedWriter.h"
#include "Gff3Writer.h"
#include "HomerMotifWriter.h"
#include "JasparWriter.h"
#include "Log.h"
#include "MemeMotifWriter.h"
#include "SearchReport.h"
#include "TransfacWriter.h"

namespace {

// Two sequences: seq7 of length 100 and one of length 50 whose identifier holds characters
// GFF3 reserves. One motif of width 8 with sites at both ends of seq7 on both strands.
SearchReport SiteReport() {
    // Returned by value, so a test may damage its copy freely. The tests address sites by index
    // (site 3 holds the largest score, site 4 is the one in the second sequence), so reordering or
    // resizing the list means updating them too.
    SearchReport report;
    report.sequenceIds = {"seq7", "chr 2;x=y%>"};
    report.sequenceLengths = {100, 50};
    SearchReport::Motif motif;
    motif.id = "box_1_2_TGACTCAn";
    motif.consensus = "TGACTCAn";
    motif.probabilities.assign(8, {0.25, 0.25, 0.25, 0.25});
    motif.counts.assign(8, {1, 1, 1, 1});
    // Starts count from the beginning of the strand the site lies on, and the letters are read
    // along that strand. A reverse start converts to a zero-based input start as length - start -
    // width: 50 - 10 - 8 = 32 for the last site, hence input 33 to 40. Sites 0 and 3 cover the
    // same input letters, so AACGTTTG and CAAACGTT are reverse complements, as are the letters of
    // sites 1 and 2.
    motif.sites = {
        {0, true, 0, 0.912345, "AACGTTTG"},    // input 1..8
        {0, true, 92, 12.0, "TTGACCAG"},       // input 93..100
        {0, false, 0, 3.2e-05, "CTGGTCAA"},    // reverse start 0: input 93..100
        {0, false, 92, 1234567.0, "CAAACGTT"}, // reverse start 92: input 1..8
        {1, false, 10, 6.0, "GGGGGGGG"},       // reverse start 10 of 50: input 33..40
    };
    report.motifs.push_back(motif);
    return report;
}

} // namespace

// --- GFF3 --------------------------------------------------------------------------------

TEST(SiteExportTest, Gff3LinesUseOneBasedInputCoordinatesOnBothStrands) {
    // Reverse sites keep start below end and differ only in the strand column. The weight appears
    // twice, as the score column and as an attribute, with six significant digits: 1234567 becomes
    // 1.23457e+06 and 12.0 becomes 12. The number after the dot in ID counts the motif's sites
    // from 1 in report order and does not restart at a new sequence.
    std::ostringstream out;
    ASSERT_TRUE(Gff3Writer().Write(SiteReport(), out));
    const std::string attributes = "Name=box_1_2_TGACTCAn;site=";
    EXPECT_EQ(out.str(), "##gff-version 3\n"
                         "seq7\tPlovane\tsequence_motif\t1\t8\t0.912345\t+\t.\t"
                         "ID=box_1_2_TGACTCAn.1;" +
                             attributes +
                             "AACGTTTG;weight=0.912345\n"
                             "seq7\tPlovane\tsequence_motif\t93\t100\t12\t+\t.\t"
                             "ID=box_1_2_TGACTCAn.2;" +
                             attributes +
                             "TTGACCAG;weight=12\n"
                             "seq7\tPlovane\tsequence_motif\t93\t100\t3.2e-05\t-\t.\t"
                             "ID=box_1_2_TGACTCAn.3;" +
                             attributes +
                             "CTGGTCAA;weight=3.2e-05\n"
                             "seq7\tPlovane\tsequence_motif\t1\t8\t1.23457e+06\t-\t.\t"
                             "ID=box_1_2_TGACTCAn.4;" +
                             attributes +
                             "CAAACGTT;weight=1.23457e+06\n"
                             "chr%202%3Bx%3Dy%25%3E\tPlovane\tsequence_motif\t33\t40\t6\t-\t.\t"
                             "ID=box_1_2_TGACTCAn.5;" +
                             attributes + "GGGGGGGG;weight=6\n");
}

TEST(SiteExportTest, Gff3EscapesReservedCharactersByColumn) {
    struct Case {
        const char* text;
        const char* sequenceId; // column 1: only [a-zA-Z0-9.:^*$@!+_?-|] stay
        const char* column;     // columns 2 to 8: tab, newline, '%' and control characters
        const char* attribute;  // column 9: those and ';', '=', '&', ','
    };
    // The rows separate the three rules: a space is escaped only in the sequence identifier, ';'
    // and '=' there and in attributes but not in plain columns, and '%' everywhere, since it
    // introduces an escape. The delete character 0x7F counts as a control character in all three,
    // whereas the two UTF-8 bytes of the accented letter pass through unchanged except in the
    // identifier, where each becomes its own %XX.
    const Case cases[] = {
        {"plain_Id.1:2^*$@!+?-|", "plain_Id.1:2^*$@!+?-|", "plain_Id.1:2^*$@!+?-|",
         "plain_Id.1:2^*$@!+?-|"},
        {"a;b=c&d,e", "a%3Bb%3Dc%26d%2Ce", "a;b=c&d,e", "a%3Bb%3Dc%26d%2Ce"},
        {"50% off", "50%25%20off", "50%25 off", "50%25 off"},
        {"tab\there\nnew\rline", "tab%09here%0Anew%0Dline", "tab%09here%0Anew%0Dline",
         "tab%09here%0Anew%0Dline"},
        {">seq \x7f", "%3Eseq%20%7F", ">seq %7F", ">seq %7F"},
        {"caf\xc3\xa9", "caf%C3%A9", "caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Gff3Writer::EscapeSequenceId(c.text), c.sequenceId);
        EXPECT_EQ(Gff3Writer::EscapeColumn(c.text), c.column);
        EXPECT_EQ(Gff3Writer::EscapeAttribute(c.text), c.attribute);
    }
    // And the escapings are the ones the writer applies to each column.
    SearchReport report = SiteReport();
    report.motifs[0].id = "m;1=a&b,c";
    // One site is enough here, and it keeps the expected text to the header and a single line.
    report.motifs[0].sites.resize(1);
    std::ostringstream out;
    // The constructor argument replaces the default source in column 2, where the tab must turn
    // into %09 or it would split the column. The motif identifier goes through the attribute rule
    // in both ID and Name, while the ".1" suffix is added as plain text.
    ASSERT_TRUE(Gff3Writer("my\tsource%").Write(report, out));
    EXPECT_EQ(out.str(), "##gff-version 3\nseq7\tmy%09source%25\tsequence_motif\t1\t8\t0.912345"
                         "\t+\t.\tID=m%3B1%3Da%26b%2Cc.1;Name=m%3B1%3Da%26b%2Cc;site=AACGTTTG;"
                         "weight=0.912345\n");
}

// Sites of discovery mode carry their p-value as the last attribute, to three significant
// digits; sites without one (the specified search's) get no attribute.
TEST(SiteExportTest, Gff3EndsTheAttributesOfASiteWithItsPValueWhenItHasOne) {
    SearchReport report = SiteReport();
    const struct {
        std::optional<double> pValue;
        const char* attribute;
    } cases[] = {
        {1.234567e-06, ";pvalue=1.23e-06"},
        {0.0412345, ";pvalue=0.0412"},
        {1.0, ";pvalue=1"},
        {3e-300, ";pvalue=3e-300"},
        {std::nullopt, ""},
    };
    // Case i belongs to site i, so the table may not have more rows than the report has sites. The
    // later loop relies on the writer keeping that order when it pairs output lines with cases.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        report.motifs[0].sites[i].pValue = cases[i].pValue;
    std::ostringstream out;
    ASSERT_TRUE(Gff3Writer().Write(report, out));
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line); // the header
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        ASSERT_TRUE(std::getline(lines, line));
        const std::size_t weight = line.find(";weight=");
        ASSERT_NE(weight, std::string::npos);
        // The search starts one past the ';' that opens the weight attribute, otherwise it would
        // find that same character. Everything from the next ';' to the line end is compared, so
        // an attribute following pvalue would fail the test, and a site without a p-value must end
        // with its weight.
        const std::size_t end = line.find(';', weight + 1);
        EXPECT_EQ(end == std::string::npos ? "" : line.substr(end), c.attribute);
    }
}

// --- BED6 --------------------------------------------------------------------------------

TEST(SiteExportTest, BedLinesAreHalfOpenZeroBasedWithScoresScaledToTheBestSite) {
    // The best score of 1234567 pushes all others down to 0, for example 1000 * 12 / 1234567 =
    // 0.0097. In the name column only the space of the identifier is replaced, by an underscore;
    // the characters GFF3 escapes stay as they are.
    std::ostringstream out;
    ASSERT_TRUE(BedWriter().Write(SiteReport(), out));
    // Scores: round(1000 * weight / 1234567).
    EXPECT_EQ(out.str(), "seq7\t0\t8\tbox_1_2_TGACTCAn\t0\t+\n"
                         "seq7\t92\t100\tbox_1_2_TGACTCAn\t0\t+\n"
                         "seq7\t92\t100\tbox_1_2_TGACTCAn\t0\t-\n"
                         "seq7\t0\t8\tbox_1_2_TGACTCAn\t1000\t-\n"
                         "chr_2;x=y%>\t32\t40\tbox_1_2_TGACTCAn\t0\t-\n");

    SearchReport report = SiteReport();
    // With the outlier lowered to 24 it is still the best site, but the others now get
    // distinguishable scores: 1000 * 0.912345 / 24 = 38.01 gives 38, 12 gives 500 and 6 gives 250.
    report.motifs[0].sites[3].score = 24.0;
    std::ostringstream scaled;
    ASSERT_TRUE(BedWriter().Write(report, scaled));
    std::vector<std::string> scores;
    std::istringstream lines(scaled.str());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field;
        // Each read overwrites the field, so after five reads it holds column 5, the score.
        for (int column = 1; column <= 5; ++column)
            std::getline(fields, field, '\t');
        scores.push_back(field);
    }
    EXPECT_EQ(scores, (std::vector<std::string>{"38", "500", "0", "1000", "250"}));
}

// --- Every report writer -----------------------------------------------------------------

TEST(SiteExportTest, DamagedReportsAndFailedStreamsAreRefusedWithoutWriting) {
    // The std::function member lets writers of unrelated classes share one table. The name doubles
    // as the prefix expected in the error message, and a writer with usesSites false is treated as
    // one that prints the matrix.
    struct Writer {
        const char* name;
        std::function<bool(const SearchReport&, std::ostream&)> write;
        bool usesSites;
        bool usesCounts;
    };
    const Writer writers[] = {
        {"Gff3Writer", [](auto& r, auto& o) { return Gff3Writer().Write(r, o); }, true, false},
        {"BedWriter", [](auto& r, auto& o) { return BedWriter().Write(r, o); }, true, false},
        {"MemeMotifWriter", [](auto& r, auto& o) { return MemeMotifWriter().Write(r, o); }, false,
         false},
        {"JasparWriter", [](auto& r, auto& o) { return JasparWriter().Write(r, o); }, false, true},
        {"TransfacWriter", [](auto& r, auto& o) { return TransfacWriter().Write(r, o); }, false,
         true},
        {"HomerMotifWriter", [](auto& r, auto& o) { return HomerMotifWriter().Write(r, o); }, false,
         false},
    };
    // Each damage is applied to a fresh report. Its flags say which part it spoils, and only
    // writers that use that part are expected to refuse. The site rows sit just outside the
    // limits: index 2 with two sequences, and start 43 with width 8, which ends at 51 in a
    // sequence of 50.
    struct Damage {
        const char* name;
        std::function<void(SearchReport&)> apply;
        bool siteFault;
        bool countFault;
        bool matrixFault;
    };
    const Damage damages[] = {
        {"site in a sequence the report lacks",
         [](SearchReport& r) { r.motifs[0].sites[0].sequence = 2; }, true, false, false},
        {"negative sequence index", [](SearchReport& r) { r.motifs[0].sites[0].sequence = -1; },
         true, false, false},
        {"site running past its sequence end",
         [](SearchReport& r) { r.motifs[0].sites[4].start = 43; }, true, false, false},
        {"site letters of the wrong length",
         [](SearchReport& r) { r.motifs[0].sites[1].letters = "ACG"; }, true, false, false},
        {"fewer lengths than identifiers", [](SearchReport& r) { r.sequenceLengths.pop_back(); },
         true, false, false},
        {"counts missing", [](SearchReport& r) { r.motifs[0].counts.clear(); }, false, true, false},
        {"a probability that is not a number",
         [](SearchReport& r) { r.motifs[0].probabilities[2][1] = std::nan(""); }, false, false,
         true},
        {"a motif without positions",
         [](SearchReport& r) {
             // Counts and sites are cleared as well, so the report stays consistent and merely has
             // nothing in it. Site writers must then accept it, while the matrix writers must
             // refuse.
             r.motifs[0].probabilities.clear();
             r.motifs[0].counts.clear();
             r.motifs[0].sites.clear();
         },
         false, false, true},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.name);
            SearchReport report = SiteReport();
            damage.apply(report);
            const bool refused = (damage.siteFault && writer.usesSites) ||
                                 (damage.countFault && writer.usesCounts) ||
                                 (damage.matrixFault && !writer.usesSites);
            std::ostringstream log;
            std::ostringstream out;
            {
                // The redirect lives only for this block, so the log is read after it has ended.
                Log::Redirect redirect(log);
                EXPECT_EQ(writer.write(report, out), !refused);
            }
            const std::string message = log.str();
            if (refused) {
                // Nothing at all may be written on refusal, not even a header. A fault in the last
                // site therefore has to be found before the first line goes out.
                EXPECT_EQ(out.str(), "");
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test. Together with the newline count it demands exactly one line
                // of error.
                EXPECT_EQ(message.rfind(std::string("--Error-- ") + writer.name, 0), 0u) << message;
                EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
            } else {
                EXPECT_EQ(message, "");
            }
        }
        // A stream that has failed (a full disk, a closed pipe) is reported, not ignored.
        std::ostringstream failed;
        // The stream is already bad before the call and the report is intact, so the false result
        // can come only from checking the stream.
        failed.setstate(std::ios::badbit);
        EXPECT_FALSE(writer.write(SiteReport(), failed));
    }
}
