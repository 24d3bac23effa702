// Sites of sequences cut from a genome, placed back on it by the browser exports. The
// end-to-end case cuts peaks from a made-up genome with bedtools, searches them, and has
// bedtools read the exported sites back out of the genome: the letters must be the sites'.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GenomeCoordinates.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;

using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(GenomeCoordinatesTest, IdentifiersNamingAnIntervalAreRead) {
    struct Case {
        const char* identifier;
        bool interval;
        const char* chromosome;
        long long start, end;
        bool reverse;
    };
    const Case cases[] = {
        {"chr1:156887119-156887619", true, "chr1", 156887119, 156887619, false},
        {"chr2:0-10(+)", true, "chr2", 0, 10, false},
        {"chrX:100-200(-)", true, "chrX", 100, 200, true},
        // Contig names may hold colons themselves: the span follows the last one.
        {"HLA-A*01:01:01:01:5-25", true, "HLA-A*01:01:01:01", 5, 25, false},
        {"seq7", false, "", 0, 0, false},
        {"chr1:200-100", false, "", 0, 0, false},
        {"chr1:100-100", false, "", 0, 0, false},
        {"chr1:-5-100", false, "", 0, 0, false},
        {":1-5", false, "", 0, 0, false},
        {"chr1:1,000-2,000", false, "", 0, 0, false},
        {"chr1:10-20x", false, "", 0, 0, false},
        {"chr1:10-99999999999999999999", false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto interval = GenomeCoordinates::Parse(c.identifier);
        ASSERT_EQ(interval.has_value(), c.interval);
        if (!c.interval)
            continue;
        EXPECT_EQ(interval->chromosome, c.chromosome);
        EXPECT_EQ(interval->start, c.start);
        EXPECT_EQ(interval->end, c.end);
        EXPECT_EQ(interval->reverse, c.reverse);
    }
}

TEST(GenomeCoordinatesTest, SitesArePlacedOnTheIntervalOnlyWhenItsLengthIsTheSequences) {
    SearchReport report;
    report.sequenceIds = {"chr1:1000-1100", "chr2:500-600(-)", "chr3:0-99", "plain"};
    report.sequenceLengths = {100, 100, 100, 100};
    const GenomeCoordinates coordinates(report);
    struct Case {
        SearchReport::Site site;
        const char* reference;
        long long start, end;
        bool forward;
    };
    const Case cases[] = {
        {{0, true, 10, 0.0, ""}, "chr1", 1010, 1018, true},
        // Start 10 on the reverse strand covers input 82..89.
        {{0, false, 10, 0.0, ""}, "chr1", 1082, 1090, false},
        // A (-) sequence is the interval read backwards: input 10..17 is 582..589 of chr2,
        // on the genome's other strand.
        {{1, true, 10, 0.0, ""}, "chr2", 582, 590, false},
        {{1, false, 10, 0.0, ""}, "chr2", 510, 518, true},
        // An interval of 99 letters for a sequence of 100 is not where it was cut from.
        {{2, true, 10, 0.0, ""}, "chr3:0-99", 10, 18, true},
        {{3, false, 0, 0.0, ""}, "plain", 92, 100, false},
    };
    for (const Case& c : cases) {
        const SitePlacement place = coordinates.Place(c.site, 8);
        EXPECT_EQ(place.reference, c.reference);
        EXPECT_EQ(place.start, c.start);
        EXPECT_EQ(place.end, c.end);
        EXPECT_EQ(place.forward, c.forward);
    }
    report.genomeCoordinates = false;
    const GenomeCoordinates relative(report);
    const SitePlacement place = relative.Place({1, true, 10, 0.0, ""}, 8);
    EXPECT_EQ(place.reference, "chr2:500-600(-)");
    EXPECT_EQ(place.start, 10);
    EXPECT_TRUE(place.forward);
}

// Where a program is installed; empty when it is not.
std::string PathOf(const std::string& program) {
    const RunResult found = testsupport::Run("/bin/sh", {"-c", "command -v \"$0\"", program});
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

std::string Complement(std::string letters) {
    std::string reversed(letters.rbegin(), letters.rend());
    for (char& c : reversed)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
    return reversed;
}

using testsupport::Fields;

TEST(GenomeCoordinatesEndToEndTest, BedtoolsReadsTheSitesLettersBackOutOfTheGenome) {
    const std::string bedtools = PathOf("bedtools");
    const std::string gt = PathOf("gt");
    if (bedtools.empty() || gt.empty())
        GTEST_SKIP() << "bedtools and genometools are installed by the test command";
    TempDir dir;
    std::mt19937 random(7);
    const char kLetters[] = "ACGT";
    std::string genome(60000, 'A');
    for (char& c : genome)
        c = kLetters[random() % 4];
    // Forty peaks of 300 letters, every fourth cut from the minus strand, each holding the
    // factor's site once, on either strand of the genome.
    const std::string site = "TTGACTCATGCA";
    std::string bed;
    for (int k = 0; k < 40; ++k) {
        const int start = 1000 + 1400 * k;
        const int at = start + 40 + static_cast<int>(random() % 200);
        genome.replace(at, site.size(), k % 3 == 0 ? Complement(site) : site);
        bed += "chr7\t" + std::to_string(start) + "\t" + std::to_string(start + 300) + "\tpeak" +
               std::to_string(k) + "\t0\t" + (k % 4 == 3 ? "-" : "+") + "\n";
    }
    WriteFile(dir.File("genome.fa"), ">chr7\n" + genome + "\n");
    WriteFile(dir.File("peaks.bed"), bed);
    const RunResult cut =
        testsupport::Run(bedtools, {"getfasta", "-s", "-fi", dir.File("genome.fa"), "-bed",
                                    dir.File("peaks.bed"), "-fo", dir.File("peaks.fa")});
    ASSERT_EQ(cut.status, 0) << cut.err;
    ASSERT_NE(ReadFile(dir.File("peaks.fa")).find(">chr7:5200-5500(-)"), std::string::npos);

    const RunResult search = testsupport::Run(
        testsupport::Plovane(), {"-f", dir.File("peaks.fa"), "--discover", "-w", "12", "-n", "1",
                                 "-r", "4", "-S", "3", "-q", "-o", dir.File("result.txt"), "--bed",
                                 dir.File("sites.bed"), "--gff3", dir.File("sites.gff3")});
    ASSERT_EQ(search.status, 0) << search.err;

    // The GFF3 lists the same sites in the same order, with each site's own letters.
    std::vector<std::string> letters;
    std::istringstream gff3(ReadFile(dir.File("sites.gff3")));
    std::string line;
    while (std::getline(gff3, line)) {
        if (line.starts_with("#"))
            continue;
        const std::vector<std::string> fields = Fields(line);
        ASSERT_EQ(fields.size(), 9u) << line;
        EXPECT_EQ(fields[0], "chr7");
        const std::size_t at = fields[8].find("site=");
        ASSERT_NE(at, std::string::npos);
        letters.push_back(fields[8].substr(at + 5, 12));
    }
    ASSERT_GE(letters.size(), 30u);
    const RunResult read =
        testsupport::Run(bedtools, {"getfasta", "-s", "-tab", "-fi", dir.File("genome.fa"), "-bed",
                                    dir.File("sites.bed")});
    ASSERT_EQ(read.status, 0) << read.err;
    std::istringstream lines(read.out);
    std::size_t k = 0;
    for (; std::getline(lines, line); ++k) {
        ASSERT_LT(k, letters.size());
        EXPECT_EQ(Fields(line).at(1), letters[k]) << line;
    }
    EXPECT_EQ(k, letters.size());
    const RunResult valid = testsupport::Run(gt, {"gff3validator", dir.File("sites.gff3")});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;

    // Turned off, positions are the sequences' own again.
    const RunResult relative = testsupport::Run(
        testsupport::Plovane(), {"-f", dir.File("peaks.fa"), "--discover", "-w", "12", "-n", "1",
                                 "-r", "4", "-S", "3", "-q", "--no-genome-coordinates", "-o",
                                 dir.File("result2.txt"), "--bed", dir.File("relative.bed")});
    ASSERT_EQ(relative.status, 0) << relative.err;
    std::istringstream relativeLines(ReadFile(dir.File("relative.bed")));
    ASSERT_TRUE(std::getline(relativeLines, line));
    const std::vector<std::string> fields = Fields(line);
    EXPECT_TRUE(fields[0].starts_with("chr7:")) << line;
    EXPECT_LE(std::stoi(fields[2]), 300) << line;
}

} // namespace
