// Known-motif enrichment on small generated sets: a planted motif is enriched against a
// control that lacks it and not against one that holds it as often, its sites pile up at the
// centre only where they were planted there, and the best window of each sequence is the one
// a plain scan finds.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KnownMotifEnrichment.h"
#include "MotifCentrality.h"
#include "ScoreDistribution.h"
#include "SequenceObject.h"

namespace {

using Rows = std::vector<std::array<double, 4>>;

struct Set {
    std::vector<std::unique_ptr<SequenceObject>> owned;
    std::unique_ptr<ScanSequences> scan;
};

Set MakeSet(const std::vector<std::string>& texts) {
    Set set;
    std::vector<const SequenceObject*> view;
    for (const std::string& text : texts) {
        set.owned.push_back(std::make_unique<SequenceObject>(text));
        view.push_back(set.owned.back().get());
    }
    set.scan = std::make_unique<ScanSequences>(view);
    return set;
}

// A motif close to TGACTCA (a strong 7-letter site).
Rows Motif() {
    const std::string consensus = "TGACTCA";
    Rows rows;
    for (char letter : consensus) {
        std::array<double, 4> row{0.02, 0.02, 0.02, 0.02};
        row[std::string("ACGT").find(letter)] = 0.94;
        rows.push_back(row);
    }
    return rows;
}

// `count` random sequences of `length`; in a share `planted` of them the consensus at `where`
// (-1: anywhere).
std::vector<std::string> Sequences(std::mt19937_64& random, int count, int length, double planted,
                                   int where = -1) {
    std::uniform_int_distribution<int> letter(0, 3);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> anywhere(0, length - 7);
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) {
        std::string text;
        for (int p = 0; p < length; ++p)
            text += "ACGT"[letter(random)];
        if (share(random) < planted)
            text.replace(static_cast<std::size_t>(where < 0 ? anywhere(random) : where), 7,
                         "TGACTCA");
        texts.push_back(text);
    }
    return texts;
}

KnownMotifEnrichment Measure(const Set& input, const Set& control) {
    ScanInput scan;
    scan.sequences = input.scan.get();
    scan.control = control.scan.get();
    return MeasureKnownMotifEnrichment(Motif(), scan);
}

TEST(KnownMotifEnrichment, PlantedMotifIsEnrichedOnlyAgainstAControlWithoutIt) {
    std::mt19937_64 random(5);
    const Set input = MakeSet(Sequences(random, 200, 150, 0.3));
    const Set without = MakeSet(Sequences(random, 400, 150, 0.0));
    const Set alike = MakeSet(Sequences(random, 400, 150, 0.3));

    const KnownMotifEnrichment found = Measure(input, without);
    EXPECT_LT(found.test.logPValue, std::log(1e-10));
    EXPECT_GT(found.test.inputHits, 40);
    EXPECT_LT(found.test.controlHits, 20);
    EXPECT_LT(found.thresholdPValue, 1e-3);

    const KnownMotifEnrichment shared = Measure(input, alike);
    EXPECT_GT(shared.test.logPValue, std::log(1e-3));
}

TEST(KnownMotifEnrichment, CentralSitesAreTestedInSequencesOfOneLength) {
    std::mt19937_64 random(9);
    const Set centred = MakeSet(Sequences(random, 200, 200, 0.4, 96));
    const Set spread = MakeSet(Sequences(random, 200, 200, 0.4));
    const Set control = MakeSet(Sequences(random, 400, 200, 0.0));

    const KnownMotifEnrichment atCentre = Measure(centred, control);
    ASSERT_TRUE(atCentre.centred);
    EXPECT_LT(atCentre.central.logPValue, std::log(1e-10));
    EXPECT_LT(atCentre.central.windowLetters, 40);

    const KnownMotifEnrichment anywhere = Measure(spread, control);
    ASSERT_TRUE(anywhere.centred);
    EXPECT_GT(anywhere.central.logPValue, std::log(1e-3));

    // Sequences of several lengths are not centred windows: no central test.
    std::vector<std::string> mixed = Sequences(random, 50, 200, 0.4, 96);
    mixed.push_back(std::string(120, 'A'));
    EXPECT_FALSE(Measure(MakeSet(mixed), control).centred);
}

TEST(KnownMotifEnrichment, BestWindowOfEachSequenceIsThePlainMaximum) {
    std::mt19937_64 random(2);
    const std::vector<std::string> texts = Sequences(random, 30, 60, 0.5);
    const Set set = MakeSet(texts);
    const std::array<double, 4> even{0.25, 0.25, 0.25, 0.25};
    const Rows scores = ScoreDistribution::LogOdds(Motif(), even);
    const MotifScanner scanner(scores, true);
    const BestWindows best = BestWindowsOf(scanner, *set.scan, -1e9);
    for (int i = 0; i < set.scan->Size(); ++i) {
        double expected = -1e300;
        for (int q = 0; q + 7 <= set.scan->Length(i); ++q)
            for (bool forward : {true, false})
                expected = std::max(expected, scanner.WindowScore(*set.scan, i, q, forward));
        const auto k = static_cast<std::size_t>(i);
        EXPECT_NEAR(best.scores[k], expected, 1e-9) << i;
        // The start given is that of a window with the best score, on one strand or the other.
        const double atStart = std::max(scanner.WindowScore(*set.scan, i, best.starts[k], true),
                                        scanner.WindowScore(*set.scan, i, best.starts[k], false));
        EXPECT_NEAR(atStart, expected, 1e-9) << i;
    }
}

// A discovered motif's centrality: its best windows (those reaching a score) placed and
// tested; sequences of several lengths are no centred windows.
TEST(MotifCentrality, BestWindowsAtTheCentreAreCentralAndOthersAreNot) {
    std::mt19937_64 random(4);
    const std::array<double, 4> even{0.25, 0.25, 0.25, 0.25};
    const Rows scores = ScoreDistribution::LogOdds(Motif(), even);
    const double strong = ScoreDistribution::ScoreLetters(scores, "TGACTCA") - 1.0;
    const Set centred = MakeSet(Sequences(random, 150, 200, 0.5, 96));
    const Set spread = MakeSet(Sequences(random, 150, 200, 0.5));
    const std::optional<CentralEnrichmentTest> atCentre =
        MotifCentrality(scores, true, *centred.scan, strong);
    ASSERT_TRUE(atCentre);
    EXPECT_GT(atCentre->sites, 50);
    EXPECT_LT(atCentre->logPValue, std::log(1e-20));
    const std::optional<CentralEnrichmentTest> anywhere =
        MotifCentrality(scores, true, *spread.scan, strong);
    ASSERT_TRUE(anywhere);
    EXPECT_GT(anywhere->logPValue, std::log(1e-3));

    std::vector<std::string> mixed = Sequences(random, 20, 200, 0.5, 96);
    mixed.push_back(std::string(150, 'A'));
    EXPECT_FALSE(MotifCentrality(scores, true, *MakeSet(mixed).scan, strong));
}

} // namespace
