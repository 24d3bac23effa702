#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HomerMotifWriter.h"
#include "JasparWriter.h"
#include "KnownMotif.h"
#include "MemeMotifWriter.h"
#include "MotifFileReader.h"
#include "SearchReport.h"
#include "TestSupport.h"
#include "TransfacWriter.h"

using testsupport::CaptureStream;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using testsupport::Gzip;

using Rows = std::vector<std::array<double, 4>>;

// What a read gave: the motifs (or nothing), the format and everything written to the user.
struct ReadResult {
    // Without a value when the file was refused. This differs from an empty list, so the tests
    // check it before they look at any motif.
    std::optional<std::vector<KnownMotif>> motifs;
    // The reader's own name for the format, such as "MEME", as filled in through the pointer given
    // to Read.
    std::string format;
    // Warnings land here as well as errors, so a test that expects a quiet read compares it with
    // the empty string.
    std::string messages;
};

// The capture starts before Read, and its text is taken while the capture object is still alive; a
// message written outside that span would be missing from the result.
ReadResult ReadPath(const std::string& path) {
    ReadResult result;
    CaptureStream err(std::cerr);
    result.motifs = MotifFileReader::Read(path, &result.format);
    result.messages = err.Text();
    return result;
}

// Reads the bytes as a file of the given name in a fresh folder; *path receives its path.
ReadResult ReadBytes(const std::string& bytes, const std::string& name = "motifs.txt",
                     std::string* path = nullptr) {
    // The folder object lives until the function returns, so the file is there for the whole of
    // the read. A caller that gets the path uses it afterwards just to compare text.
    TempDir dir;
    // The name is part of the input: a matrix without a header takes its id from it, so
    // "ctcf.pfm.gz" must give "ctcf".
    const std::string file = dir.File(name);
    WriteFile(file, bytes);
    if (path != nullptr)
        *path = file;
    return ReadPath(file);
}

// Reads the bytes through standard input ("-").
ReadResult ReadThroughStandardInput(const std::string& bytes) {
    TempDir dir;
    WriteFile(dir.File("in"), bytes);
    // A second descriptor for the present standard input, kept because the dup2 below closes
    // descriptor 0 before pointing it at the file.
    const int saved = dup(STDIN_FILENO);
    const int file = open(dir.File("in").c_str(), O_RDONLY);
    EXPECT_GE(file, 0);
    dup2(file, STDIN_FILENO);
    // Descriptor 0 now refers to the same open file, so this one is no longer needed and closing
    // it doesn't end the input.
    close(file);
    ReadResult result = ReadPath("-");
    // Puts the former standard input back once the read is over. Without it, whatever the process
    // reads from descriptor 0 next would come from the test's file.
    dup2(saved, STDIN_FILENO);
    close(saved);
    return result;
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". The text must have
// bare line feeds, as the fixtures do: one that already had CRLF ends would get two carriage
// returns.
std::string WithCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Each row divided by its sum, as a reader of counts must give it.
Rows Normalised(const Rows& counts) {
    // A row of 4, 16, 0, 0 sums to 20 and becomes 0.2, 0.8, 0, 0. The sum must not be zero, which
    // holds for the matrices passed in here.
    Rows rows = counts;
    for (auto& row : rows) {
        const double sum = row[0] + row[1] + row[2] + row[3];
        for (double& value : row)
            value /= sum;
    }
    return rows;
}

void ExpectRowsNear(const Rows& actual, const Rows& expected, double tolerance) {
    // A fatal assertion leaves just this helper, and the calling test runs on. It has to come
    // first, because the loop indexes both matrices by the length of the actual one.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[i][c], expected[i][c], tolerance)
                << "position " << i + 1 << ", letter "
                << "ACGT"[c];
            // A probability of 0 is kept as 0: pseudo-counts are the scorer's business.
            if (expected[i][c] == 0.0) {
                // The tolerance alone isn't enough here: in the round trip it is 3e-6, and a value
                // of 0.000001 in place of 0 would pass the check above.
                EXPECT_EQ(actual[i][c], 0.0) << "position " << i + 1 << ", letter "
                                             << "ACGT"[c];
            }
        }
}

// ---------------------------------------------------------------------------------------
// Through our own writers and back.

SearchReport::Motif ReportMotif(const std::string& id, const std::string& consensus,
                                const Rows& counts, double pseudoCount) {
    // Builds a motif as a search would report it, with the counts and the probabilities side by
    // side, so that a format holding either one can be checked against the same object.
    SearchReport::Motif motif;
    motif.id = id;
    motif.consensus = consensus;
    motif.counts = counts;
    for (const auto& row : counts) {
        const double sum = row[0] + row[1] + row[2] + row[3];
        std::array<double, 4> p{};
        // With a pseudo-count of 0.1 the row 0, 1, 0, 21 sums to 22 and is divided by 22.4: A gets
        // 0.1 / 22.4 = 0.0045 and T gets 21.1 / 22.4 = 0.942. With 0.0 the result is the plain
        // fraction, and a count of 0 stays exactly 0.
        for (int c = 0; c < 4; ++c)
            p[c] = (row[c] + pseudoCount) / (sum + 4 * pseudoCount);
        motif.probabilities.push_back(p);
        // The largest row sum counts as the number of sites, since a site with an unknown letter
        // is missing from the row of that position. The rows of box_1_1 sum to 22 four times and
        // then to 21, which gives 22.
        motif.siteCount = std::max(motif.siteCount, static_cast<int>(sum));
    }
    // One less than the sites, so the two numbers differ, and a writer that put this one where the
    // sites belong would fail the comparison of motif.sites.
    motif.sequencesWithSites = motif.siteCount - 1;
    return motif;
}

// One report goes through all four writers, and each text is read back and compared with the
// report. A writer and the reader can therefore not drift apart unnoticed.
TEST(MotifFileReader, ReadsBackWhatEachOfOurWritersWrote) {
    SearchReport report;
    report.backgroundFrequencies = {0.3, 0.2, 0.2, 0.3};
    // Probabilities with a pseudo-count, unlike fractions of the counts, and a row of counts
    // that sums to less than the sites (a site with an unknown letter there).
    report.motifs.push_back(ReportMotif(
        "box_1_1_TGTGA", "TGTGA",
        {{0, 1, 0, 21}, {1, 0, 20, 1}, {0, 3, 0, 19}, {2, 0, 18, 2}, {17, 4, 0, 0}}, 0.1));
    report.motifs.back().eValue = 3.2e-05;
    // Without a pseudo-count: probabilities of exactly 0 must come back as 0.
    report.motifs.push_back(ReportMotif(
        "box_2_1_CAnG", "CAnG", {{0, 8, 0, 0}, {6, 0, 2, 0}, {2, 2, 2, 2}, {0, 0, 7, 1}}, 0.0));

    // The formats don't keep the same parts of a motif, so the two flags say which parts of the
    // original can be expected to come back.
    struct Case {
        const char* format;
        // The writers are separate classes, so a small function around each lets one loop drive
        // them all.
        std::function<bool(const SearchReport&, std::ostream&)> write;
        bool counts; // the format holds the site counts, not the probabilities
        // Where true, the name read back is the consensus, such as TGTGA; otherwise it is the id
        // again.
        bool consensusIsName;
    };
    const Case cases[] = {
        {"MEME",
         [](const SearchReport& r, std::ostream& o) { return MemeMotifWriter().Write(r, o); },
         false, true},
        {"JASPAR",
         [](const SearchReport& r, std::ostream& o) { return JasparWriter().Write(r, o); }, true,
         true},
        {"TRANSFAC",
         [](const SearchReport& r, std::ostream& o) { return TransfacWriter().Write(r, o); }, true,
         false},
        {"HOMER",
         [](const SearchReport& r, std::ostream& o) { return HomerMotifWriter().Write(r, o); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::ostringstream written;
        ASSERT_TRUE(c.write(report, written));
        // The file gets the default name motifs.txt, which says nothing about the format; the
        // reader has to find it from the text.
        const ReadResult read = ReadBytes(written.str());
        ASSERT_TRUE(read.motifs) << read.messages << "\nfile:\n" << written.str();
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(read.messages, "");
        // Fatal, because the loop below indexes the motifs read by the number of those written.
        ASSERT_EQ(read.motifs->size(), report.motifs.size());
        for (std::size_t m = 0; m < report.motifs.size(); ++m) {
            const SearchReport::Motif& original = report.motifs[m];
            const KnownMotif& motif = (*read.motifs)[m];
            SCOPED_TRACE(original.id);
            EXPECT_EQ(motif.id, original.id);
            EXPECT_EQ(motif.name, c.consensusIsName ? original.consensus : original.id);
            if (c.counts) {
                // The counts are whole numbers, so nothing is lost in printing, and dividing them
                // again gives the same fractions up to rounding. Hence the far smaller tolerance
                // than for printed probabilities.
                ExpectRowsNear(motif.probabilities, Normalised(original.counts), 1e-15);
                EXPECT_EQ(motif.sites, original.siteCount);
            } else {
                // Six decimals printed; each row renormalised by at most a few millionths.
                ExpectRowsNear(motif.probabilities, original.probabilities, 3e-6);
            }
            if (std::string(c.format) == "MEME") {
                // MEME stands apart from the other probability format: it carries a number of
                // sites beside the matrix, so the count must survive although the counts
                // themselves don't.
                EXPECT_EQ(motif.sites, original.siteCount);
            }
            if (std::string(c.format) == "HOMER") {
                ASSERT_TRUE(motif.threshold);
                // The expected value comes from the writer's own function. This checks that the
                // threshold survives the trip through the file, not that its value is a good one.
                EXPECT_NEAR(*motif.threshold, HomerMotifWriter::Threshold(report, original), 1e-9);
            } else {
                EXPECT_FALSE(motif.threshold);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Hand-written files of each format, as other tools and databases write them.

struct ExpectedMotif {
    std::string id;
    // Falls back to the id when the file gives no separate name. In HOMER files it is the front
    // part of a long library name: "CTCF(Zf)/..." gives CTCF, and "1-ACGT,BestGuess:..." gives
    // 1-ACGT.
    std::string name;
    Rows probabilities;
    // Unset when the file holds probabilities and states no number of sites; a made-up 0 or 1
    // would fail the comparison.
    std::optional<double> sites;
    // Set just for HOMER motifs whose header has a third field. It may be negative, as the -2.5 in
    // the fixtures.
    std::optional<double> threshold;
    // Where the motif begins, counted from 1: its MOTIF line, its '>' header, the first line of
    // its TRANSFAC record, or the first row of a matrix without a header.
    int line;
};

struct Fixture {
    const char* label;
    const char* name; // the file's name
    std::string text;
    const char* format;
    std::vector<ExpectedMotif> motifs;
};

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> fixtures;
    fixtures.push_back(
        {"MEME with a log-odds section and a URL",
         "db.meme",
         "MEME version 4\n"
         "\n"
         "ALPHABET= ACGT\n"
         "\n"
         "strands: + -\n"
         "\n"
         "Background letter frequencies\n"
         "A 0.303 C 0.183 G 0.209 T 0.306\n"
         "\n"
         "MOTIF MA0001.1 AGL3\n"
         "log-odds matrix: alength= 4 w= 3 n= 20 bayes= 4.3 E= 0\n"
         "  -3.1  1.9  -3.1  -1.2\n"
         "  -3.1  1.1  -1.7   0.3\n"
         "   0.6  0.9  -3.1  -3.1\n"
         "letter-probability matrix: alength= 4 w= 3 nsites= 97 E= 0\n"
         "  0.000000\t  0.969072\t  0.000000\t  0.030928\t\n"
         "  0.000000    0.556701    0.051546    0.391753\n"
         "  0.52 0.48 0 0\n"
         "\n"
         "URL http://example.org/matrix/MA0001.1\n"
         "\n"
         "MOTIF crp\n"
         "letter-probability matrix: alength=4 w=2 nsites=20 E=1.2e-3\n"
         "0.25 0.25 0.25 0.25\n"
         "0.1 0.2 0.3 0.4\n",
         "MEME",
         {{"MA0001.1",
           "AGL3",
           {{0, 0.969072, 0, 0.030928}, {0, 0.556701, 0.051546, 0.391753}, {0.52, 0.48, 0, 0}},
           97,
           {},
           10},
          {"crp", "crp", {{0.25, 0.25, 0.25, 0.25}, {0.1, 0.2, 0.3, 0.4}}, 20, {}, 22}}});
    fixtures.push_back({"MEME 5 with an alphabet section, without w= or nsites=",
                        "five.txt",
                        "MEME version 5.5.4\n"
                        "\n"
                        "ALPHABET \"DNA\" DNA-LIKE\n"
                        "A \"Adenine\" CC0000 ~ T \"Thymine\" 008000\n"
                        "C \"Cytosine\" 0000CC ~ G \"Guanine\" FFB300\n"
                        "N \"Any base\" = ACGT\n"
                        "END ALPHABET\n"
                        "\n"
                        "MOTIF m1\n"
                        "letter-probability matrix:\n"
                        "0.5 0.5 0 0\n"
                        "0 0 0.5 0.5\n"
                        "MOTIF m2 two\n"
                        "letter-probability matrix: alength= 4 w= 1\n"
                        "1 0 0 0\n",
                        "MEME",
                        {{"m1", "m1", {{0.5, 0.5, 0, 0}, {0, 0, 0.5, 0.5}}, {}, {}, 9},
                         {"m2", "two", {{1, 0, 0, 0}}, {}, {}, 13}}});
    fixtures.push_back(
        {"JASPAR with brackets, letters in any order, and the bare form",
         "db.jaspar",
         ">MA0004.1 Arnt\n"
         "A  [ 4 19  0  0 ]\n"
         "C  [16  0 20  0 ]\n"
         "G  [ 0  1  0 20 ]\n"
         "T  [ 0  0  0  0 ]\n"
         "\n"
         ">MA0006.1\tAhr::Arnt\n"
         "T [1 0]\n"
         "G[2 0]\n"
         "C:3 0\n"
         "A 4 5\n"
         ">MA0010.1\n"
         "0.5 0.25\n"
         "0.5 0.25\n"
         "0 0.25\n"
         "0 0.25\n",
         "JASPAR",
         {{"MA0004.1",
           "Arnt",
           Normalised({{4, 16, 0, 0}, {19, 0, 1, 0}, {0, 20, 0, 0}, {0, 0, 20, 0}}),
           20,
           {},
           1},
          {"MA0006.1", "Ahr::Arnt", {{0.4, 0.3, 0.2, 0.1}, {1, 0, 0, 0}}, 10, {}, 7},
          // A frequency matrix: probabilities already, no count of sites.
          {"MA0010.1", "MA0010.1", {{0.5, 0.5, 0, 0}, {0.25, 0.25, 0.25, 0.25}}, {}, {}, 12}}});
    fixtures.push_back({"one count matrix without a header",
                        "ctcf.pfm.gz",
                        "  3 0\n1 0\n0 4\n0 0\n",
                        "JASPAR",
                        {{"ctcf", "ctcf", {{0.75, 0.25, 0, 0}, {0, 0, 1, 0}}, 4, {}, 1}}});
    fixtures.push_back(
        {"TRANSFAC with an opening record, PO columns in another order, no final //",
         "matrix.dat",
         "VV  TRANSFAC MATRIX TABLE, Release 1.0\n"
         "XX\n"
         "//\n"
         "AC  M00001\n"
         "XX\n"
         "ID  V$MYOD_01\n"
         "XX\n"
         "NA  MyoD\n"
         "XX\n"
         "DE  myoblast determining factor\n"
         "BF  T00526; MyoD; Species: mouse.\n"
         "XX\n"
         "P0      A      C      G      T\n"
         "01      1      2      2      0      S\n"
         "02      2      1      2      0      R\n"
         "03      3      0      1      1      A\n"
         "XX\n"
         "BA  5 functional elements in 3 genes\n"
         "XX\n"
         "//\n"
         "AC  MA0004.1\n"
         "XX\n"
         "ID  Arnt\n"
         "XX\n"
         "PO\tT\tG\tC\tA\n"
         "1\t0\t0\t16\t4\tM\n"
         "2\t0\t1\t0\t19\n"
         "XX\n"
         "//\n"
         "ID  prob\n"
         "P0 A C G T\n"
         "01 0.25 0.25 0.25 0.25\n"
         "02 0.7 0.1 0.1 0.1 A\n",
         "TRANSFAC",
         {{"M00001", "MyoD", Normalised({{1, 2, 2, 0}, {2, 1, 2, 0}, {3, 0, 1, 1}}), 5, {}, 4},
          {"MA0004.1", "Arnt", Normalised({{4, 16, 0, 0}, {19, 0, 1, 0}}), 20, {}, 21},
          {"prob", "prob", {{0.25, 0.25, 0.25, 0.25}, {0.7, 0.1, 0.1, 0.1}}, {}, {}, 30}}});
    fixtures.push_back(
        {"HOMER with library names and a header without threshold",
         "known.motifs",
         ">CCGCGTGG\tCTCF(Zf)/CD4+-CTCF-ChIP-Seq(Barski_et_al.)/Homer\t8.504\t-1.2e+04\t0\n"
         "0.054\t0.600\t0.300\t0.046\n"
         "0.000\t0.000\t1.000\t0.000\n"
         ">ACGT\t1-ACGT,BestGuess:Gfi1b/Homer(0.9)\t-2.5\n"
         "0.997 0.001 0.001 0.001\n"
         ">TTT\n"
         "0.001\t0.001\t0.001\t0.997\n",
         "HOMER",
         {{"CTCF(Zf)/CD4+-CTCF-ChIP-Seq(Barski_et_al.)/Homer",
           "CTCF",
           {{0.054, 0.6, 0.3, 0.046}, {0, 0, 1, 0}},
           {},
           8.504,
           1},
          {"1-ACGT,BestGuess:Gfi1b/Homer(0.9)",
           "1-ACGT",
           {{0.997, 0.001, 0.001, 0.001}},
           {},
           -2.5,
           4},
          {"TTT", "TTT", {{0.001, 0.001, 0.001, 0.997}}, {}, {}, 6}}});
    // Motifs that follow a banner of asterisks and other text, between tables and diagrams
    // whose lines start with numbers (a sequence named 1234, the scale of a diagram).
    fixtures.push_back(
        {"MEME motifs after a banner of asterisks, among tables and diagrams",
         "found.txt",
         "********************************************************\n"
         "A motif finder\n"
         "********************************************************\n"
         "MEME version 5.5.0 (Release date: today)\n"
         "\n"
         "********************************************************\n"
         "ALPHABET= ACGT\n"
         "Background letter frequencies (from the sequences):\n"
         "A 0.302 C 0.183 G 0.209 T 0.306\n"
         "********************************************************\n"
         "MOTIF ATG FINDER-1\twidth =   3  sites =   4  E-value = 1e-05\n"
         "********************************************************\n"
         "Sequence name   Strand  Start   P-value   Site\n"
         "1234            +       5       1.2e-05   CC ATG CC\n"
         "        bits    2.0\n"
         "                1.0  **\n"
         "log-odds matrix: alength= 4 w= 3 n= 100 bayes= 2 E= 1e-05\n"
         "  1.9 -3.1 -3.1 -3.1\n"
         " -3.1 -3.1 -3.1  1.9\n"
         " -3.1 -3.1  1.9 -3.1\n"
         "letter-probability matrix: alength= 4 w= 3 nsites= 4 E= 1e-05\n"
         " 1 0 0 0\n"
         " 0 0 0 1\n"
         " 0 0.5 0.5 0\n"
         "********************************************************\n"
         "MOTIF CA FINDER-2\twidth =   2  sites =   3\n"
         "letter-probability matrix: alength= 4 w= 2 nsites= 3 E= 0.2\n"
         " 0 1 0 0\n"
         " 1 0 0 0\n"
         "********************************************************\n"
         "Combined block diagrams\n"
         "1234    1.2e-05  4_[+1(1.2e-05)]_3\n",
         "MEME",
         {{"ATG", "FINDER-1", {{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0.5, 0.5, 0}}, 4, {}, 11},
          {"CA", "FINDER-2", {{0, 1, 0, 0}, {1, 0, 0, 0}}, 3, {}, 26}}});
    return fixtures;
}

// The last argument is what the motifs must record as their source: the path, or "standard input"
// when there is none. The list sizes are asserted before the loop, which indexes both lists
// together.
void ExpectMotifs(const ReadResult& read, const Fixture& fixture, const std::string& file) {
    ASSERT_TRUE(read.motifs) << read.messages;
    EXPECT_EQ(read.format, fixture.format);
    EXPECT_EQ(read.messages, "");
    ASSERT_EQ(read.motifs->size(), fixture.motifs.size());
    for (std::size_t m = 0; m < fixture.motifs.size(); ++m) {
        const ExpectedMotif& expected = fixture.motifs[m];
        const KnownMotif& motif = (*read.motifs)[m];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(motif.id, expected.id);
        EXPECT_EQ(motif.name, expected.name);
        ExpectRowsNear(motif.probabilities, expected.probabilities, 1e-12);
        EXPECT_EQ(motif.sites, expected.sites);
        EXPECT_EQ(motif.threshold, expected.threshold);
        EXPECT_EQ(motif.line, expected.line);
        EXPECT_EQ(motif.file, file);
    }
}

TEST(MotifFileReader, ReadsHandWrittenFilesOfEachFormatPlainCrlfOrCompressed) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.label);
        // The same text in four wrappings, which must all give the same motifs; nothing but the
        // line numbers may move.
        const struct {
            const char* label;
            std::string bytes;
            int linesBefore; // lines added before the fixture's first
        } variants[] = {
            {"as written", fixture.text, 0},
            {"CRLF line ends", WithCrlf(fixture.text), 0},
            {"gzip", Gzip(fixture.text), 0},
            {"gzip, CRLF, byte-order mark, blank lines first",
             Gzip("\xEF\xBB\xBF\n \t\r\n" + WithCrlf(fixture.text)), 2},
        };
        for (const auto& variant : variants) {
            SCOPED_TRACE(variant.label);
            std::string path;
            const ReadResult read = ReadBytes(variant.bytes, fixture.name, &path);
            Fixture expected = fixture;
            for (ExpectedMotif& motif : expected.motifs)
                motif.line += variant.linesBefore;
            ExpectMotifs(read, expected, path);
        }
    }
}

TEST(MotifFileReader, ReadsStandardInput) {
    // Copied by value, because the table it comes from is gone at the end of this statement.
    const Fixture meme = Fixtures().front();
    ExpectMotifs(ReadThroughStandardInput(Gzip(meme.text)), meme, "standard input");
    // A bare count matrix has no name but the file's; from standard input it is "motif".
    const ReadResult bare = ReadThroughStandardInput("1 0\n0 1\n0 0\n0 0\n");
    ASSERT_TRUE(bare.motifs) << bare.messages;
    EXPECT_EQ(bare.motifs->front().id, "motif");
    const ReadResult damaged = ReadThroughStandardInput("MEME version 4\nMOTIF a\nMOTIF b\n");
    EXPECT_FALSE(damaged.motifs);
    EXPECT_EQ(damaged.messages,
              "Error: standard input line 2: the motif a has no letter-probability matrix.\n");
}

// Which reader takes a file is decided by its text, wherever the formats look alike.
TEST(MotifFileReader, RecognisesTheFormatFromTheText) {
    const struct {
        const char* label;
        const char* text;
        const char* format;
    } cases[] = {
        {"'>' header of two words, rows of four probabilities",
         ">ACG name\n0.25 0.25 0.25 0.25\n"
         "1 0 0 0\n0 1 0 0\n0 0 0 1\n",
         "HOMER"},
        {"'>' header, four rows of four counts", ">MA1 X\n1 2 3 4\n4 3 2 1\n0 0 0 0\n5 5 5 5\n",
         "JASPAR"},
        {"'>' header with a numeric third field", ">A\tx\t3\n0.5 0.5 0 0\n", "HOMER"},
        {"TRANSFAC starting with its ID", "ID  x\nP0 A C G T\n01 1 1 1 1\n//\n", "TRANSFAC"},
        {"JASPAR rows without header, with letters", "A [1]\nC [1]\nG [0]\nT [0]\n", "JASPAR"},
        {"a banner of asterisks, then a MEME version line",
         "**********\ntext\n**********\nMEME version 5\nMOTIF a\nletter-probability matrix:\n"
         "1 0 0 0\n",
         "MEME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult read = ReadBytes(c.text, "whatever.meme");
        ASSERT_TRUE(read.motifs) << read.messages;
        EXPECT_EQ(read.format, c.format);
    }
}

// ---------------------------------------------------------------------------------------
// Faults: one message naming the file and the line, and nothing read.

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// TRANSFAC rows numbered 1 to count.
std::string NumberedRows(int count) {
    std::string rows;
    for (int i = 1; i <= count; ++i)
        rows += std::to_string(i) + " 1 1 1 1\n";
    return rows;
}

// A whole TRANSFAC record of four lines.
const std::string kTransfacRecord = "AC  M1\nP0 A C G T\n01 1 1 1 1\n//\n";

TEST(MotifFileReader, RefusesDamagedFilesNamingTheLine) {
    const std::string meme = "MEME version 4\n\nMOTIF a\n"; // a matrix line follows on line 4
    const struct {
        const char* label;
        std::string text;
        int line; // 0: a fault of the whole file
        const char* says;
    } cases[] = {
        // MEME
        {"protein alphabet", "MEME version 4\n\nALPHABET= ACDEFGHIKLMNPQRSTVWY\n", 3,
         "the alphabet is \"ACDEFGHIKLMNPQRSTVWY\"; only DNA motifs"},
        {"RNA alphabet section",
         "MEME version 5\nALPHABET \"RNA\" RNA-LIKE\nA\nC\nG\nU\nEND ALPHABET\n", 2,
         "defines the letters \"ACGU\"; only DNA motifs"},
        {"alphabet section without end", "MEME version 5\nALPHABET\nA ~ T\nC ~ G\n", 2,
         "no \"END ALPHABET\" line"},
        {"alength 20", meme + "letter-probability matrix: alength= 20 w= 1\n", 4,
         "alength= 20: only DNA motifs"},
        {"version 3", "MEME version 3.0\n", 1, "only version 4 and later"},
        {"fewer rows than w=",
         meme + "letter-probability matrix: w= 3\n1 0 0 0\n0 1 0 0\n\nMOTIF b\n", 8,
         "the matrix of line 4 declares w= 3, but 2 rows follow it"},
        {"file ends before w= rows", meme + "letter-probability matrix: w= 3\n1 0 0 0\n", 5,
         "declares w= 3, but 1 row follows it"},
        {"more rows than w=", meme + "letter-probability matrix: w= 1\n1 0 0 0\n0 1 0 0\n", 6,
         "a row of numbers outside any matrix (the matrix of line 4 declares w= 1)"},
        {"w= not a width", meme + "letter-probability matrix: w= 2.5\n", 4,
         "w= 2.5 is not a width"},
        {"w= beyond any motif", meme + "letter-probability matrix: w= 1e300\n", 4,
         "w= 1e+300 is wider than the widest motif read (1000 positions)"},
        {"w= one past the widest", meme + "letter-probability matrix: w= 1001\n", 4,
         "w= 1001 is wider than the widest motif read (1000 positions)"},
        {"1001 rows without w=",
         meme + "letter-probability matrix:\n" + Repeated("1 0 0 0\n", 1001), 1005,
         "the motif has more than 1000 positions, the widest motif read"},
        {"version of many digits below 4", "MEME version 00000000000000000000003\n", 1,
         "only version 4 and later"},
        {"ragged row", meme + "letter-probability matrix: w= 2\n1 0 0 0\n0.5 0.5 0\n", 6,
         "3 numbers; a row gives the probabilities of A, C, G and T"},
        {"row summing to 0.5", meme + "letter-probability matrix:\n0.25 0.25 0 0\n", 5,
         "the row sums to 0.5; probabilities sum to 1"},
        {"row summing to 0", meme + "letter-probability matrix:\n1 0 0 0\n0 0 0 0\n", 6,
         "the row sums to 0"},
        {"negative", meme + "letter-probability matrix:\n1.2 -0.2 0 0\n", 5, "-0.2 is negative"},
        {"not a number", meme + "letter-probability matrix:\n1 0 0 O\n", 5,
         "\"O\" is not a number"},
        {"NaN", meme + "letter-probability matrix:\n1 0 0 nan\n", 5,
         "\"nan\" is not a finite number"},
        {"overflowing number", meme + "letter-probability matrix:\n1e999 0 0 0\n", 5,
         "\"1e999\" is not a finite number"},
        {"MOTIF without matrix", meme + "\nMOTIF b\nletter-probability matrix:\n1 0 0 0\n", 3,
         "the motif a has no letter-probability matrix"},
        {"matrix before any MOTIF", "MEME version 4\nletter-probability matrix:\n1 0 0 0\n", 2,
         "before any MOTIF line"},
        {"no motif at all", "MEME version 4\n\nALPHABET= ACGT\n", 0,
         "the file holds no motif (read as MEME)"},
        // JASPAR
        {"three rows", ">MA1 X\nA [1 2]\nC [1 2]\nG [1 2]\n>MA2 Y\n", 1,
         "the motif MA1 has 3 rows; a JASPAR matrix has four"},
        {"five rows", ">MA1 X\n1 2\n1 2\n1 2\n1 2\n1 2\n", 6, "a fifth row"},
        {"protein rows", ">P1 X\nA [1]\nC [1]\nD [1]\n", 4,
         "a row of the letter D; only DNA motifs"},
        {"ragged counts", ">MA1 X\nA [1 2 3]\nC [1 2]\n", 3,
         "2 counts where the rows before have 3"},
        {"a position without counts", "\n>MA1 X\nA [1 0]\nC [1 0]\nG [1 0]\nT [1 0]\n", 3,
         "position 2 (column 2 of the rows) sums to 0"},
        {"bracket not closed", ">MA1 X\nA [1 2\n", 2, "a '[' without its ']'"},
        {"a letter twice", ">MA1 X\nA 1\nA 2\n", 3, "a second row of the letter A"},
        {"1001 counts", ">MA1 X\nA [" + Repeated("1 ", 1001) + "]\n", 2,
         "the motif has more than 1000 positions"},
        // TRANSFAC
        {"row before P0", "AC  M1\n01 1 2 3 4\n", 2, "before the P0 line"},
        {"five columns", "AC  M1\nP0 A C G T N\n", 2, "the columns \"A C G T N\"; only DNA motifs"},
        {"row out of order", "AC  M1\nP0 A C G T\n01 1 1 1 1\n03 1 1 1 1\n", 4,
         "row 03 where row 2 comes next"},
        {"five numbers", "AC  M1\nP0 A C G T\n01 1 1 1 1 1\n", 3, "5 numbers after the position"},
        {"record without matrix", "AC  M1\nXX\nID  x\n//\n", 1,
         "the record of AC M1 has no matrix"},
        {"P0 without rows", "AC  M1\nP0 A C G T\nXX\n//\n", 2,
         "the P0 line is followed by no rows"},
        {"row after the matrix ended", "AC  M1\nP0 A C G T\n01 1 1 1 1\nXX\n02 1 1 1 1\n", 5,
         "after the matrix of line 2 has ended"},
        {"row number at the largest long", "AC  M1\nP0 A C G T\n9223372036854775807 1 1 1 1\n", 3,
         "row 9223372036854775807 is not a row number (at most 1000000)"},
        {"row number past the largest long",
         "AC  M1\nP0 A C G T\n01 1 1 1 1\n99999999999999999999999 1 1 1 1\n", 4,
         "row 99999999999999999999999 is not a row number"},
        {"1001 rows", "AC  M1\nP0 A C G T\n" + NumberedRows(1001), 1003,
         "the motif has more than 1000 positions"},
        {"only an opening record", "VV  TRANSFAC MATRIX TABLE\nXX\n//\n", 0,
         "the file holds no motif (read as TRANSFAC)"},
        // HOMER
        {"five fields", ">ACG\tx\t3.0\n0.25\t0.25\t0.25\t0.25\t0\n", 2, "5 fields"},
        {"counts in a probability format", ">ACG\tx\t3.0\n0.25 0.25 0.25 0.25\n2 0 0 0\n", 3,
         "the row sums to 2; probabilities sum to 1"},
        {"threshold not a number", ">ACG\tx\tlow\n0.25 0.25 0.25 0.25\n", 1,
         "the detection threshold \"low\" is not a finite number"},
        {"header without rows", ">A\tx\t1\n>C\ty\t1\n0 1 0 0\n", 1, "the motif x has no rows"},
        {"1001 rows", ">A\tx\t1\n" + Repeated("1 0 0 0\n", 1001), 1002,
         "the motif has more than 1000 positions"},
        // Two formats in one file: refused whole at the first line of the second, never read
        // in part as the first.
        {"TRANSFAC, then JASPAR", kTransfacRecord + ">MA1 X\nA [1]\nC [1]\nG [1]\nT [1]\n", 5,
         "the file is read as TRANSFAC from its start, but this line is of another motif format "
         "(it reads: >MA1 X); a motif file holds motifs of one format"},
        {"TRANSFAC, then MEME", kTransfacRecord + "MEME version 4\nMOTIF a\n", 5,
         "read as TRANSFAC from its start, but this line is of another motif format (it reads: "
         "MEME version 4)"},
        {"TRANSFAC, then HOMER rows", kTransfacRecord + "0.25 0.25 0.25 0.25\n", 5,
         "read as TRANSFAC from its start"},
        {"MEME, then bracketed JASPAR",
         meme + "letter-probability matrix:\n1 0 0 0\n\nMA2 Y\nA [1]\nC [1]\nG [1]\nT [1]\n", 8,
         "the file is read as MEME from its start, but this line is of another motif format (it "
         "reads: A [1])"},
        {"MEME, then a JASPAR header", meme + "letter-probability matrix:\n1 0 0 0\n>MA2 Y\n", 6,
         "read as MEME from its start, but this line is of another motif format (it reads: >MA2 "
         "Y)"},
        {"MEME, then a TRANSFAC matrix",
         meme + "letter-probability matrix:\n1 0 0 0\nAC  M1\nP0 A C G T\n01 1 1 1 1\n", 7,
         "read as MEME from its start"},
        {"JASPAR, then HOMER",
         ">MA1 X\nA [1 2]\nC [1 2]\nG [1 2]\nT [1 2]\n>ACGT\tx\t3.5\n" +
             Repeated("0.25 0.25 0.25 0.25\n", 4),
         6, "the file is read as JASPAR from its start, but this line is of another motif format"},
        {"asterisks without a version line", "**********\nhello\n", 1,
         "not a motif file of a format read here"},
        // Any file
        {"empty", "", 0, "the file holds no motif (it is empty)"},
        {"blank lines only", "\n  \n\r\n", 0, "the file holds no motif (it is empty)"},
        {"a header alone", "\n>MA1 X\n", 2, "the motif MA1 has 0 rows"},
        {"FASTA", ">seq1\nACGTACGT\n", 2, "\"ACGTACGT\" is not a number"},
        {"no format", "\nhello world\n", 2, "not a motif file of a format read here"},
        {"binary", "MEME version 4\nMOTIF \x01\x02\n", 2, "bytes no text has (binary data?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path;
        const ReadResult read = ReadBytes(c.text, "motifs.txt", &path);
        EXPECT_FALSE(read.motifs);
        const std::string where =
            "Error: " + path + (c.line > 0 ? " line " + std::to_string(c.line) : "") + ": ";
        EXPECT_EQ(read.messages.rfind(where, 0), 0u) << read.messages;
        EXPECT_NE(read.messages.find(c.says), std::string::npos) << read.messages;
        // One line, however the reading broke off.
        EXPECT_EQ(std::count(read.messages.begin(), read.messages.end(), '\n'), 1) << read.messages;
    }
}

TEST(MotifFileReader, RefusesUnreadableAndDamagedCompressedFiles) {
    const std::string gzipped = Gzip(Fixtures().front().text);
    std::string path;
    // A gzip file ends with eight bytes of checksum and length, so ten bytes cut off also take the
    // end of the compressed data. Text unpacked before the break may already hold whole motifs,
    // and these must not be returned. The line reached isn't fixed, so the check stops before its
    // number.
    const ReadResult cut = ReadBytes(gzipped.substr(0, gzipped.size() - 10), "db.meme.gz", &path);
    EXPECT_FALSE(cut.motifs);
    EXPECT_EQ(cut.messages.rfind("Error: " + path + ": reading failed after line ", 0), 0u)
        << cut.messages;

    const ReadResult missing = ReadPath("/nonexistent/db.meme");
    EXPECT_FALSE(missing.motifs);
    EXPECT_EQ(missing.messages,
              "Error: unable to read the motif file /nonexistent/db.meme (No such file or "
              "directory).\n");

    // A huge file without a line end (a genome, say) stops at the first long line.
    const ReadResult endless = ReadBytes(">chr1\n" + std::string(3 << 20, 'A'));
    // The second line is 3 << 20, or 3145728, letters long. The message must be about its length,
    // unlike the short FASTA case above, where the line is read whole and refused as not a number.
    EXPECT_FALSE(endless.motifs);
    EXPECT_NE(endless.messages.find("line 2: the line is longer than"), std::string::npos)
        << endless.messages;
}

TEST(MotifFileReader, KeepsMotifsSharingAnIdAndWarnsOnce) {
    std::string text = "MEME version 4\n";
    for (const char* id : {"A", "B", "A", "C", "B", "A"})
        text += std::string("MOTIF ") + id + "\nletter-probability matrix:\n1 0 0 0\n";
    const ReadResult read = ReadBytes(text);
    ASSERT_TRUE(read.motifs) << read.messages;
    ASSERT_EQ(read.motifs->size(), 6u);
    EXPECT_EQ((*read.motifs)[2].id, "A");
    EXPECT_EQ((*read.motifs)[2].line, 8);
    EXPECT_NE(read.messages.find("Warning: "), std::string::npos);
    EXPECT_NE(read.messages.find("the id A names more than one motif (lines 2 and 8), and 1 "
                                 "other id does; all are kept"),
              std::string::npos)
        << read.messages;
    // Two ids are repeated, yet the user gets one line, so a large database with many shared ids
    // doesn't flood the output.
    EXPECT_EQ(std::count(read.messages.begin(), read.messages.end(), '\n'), 1) << read.messages;
}

} // namespace
