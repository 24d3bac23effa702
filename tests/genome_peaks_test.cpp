// Peaks files as peak callers and users write them, and the windows cut around them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "GenomeCoordinates.h"
#include "PeakReader.h"
#include "TestSupport.h"
#include "WindowPlanner.h"

namespace {

PeakReading ReadText(const std::string& text) {
    std::istringstream input(text);
    return PeakReader::Read(input, "peaks.bed");
}

TEST(PeakReaderTest, ReadsBedBed6AndNarrowPeakLines) {
    // Header lines of every kind, a column-name line, blank and CRLF lines, a line split at
    // blanks; every peak keeps its source line.
    const PeakReading reading = ReadText("track name=peaks\n"
                                         "browser position chr1:1-100\n"
                                         "# made by hand\n"
                                         "chrom\tstart\tend\n"
                                         "chr1\t100\t300\n"
                                         "\n"
                                         "chr1\t400\t500\tp2\t0\t-\r\n"
                                         "chr2 10 20 p3 5 +\n"
                                         "chr2\t1000\t1400\tn1\t60\t.\t8.1\t-1\t-1\t150\n"
                                         "chr2\t2000\t2100\tn2\t60\t.\t8.1\t-1\t-1\t-1\n"
                                         "chr3\t5\t10\tb\t0\t+\t5\t10\t0\t2\t2,2\t0,3\n");
    ASSERT_FALSE(reading.refused);
    EXPECT_EQ(reading.SkippedLines(), 0);
    struct Expected {
        const char* chromosome;
        long long start, end;
        char strand;
        long long summit; // -1: none
        const char* name;
        int line;
    };
    const Expected expected[] = {
        {"chr1", 100, 300, '.', -1, "", 5},
        {"chr1", 400, 500, '-', -1, "p2", 7},
        {"chr2", 10, 20, '+', -1, "p3", 8},
        {"chr2", 1000, 1400, '.', 1150, "n1", 9},
        {"chr2", 2000, 2100, '.', -1, "n2", 10},
        // BED12: column 10 is a block count, not a summit.
        {"chr3", 5, 10, '+', -1, "b", 11},
    };
    ASSERT_EQ(reading.peaks.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const Peak& peak = reading.peaks[k];
        EXPECT_EQ(peak.chromosome, expected[k].chromosome);
        EXPECT_EQ(peak.start, expected[k].start);
        EXPECT_EQ(peak.end, expected[k].end);
        EXPECT_EQ(peak.strand, expected[k].strand);
        EXPECT_EQ(peak.summit.value_or(-1), expected[k].summit);
        EXPECT_EQ(peak.name, expected[k].name);
        EXPECT_EQ(peak.line, expected[k].line);
    }
    EXPECT_FALSE(reading.narrowPeak);
    EXPECT_TRUE(ReadText("chr1\t0\t10\tn\t0\t.\t1\t1\t1\t4\n").narrowPeak);
}

TEST(PeakReaderTest, BadLinesAreCountedByKindWithTheFirstNamed) {
    const PeakReading reading = ReadText("chr1\t100\t200\n"       // 1 good
                                         "chr1\t100\n"            // 2 too few columns
                                         "chr1\t-5\t20\n"         // 3 negative
                                         "chr1\t1e3\t2000\n"      // 4 not a whole number
                                         "chr1\t500\t100\n"       // 5 swapped
                                         "chr1\t50\t50\n"         // 6 empty
                                         "chr1\t1\t9\tx\t0\tup\n" // 7 strand
                                         "chr1\t0\t10\tn\t0\t.\t1\t1\t1\t10\n" // 8 summit past end
                                         "chr1\t0\t10\tn\t0\t.\t1\t1\t1\t-3\n" // 9 summit
                                         "chr1\t100\t200\n"                    // 10 duplicate
                                         "chr1\t100\t200\tp\t0\t-\n" // 11 other strand: kept
                                         "chr1\t300\t250\n"          // 12 swapped again
                                         // A peak caller's several summits of one peak are
                                         // several peaks; the same summit again is not.
                                         "chr1\t0\t10\tn\t0\t.\t1\t1\t1\t3\n"   // 13
                                         "chr1\t0\t10\tn\t0\t.\t1\t1\t1\t7\n"   // 14
                                         "chr1\t0\t10\tm\t0\t.\t1\t1\t1\t3\n"); // 15
    ASSERT_FALSE(reading.refused);
    ASSERT_EQ(reading.peaks.size(), 4u);
    EXPECT_EQ(reading.peaks[1].line, 11);
    EXPECT_EQ(reading.peaks[2].summit, 3);
    EXPECT_EQ(reading.peaks[3].summit, 7);
    struct Expected {
        PeakProblem kind;
        long long lines;
        int first;
    };
    const Expected expected[] = {
        {PeakProblem::TooFewColumns, 1, 2}, {PeakProblem::BadCoordinate, 2, 3},
        {PeakProblem::EmptyInterval, 3, 5}, {PeakProblem::BadStrand, 1, 7},
        {PeakProblem::BadSummit, 2, 8},     {PeakProblem::Duplicate, 2, 10},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(PeakReader::ProblemWords(e.kind));
        EXPECT_EQ(reading.Problem(e.kind).lines, e.lines);
        EXPECT_EQ(reading.Problem(e.kind).firstLine, e.first);
    }
    const std::vector<Diagnostic> problems = PeakReader::Problems(reading, "peaks.bed");
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(DiagnosticText(problems[2]),
              "peaks.bed: skipped 3 lines with start not before end: first: line 5: chr1 500 100");
    EXPECT_EQ(DiagnosticText(problems[3]),
              "peaks.bed: skipped 1 line with a strand (column 6) other than +, - or .: first: "
              "line 7: chr1 1 9 x 0 up");
}

TEST(PeakReaderTest, RefusesFastaAndFilesWithoutAUsablePeak) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {">chr1\nACGT\n", "it is a FASTA file"},
        {"\xEF\xBB\xBF>chr1\nACGT\n", "it is a FASTA file"},
        {"", "it holds no peak line"},
        {"track name=x\n# nothing\n", "it holds no peak line"},
        {"chr1\t9\t5\nchr1\tx\t5\n", "none of its 2 peak lines is usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PeakReading reading = ReadText(c.text);
        ASSERT_TRUE(reading.refused);
        EXPECT_TRUE(reading.peaks.empty());
        EXPECT_EQ(reading.refused->what, "cannot read peaks from peaks.bed");
        EXPECT_NE(reading.refused->why.find(c.why), std::string::npos) << reading.refused->why;
    }
    const PeakReading missing = PeakReader::ReadFile("/nonexistent/peaks.bed");
    ASSERT_TRUE(missing.refused);
    EXPECT_EQ(DiagnosticText(*missing.refused),
              "cannot open peaks file /nonexistent/peaks.bed: no such file or directory");
}

TEST(PeakReaderTest, ReadsPlainAndGzipFiles) {
    testsupport::TempDir dir;
    const std::string text = "chr1\t10\t20\nchr1\t5\n";
    testsupport::WriteFile(dir.File("p.bed"), text);
    testsupport::WriteFile(dir.File("p.bed.gz"), testsupport::Gzip(text));
    for (const std::string name : {"p.bed", "p.bed.gz"}) {
        const PeakReading reading = PeakReader::ReadFile(dir.File(name));
        ASSERT_FALSE(reading.refused) << name;
        ASSERT_EQ(reading.peaks.size(), 1u);
        EXPECT_EQ(reading.peaks[0].end, 20);
        EXPECT_EQ(reading.Problem(PeakProblem::TooFewColumns).firstLine, 2);
    }
    // Damaged compressed data is a failure, not a shorter file.
    std::string broken = testsupport::Gzip(text);
    broken.resize(broken.size() - 6);
    testsupport::WriteFile(dir.File("broken.bed.gz"), broken);
    const PeakReading reading = PeakReader::ReadFile(dir.File("broken.bed.gz"));
    ASSERT_TRUE(reading.refused);
    EXPECT_EQ(reading.refused->what, "cannot read peaks file " + dir.File("broken.bed.gz"));
}

TEST(WindowPlannerTest, WindowsAreCentredClippedAndNamedInGenomeCoordinates) {
    const std::unordered_map<std::string, long long> lengths{{"chr1", 1000}, {"chr2", 500}};
    std::vector<Peak> peaks;
    const auto add = [&](const char* chromosome, long long start, long long end, char strand,
                         std::optional<long long> summit) {
        Peak peak;
        peak.chromosome = chromosome;
        peak.start = start;
        peak.end = end;
        peak.strand = strand;
        peak.summit = summit;
        peak.line = static_cast<int>(peaks.size()) + 1;
        peaks.push_back(peak);
    };
    add("chr1", 100, 400, '.', std::nullopt); // 1 middle 250
    add("chr1", 500, 900, '-', 600);          // 2 summit 600, minus strand
    add("chr1", 10, 30, '+', std::nullopt);   // 3 runs off the start
    add("chr2", 450, 499, '.', std::nullopt); // 4 runs off the end
    add("chrUn", 0, 10, '.', std::nullopt);   // 5 unknown
    add("chr2", 500, 600, '.', std::nullopt); // 6 past the end
    add("chr1", 200, 300, '.', std::nullopt); // 7 same middle as line 1
    add("chrM", 0, 10, '.', std::nullopt);    // 8 unknown again
    add("chr2", 100, 900, '.', std::nullopt); // 9 ends past chr2, window 450-550 clipped
    add("chr2", 0, 600, '.', std::nullopt);   // 10 ends past chr2, window 250-350 fits

    struct Expected {
        const char* name;
        int line;
    };
    const WindowPlan sized = WindowPlanner::Plan(peaks, {100}, lengths);
    const Expected sizedWindows[] = {{"chr1:200-300", 1}, {"chr1:550-650(-)", 2},
                                     {"chr1:0-70", 3},    {"chr2:424-500", 4},
                                     {"chr2:450-500", 9}, {"chr2:250-350", 10}};
    ASSERT_EQ(sized.windows.size(), std::size(sizedWindows));
    for (std::size_t k = 0; k < std::size(sizedWindows); ++k) {
        EXPECT_EQ(sized.windows[k].Name(), sizedWindows[k].name);
        EXPECT_EQ(sized.windows[k].line, sizedWindows[k].line);
        // The name reads back as the window through the exports' own reader.
        const std::optional<GenomeInterval> back =
            GenomeCoordinates::Parse(sized.windows[k].Name());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->start, sized.windows[k].start);
        EXPECT_EQ(back->end, sized.windows[k].end);
        EXPECT_EQ(back->reverse, sized.windows[k].reverse);
    }
    EXPECT_EQ(sized.clipped, 3);
    EXPECT_EQ(sized.firstClippedLine, 3);
    EXPECT_EQ(sized.overhanging, 2);
    EXPECT_EQ(sized.firstOverhangingLine, 9);
    EXPECT_EQ(sized.unknownChromosome, 2);
    EXPECT_EQ(sized.firstUnknownChromosome, "chrUn");
    EXPECT_EQ(sized.firstUnknownLine, 5);
    EXPECT_EQ(sized.pastEnd, 1);
    EXPECT_EQ(sized.firstPastEndLine, 6);
    EXPECT_EQ(sized.sameWindow, 1);
    EXPECT_EQ(sized.firstSameWindowLine, 7);
    const std::vector<Diagnostic> problems = WindowPlanner::Problems(sized, "peaks.bed");
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(DiagnosticText(problems[0]),
              "peaks.bed: 2 peaks lie on chromosomes the genome does not hold and were "
              "skipped: first: line 5, chromosome chrUn");

    // As given: every interval on a known chromosome kept as it is, but the one starting at
    // the end of chr2 and the two running past it, clipped.
    const WindowPlan given = WindowPlanner::Plan(peaks, {}, lengths);
    const Expected givenWindows[] = {
        {"chr1:100-400", 1}, {"chr1:500-900(-)", 2}, {"chr1:10-30", 3}, {"chr2:450-499", 4},
        {"chr1:200-300", 7}, {"chr2:100-500", 9},    {"chr2:0-500", 10}};
    ASSERT_EQ(given.windows.size(), std::size(givenWindows));
    for (std::size_t k = 0; k < std::size(givenWindows); ++k) {
        EXPECT_EQ(given.windows[k].Name(), givenWindows[k].name);
        EXPECT_EQ(given.windows[k].line, givenWindows[k].line);
    }
    EXPECT_EQ(given.clipped, 2);
    EXPECT_EQ(given.firstClippedLine, 9);
    EXPECT_EQ(given.pastEnd, 1);
}

TEST(WindowPlannerTest, SizeIsAWholeNumberOrGiven) {
    struct Case {
        const char* text;
        bool valid;
        long long letters; // 0: as given
    };
    const Case cases[] = {{"200", true, 200}, {"1", true, 1},     {"given", true, 0},
                          {"0", false, 0},    {"-5", false, 0},   {"200bp", false, 0},
                          {"", false, 0},     {"Given", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<WindowSize> size = WindowPlanner::ParseSize(c.text);
        ASSERT_EQ(size.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(size->letters.value_or(0), c.letters);
        }
    }
}

} // namespace
