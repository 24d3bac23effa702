// The report gathered from discovery's results and scans: the letters around each site, on the
// site's own strand, and the candidates discovery turned down.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "HtmlReportWriter.h"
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

// A scan of many motifs keeps, for outputs written at the end that read no more, each
// motif's first sites and where all of them lie; the outputs written as the search goes
// still get every site, and the report drawn from what was kept is the one drawn from all.
TEST(ReportCollectorTest, AScannedMotifKeptWithItsFirstSitesIsReportedAsWhenWhole) {
    struct Listener : ReportListener {
        std::size_t sitesHeard = 0;
        void MotifAdded(const SearchReport&, const SearchReport::Motif& motif) override {
            sitesHeard = motif.sites.size();
        }
    };
    // Sequences of unequal lengths, so that where the sites lie depends on which holds them.
    const std::string unit = "ACGTTGCAAGGATCCTTAGCCCATGGAATTCAGGCC";
    const discoveryfixture::Sequences sequences(
        {unit + unit + unit, unit, unit + unit, unit + unit + unit + unit});
    const BackgroundModel background = discoveryfixture::OrderZero();
    const int width = 4;
    SearchReport::Motif scanned;
    scanned.id = "MA0001.1";
    scanned.name = "scanned";
    scanned.enrichment = SearchReport::Enrichment{4, 1, 4, 0.01};
    scanned.probabilities.assign(width, {0.7, 0.1, 0.1, 0.1});
    scanned.counts.assign(width, {1, 0, 0, 0});
    const int total = HtmlReportWriter::kSitesShown * 2 + 17;
    for (int k = 0; k < total; ++k) {
        SearchReport::Site site;
        site.sequence = k % 4;
        site.forward = k % 3 != 0;
        site.start = (k * 7) % (static_cast<int>(unit.size()) * (k % 4 == 1 ? 1 : 2) - width);
        site.letters = "ACGT";
        site.pValue = 1e-4;
        site.qValue = 0.01;
        scanned.sites.push_back(site);
    }
    scanned.siteCount = total;
    scanned.sequencesWithSites = 4;

    auto collect = [&](bool keepEverySite, Listener& listener) {
        ReportCollector collector("Plovane --scan", 1, &listener, true, keepEverySite);
        collector.DescribeInput(sequences.Pointers(), background, true);
        collector.AddMotif(scanned);
        return collector.Take();
    };
    Listener wholeListener, keptListener;
    const SearchReport whole = collect(true, wholeListener);
    SearchReport kept = collect(false, keptListener);
    kept.startedAt = whole.startedAt;

    EXPECT_EQ(keptListener.sitesHeard, static_cast<std::size_t>(total));
    ASSERT_EQ(whole.motifs.front().sites.size(), static_cast<std::size_t>(total));
    const SearchReport::Motif& motif = kept.motifs.front();
    ASSERT_EQ(motif.sites.size(), static_cast<std::size_t>(HtmlReportWriter::kSitesShown));
    EXPECT_EQ(motif.sites.back().start,
              whole.motifs.front().sites[HtmlReportWriter::kSitesShown - 1].start);
    EXPECT_EQ(motif.sites.back().leftFlank,
              whole.motifs.front().sites[HtmlReportWriter::kSitesShown - 1].leftFlank);
    ASSERT_TRUE(motif.spread);
    EXPECT_EQ(motif.spread->sites, total);

    std::ostringstream fromWhole, fromKept;
    ASSERT_TRUE(HtmlReportWriter().Write(whole, fromWhole));
    ASSERT_TRUE(HtmlReportWriter().Write(kept, fromKept));
    EXPECT_EQ(fromKept.str(), fromWhole.str());
    EXPECT_NE(fromKept.str().find("The first " + std::to_string(HtmlReportWriter::kSitesShown) +
                                  " of " + std::to_string(total) + " sites"),
              std::string::npos);
}

} // namespace
