#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HomerMotifWriter.h"
#include "JasparWriter.h"
#include "Log.h"
#include "MemeMotifWriter.h"
#include "SearchReport.h"
#include "TestSupport.h"
#include "TransfacWriter.h"

using testsupport::ReadFile;
using testsupport::Run;
using testsupport::SourcePath;
using testsupport::TempDir;

namespace {

using Rows = std::vector<std::array<double, 4>>;

// Debian's interpreter, the one python3-biopython installs for.
const char* const kPython = "/usr/bin/python3";

// A motif as the search reports it: counts of its sites and probabilities from the counts
// with a pseudo-count (so the probabilities are not simple fractions of the site count).
SearchReport::Motif MotifFromCounts(const std::string& id, const std::string& consensus,
                                    const Rows& counts, double pseudoCount) {
    SearchReport::Motif motif;
    motif.id = id;
    motif.consensus = consensus;
    motif.counts = counts;
    int sites = 0;
    for (const auto& row : counts) {
        double sum = 0;
        for (double c : row)
            sum += c;
        sites = std::max(sites, static_cast<int>(sum));
        std::array<double, 4> p{};
        for (int c = 0; c < 4; ++c)
            p[c] = (row[c] + pseudoCount) / (sum + 4 * pseudoCount);
        motif.probabilities.push_back(p);
    }
    motif.siteCount = sites;
    motif.sequencesWithSites = (sites + 1) / 2; // unlike the site count, so a mix-up shows
    return motif;
}

// A long motif whose counts vary from position to position without a pattern to speak of.
SearchReport::Motif LongMotif(int width) {
    Rows counts;
    std::string consensus;
    unsigned state = 12345;
    for (int i = 0; i < width; ++i) {
        std::array<double, 4> row{};
        int left = 37;
        for (int c = 0; c < 3; ++c) {
            state = state * 1103515245u + 12345u;
            row[c] = static_cast<double>((state >> 16) % static_cast<unsigned>(left + 1));
            left -= static_cast<int>(row[c]);
        }
        row[3] = left;
        counts.push_back(row);
        consensus += "nACGT"[1 + (i % 4)];
    }
    return MotifFromCounts("box_3_1_long", consensus, counts, 0.37);
}

// The report every format is checked on: W = 1, W = 2, a usual motif with an E-value, one
// whose probabilities are exact fractions of its sites, and a long one.
SearchReport TableReport() {
    SearchReport report;
    report.backgroundFrequencies = {0.302, 0.198, 0.1985, 0.3015};
    report.bothStrands = true;
    report.motifs.push_back(MotifFromCounts("box_1_1_G", "G", {{1, 2, 17, 0}}, 0.5));
    report.motifs.push_back(
        MotifFromCounts("box_1_2_Ak", "Ak", {{9, 1, 0, 2}, {0, 0, 5, 7}}, 0.25));
    SearchReport::Motif withE = MotifFromCounts(
        "box_2_1_TGTGA", "TGTGA",
        {{0, 1, 0, 21}, {1, 0, 20, 1}, {0, 3, 0, 19}, {2, 0, 18, 2}, {17, 4, 1, 0}}, 0.1);
    withE.eValue = 3.2e-05;
    report.motifs.push_back(withE);
    report.motifs.push_back(MotifFromCounts("box_2_2_CA", "CA", {{0, 8, 0, 0}, {6, 0, 2, 0}}, 0));
    report.motifs.push_back(LongMotif(41));
    return report;
}

// What Bio.motifs understood of one motif.
struct ReadMotif {
    std::string id;
    std::string name;
    int length = -1;
    int nsites = -1;
    double evalue = -1;
    std::array<double, 4> background{};
    std::array<std::vector<double>, 4> counts;
};

std::vector<ReadMotif> ReadWithBiopython(const std::string& format, const std::string& path) {
    const testsupport::RunResult run =
        Run(kPython, {SourcePath("tests/support/read_motifs.py"), format, path});
    EXPECT_EQ(run.status, 0) << "Bio.motifs could not read the " << format << " file:\n"
                             << run.err << "\nfile:\n"
                             << ReadFile(path);
    std::vector<ReadMotif> motifs;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "motif") {
            motifs.emplace_back();
            fields >> motifs.back().id >> motifs.back().name;
            continue;
        }
        if (motifs.empty())
            continue;
        ReadMotif& motif = motifs.back();
        if (key == "length") {
            fields >> motif.length;
        } else if (key == "nsites") {
            std::string word;
            fields >> motif.nsites >> word >> motif.evalue;
        } else if (key == "background") {
            for (double& q : motif.background)
                fields >> q;
        } else if (key.size() == 1) {
            const auto c = static_cast<std::size_t>(std::string("ACGT").find(key[0]));
            double value;
            while (fields >> value)
                motif.counts[c].push_back(value);
        }
    }
    return motifs;
}

// Writes the report with the writer, then reads the file back with Bio.motifs.
std::vector<ReadMotif> RoundTrip(const std::string& format,
                                 const std::function<bool(std::ostream&)>& write) {
    TempDir dir;
    const std::string path = dir.File("motifs." + format);
    {
        std::ofstream out(path);
        EXPECT_TRUE(write(out));
    }
    return ReadWithBiopython(format, path);
}

} // namespace

// --- Read back by an independent reader ------------------------------------------------

TEST(MotifExportTest, CountMatricesReadBackExactlyWithTheirIdentifiers) {
    const SearchReport report = TableReport();
    struct Case {
        const char* format;
        std::function<bool(std::ostream&)> write;
    };
    const Case cases[] = {
        {"jaspar", [&](std::ostream& out) { return JasparWriter().Write(report, out); }},
        {"transfac", [&](std::ostream& out) { return TransfacWriter().Write(report, out); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::vector<ReadMotif> read = RoundTrip(c.format, c.write);
        ASSERT_EQ(read.size(), report.motifs.size());
        for (std::size_t m = 0; m < read.size(); ++m) {
            const SearchReport::Motif& motif = report.motifs[m];
            SCOPED_TRACE(motif.id);
            EXPECT_EQ(read[m].id, motif.id);
            // JASPAR's name is the consensus; TRANSFAC's accession repeats the identifier.
            EXPECT_EQ(read[m].name, std::string(c.format) == "jaspar" ? motif.consensus : motif.id);
            EXPECT_EQ(read[m].length, motif.Width());
            for (int letter = 0; letter < 4; ++letter) {
                ASSERT_EQ(read[m].counts[letter].size(), motif.counts.size());
                for (int i = 0; i < motif.Width(); ++i)
                    EXPECT_EQ(read[m].counts[letter][i], motif.counts[i][letter])
                        << "letter "
                        << "ACGT"[letter] << " position " << i + 1;
            }
        }
    }
}

TEST(MotifExportTest, MemeMinimalReadsBackToThePrintedPrecision) {
    const SearchReport report = TableReport();
    const std::vector<ReadMotif> read = RoundTrip(
        "minimal", [&](std::ostream& out) { return MemeMotifWriter().Write(report, out); });
    ASSERT_EQ(read.size(), report.motifs.size());
    for (std::size_t m = 0; m < read.size(); ++m) {
        const SearchReport::Motif& motif = report.motifs[m];
        SCOPED_TRACE(motif.id);
        EXPECT_EQ(read[m].id, motif.id);
        EXPECT_EQ(read[m].length, motif.Width());
        EXPECT_EQ(read[m].nsites, motif.siteCount);
        EXPECT_EQ(read[m].evalue, motif.eValue ? *motif.eValue : 0.0);
        // Both strands searched: the frequencies of both strands, a letter and its complement
        // alike, as the file's strands line declares.
        const std::array<double, 4>& f = report.backgroundFrequencies;
        ASSERT_TRUE(report.bothStrands);
        const double at = (f[0] + f[3]) / 2.0, cg = (f[1] + f[2]) / 2.0;
        const std::array<double, 4> bothStrands{at, cg, cg, at};
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(read[m].background[c], bothStrands[c], 5e-7);
        // The reader turns each printed probability p into the count round(p * nsites), so
        // a probability comes back within half a site (plus the six-decimal rounding) of
        // the one written; the motif made of exact fractions comes back exactly.
        const double n = motif.siteCount;
        for (int letter = 0; letter < 4; ++letter) {
            ASSERT_EQ(read[m].counts[letter].size(), motif.probabilities.size());
            for (int i = 0; i < motif.Width(); ++i)
                EXPECT_NEAR(read[m].counts[letter][i], motif.probabilities[i][letter] * n,
                            0.5 + 5e-7 * n)
                    << "letter "
                    << "ACGT"[letter] << " position " << i + 1;
        }
    }
    const ReadMotif& exact = read[3];
    ASSERT_EQ(exact.id, "box_2_2_CA");
    EXPECT_EQ(exact.counts[1], (std::vector<double>{8, 0}));
    EXPECT_EQ(exact.counts[0], (std::vector<double>{0, 6}));
    EXPECT_EQ(exact.counts[2], (std::vector<double>{0, 2}));
}

// --- Layout details the reader does not check ------------------------------------------

TEST(MotifExportTest, MemeHeaderFollowsTheSearchedStrandsAndBackground) {
    SearchReport report;
    report.bothStrands = false;
    report.backgroundFrequencies = {0.3, 0.2, 0.2, 0.3};
    report.motifs.push_back(MotifFromCounts("box_1_1_AC", "AC", {{4, 0, 0, 0}, {0, 4, 0, 0}}, 0));
    std::ostringstream out;
    ASSERT_TRUE(MemeMotifWriter().Write(report, out));
    EXPECT_EQ(out.str(), "MEME version 4\n\nALPHABET= ACGT\n\nstrands: +\n\n"
                         "Background letter frequencies\n"
                         "A 0.300000 C 0.200000 G 0.200000 T 0.300000\n\n"
                         "MOTIF box_1_1_AC AC\n"
                         "letter-probability matrix: alength= 4 w= 2 nsites= 4 E= 0\n"
                         " 1.000000  0.000000  0.000000  0.000000\n"
                         " 0.000000  1.000000  0.000000  0.000000\n\n");
}

// A specified search's alignment (no calling rule): every site must pass a scan.
TEST(MotifExportTest, HomerThresholdIsTheLowestLogOddsScoreOfTheReportedSites) {
    // ln(0.7 / 0.25) = 1.0296194, ln(0.1 / 0.25) = -0.9162907, ln(1 / 0.25) = 1.3862944,
    // ln(0.001 / 0.25) = -5.5214609; thresholds are rounded down to three decimals.
    const Rows skewed = {{0.7, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.7}};
    const Rows certain = {{1, 0, 0, 0}, {0, 0, 0, 1}};
    struct Case {
        const char* name;
        Rows rows;
        std::vector<std::string> sites;
        const char* threshold;
    };
    const Case cases[] = {
        {"one site, the consensus", skewed, {"AT"}, "2.059"},
        {"the weakest site decides", skewed, {"AT", "CT", "AA"}, "0.113"},
        {"a weak site among strong ones, in any order", skewed, {"CA", "AT"}, "-1.833"},
        {"an unknown letter scores as the column's least likely", skewed, {"AT", "AN"}, "0.113"},
        {"no sites: the best window", skewed, {}, "2.059"},
        {"a letter of probability 0 scores as 0.001", certain, {"AT", "AC"}, "-4.136"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchReport report;
        SearchReport::Motif motif;
        motif.id = "box_1_1_AT";
        motif.consensus = "AT";
        motif.probabilities = c.rows;
        for (const std::string& letters : c.sites)
            motif.sites.push_back({0, true, 0, 1.0, letters});
        report.motifs.push_back(motif);
        std::ostringstream out;
        ASSERT_TRUE(HomerMotifWriter().Write(report, out));
        std::ostringstream rows;
        for (const auto& row : c.rows) {
            char line[128];
            std::snprintf(line, sizeof line, "%.6f\t%.6f\t%.6f\t%.6f\n", row[0], row[1], row[2],
                          row[3]);
            rows << line;
        }
        EXPECT_EQ(out.str(), std::string(">AT\tbox_1_1_AT\t") + c.threshold + "\n" + rows.str());
    }
}

// Called sites: the threshold rises over weak calls until the windows a scan of the searched
// sequences is expected to pass (chance windows and calls over it) are at most the calls and
// a tenth. A 4-wide motif (0.85 on ACGT, 0.05 elsewhere) with ten calls of the consensus, one
// with one mismatch and one with two; expected chance windows counted over all 256 windows.
TEST(MotifExportTest, HomerThresholdOfCalledSitesKeepsAScanToAboutTheCalls) {
    const std::vector<std::string> calls = {"ACGT", "ACGT", "ACGT", "ACGT", "ACGT", "ACGT",
                                            "ACGT", "ACGT", "ACGT", "ACGT", "ACGA", "CCGA"};
    const std::string consensus = "ACGT";
    const std::array<double, 4> even = {0.25, 0.25, 0.25, 0.25};
    const std::array<double, 4> atPoor = {0.1, 0.4, 0.4, 0.1};
    struct Case {
        const char* name;
        int length; // of the one sequence
        bool bothStrands;
        std::array<double, 4> frequencies;
        bool called; // false: a specified search's alignment
        int callsPassing;
    };
    const Case cases[] = {
        {"few windows: every call passes", 5, false, even, true, 12},
        {"more windows: the two-mismatch call is given up", 20, true, even, true, 11},
        {"many windows: only the consensus passes", 200, true, even, true, 10},
        {"both strands: twice the chance windows", 40, true, even, true, 10},
        {"the input strand alone", 40, false, even, true, 11},
        {"even letters", 30, true, even, true, 10},
        {"the consensus's letters rare in the background", 30, true, atPoor, true, 11},
        {"no calling rule: every site passes whatever the windows", 200, true, even, false, 12},
    };
    const double match = std::log(0.85 / 0.25), mismatch = std::log(0.05 / 0.25);
    auto scoreOf = [&](const std::string& word) {
        double score = 0.0;
        for (std::size_t k = 0; k < word.size(); ++k)
            score += word[k] == consensus[k] ? match : mismatch;
        return score;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchReport report;
        report.sequenceIds = {"s"};
        report.sequenceLengths = {c.length};
        report.bothStrands = c.bothStrands;
        report.backgroundFrequencies = c.frequencies;
        SearchReport::Motif motif;
        motif.id = "box_1_1_ACGT";
        motif.consensus = consensus;
        for (char letter : consensus) {
            std::array<double, 4> row = {0.05, 0.05, 0.05, 0.05};
            row[std::string("ACGT").find(letter)] = 0.85;
            motif.probabilities.push_back(row);
        }
        for (const std::string& letters : calls)
            motif.sites.push_back({0, true, 0, 1.0, letters});
        if (c.called)
            motif.callingRule = "posterior>=0.70";
        report.motifs.push_back(motif);
        std::ostringstream out;
        ASSERT_TRUE(HomerMotifWriter().Write(report, out));
        const std::string header = out.str().substr(0, out.str().find('\n'));
        const double threshold = std::stod(header.substr(header.rfind('\t') + 1));

        // Every window of the motif with its chance of being drawn.
        std::vector<std::pair<double, double>> windows;
        for (int w = 0; w < 256; ++w) {
            std::string word;
            double probability = 1.0;
            for (int k = 0, rest = w; k < 4; ++k, rest /= 4) {
                word += "ACGT"[rest % 4];
                probability *= c.frequencies[rest % 4];
            }
            windows.emplace_back(scoreOf(word), probability);
        }
        const double scanned = (c.length - 3) * (c.bothStrands ? 2.0 : 1.0);
        auto expectedToPass = [&](double t) {
            double chance = 0.0;
            for (const auto& [score, probability] : windows)
                if (score >= t)
                    chance += scanned * probability;
            for (const std::string& letters : calls)
                chance += scoreOf(letters) >= t ? 1.0 : 0.0;
            return chance;
        };
        int passing = 0;
        for (const std::string& letters : calls)
            passing += scoreOf(letters) >= threshold ? 1 : 0;
        EXPECT_EQ(passing, c.callsPassing) << "threshold " << threshold;
        if (c.called && passing < 12) {
            const double limit = 1.1 * static_cast<double>(calls.size());
            EXPECT_LE(expectedToPass(threshold), limit) << "threshold " << threshold;
            // No lower score that windows can take would do.
            double below = -1e9;
            for (const auto& window : windows)
                if (window.first < threshold)
                    below = std::max(below, window.first);
            EXPECT_GT(expectedToPass(below), limit) << "threshold " << threshold;
        }
    }
}
