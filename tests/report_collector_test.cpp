// The report gathered from discovery's results and scans: the letters around each site, on the
// site's own strand, and the candidates discovery turned down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Discovery.h"
#include "PWM.h"
#include "ReportCollector.h"
#include "discovery_fixture.h"

namespace {

// 36 letters; its reverse complement is GGCCTGAATTCCATGGGCTAAGGATCCTTGCAACGT.
const char* const kSequence = "ACGTTGCAAGGATCCTTAGCCCATGGAATTCAGGCC";

TEST(ReportCollectorTest, SitesCarryTheLettersAroundThemOnTheirOwnStrand) {
    const discoveryfixture::Sequences sequences({kSequence, "ACGTAC"});
    const BackgroundModel background = discoveryfixture::OrderZero();
    ReportCollector collector("Plovane --discover", 1, nullptr);
    collector.DescribeInput(sequences.Pointers(), background, true);

    const int width = 4;
    DiscoveredMotif discovered;
    discovered.probabilities.assign(width, {0.7, 0.1, 0.1, 0.1});
    discovered.siteCounts.assign(width, {1, 0, 0, 0});
    discovered.calls.label = "posterior>=0.70";
    struct Case {
        SiteLocation location;
        const char* left;
        const char* letters;
        const char* right;
    };
    // Flanks are read on the site's strand: the left flank of a reverse site lies right of it
    // on the input strand.
    const std::vector<Case> cases = {
        {{0, true, 12}, "GTTGCAAGGA", "TCCT", "TAGCCCATGG"}, // room on both sides
        {{0, true, 0}, "", "ACGT", "TGCAAGGATC"},            // at the start
        {{0, true, 32}, "ATGGAATTCA", "GGCC", ""},           // at the end
        {{0, true, 30}, "CCATGGAATT", "CAGG", "CC"},
        {{0, false, 3}, "GGC", "CTGA", "ATTCCATGGG"},
        {{0, false, 25}, "GGCTAAGGAT", "CCTT", "GCAACGT"},
        {{1, true, 1}, "A", "CGTA", "C"}, // a sequence shorter than one flank
        {{1, false, 0}, "", "GTAC", "GT"},
    };
    for (const Case& c : cases)
        discovered.calls.sites.push_back({c.location, 1.0, 0.9});
    PWM matrix(width, ValueRows(discovered.probabilities.begin(), discovered.probabilities.end()));
    collector.AddDiscoveredMotif(discovered, matrix, "box_1_1_AAAA", background.GetSNF(), width);
    // A scanned motif's sites (placed by the scan, their letters read by it) get the same
    // flanks.
    SearchReport::Motif scanned;
    scanned.id = "scanned";
    scanned.probabilities = discovered.probabilities;
    for (const Case& c : cases) {
        SearchReport::Site site;
        site.sequence = c.location.sequence;
        site.forward = c.location.forward;
        site.start = c.location.start;
        site.letters = c.letters;
        scanned.sites.push_back(site);
    }
    collector.AddMotif(scanned);

    const SearchReport& report = collector.Report();
    ASSERT_EQ(report.motifs.size(), 2u);
    for (const SearchReport::Motif& motif : report.motifs) {
        ASSERT_EQ(motif.sites.size(), cases.size());
        for (std::size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(motif.id + " site " + std::to_string(k));
            const SearchReport::Site& site = motif.sites[k];
            EXPECT_EQ(site.leftFlank, cases[k].left);
            EXPECT_EQ(site.letters, cases[k].letters);
            EXPECT_EQ(site.rightFlank, cases[k].right);
        }
    }
    EXPECT_FALSE(report.programVersion.empty());
    EXPECT_FALSE(report.startedAt.empty());
}

} // namespace
