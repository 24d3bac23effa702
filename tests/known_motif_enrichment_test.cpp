// Known-motif enrichment on small generated sets: a planted motif is enriched against a
// control that lacks it and not against one that holds it as often, its sites pile up at the
// centre only where they were planted there, and the best window of each sequence is the one
// a plain scan finds. Against shuffled copies the test allows for real DNA's own excess over
// its copies, measured across the motifs scanned: where the motifs' counts scatter as counting
// explains (simulated DNA) a modest excess stays certain; where they scatter more (real
// promoters) it does not, while a planted motif still is.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CountTests.h"
#include "KnownMotifEnrichment.h"
#include "MotifCentrality.h"
#include "ScoreDistribution.h"
#include "SequenceObject.h"
#include "ShuffledCopiesTest.h"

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

// Held-out counts of `motifs` motifs on 600 input sequences against 4,200 copies (1,050,000
// letters): motif k is in a share of the copies from 5% to 45%, and in the input at odds
// exp(spread * q_k) times the copies', q_k the normal quantiles in a scattered order, rounded
// to whole sequences. A spread of 0 is DNA its copies describe fully.
std::vector<CopiesCounts> Database(int motifs, double spread) {
    std::vector<CopiesCounts> counts;
    for (int k = 0; k < motifs; ++k) {
        const double rate = 0.05 + 0.4 * k / motifs;
        const double share = ((k * 37) % motifs + 0.5) / motifs;
        // The normal quantile of that share, by bisection of the distribution function.
        double low = -6.0, high = 6.0;
        for (int step = 0; step < 60; ++step) {
            const double middle = 0.5 * (low + high);
            (0.5 * std::erfc(-middle / std::sqrt(2.0)) < share ? low : high) = middle;
        }
        const double odds = rate / (1.0 - rate) * std::exp(spread * high);
        const double inputRate = odds / (1.0 + odds);
        counts.push_back({std::llround(inputRate * 600), 600, std::llround(rate * 4200), 4200});
    }
    return counts;
}

constexpr long long kCopiesLetters = 1050000;

TEST(ShuffledCopiesTest, SpreadIsMeasuredWhereTheMotifsScatterBeyondCounting) {
    EXPECT_EQ(ShuffleExcessSpread(Database(200, 0.0), kCopiesLetters), 0.0);
    const double measured = ShuffleExcessSpread(Database(200, 0.3), kCopiesLetters);
    // Twice the scatter of the bulk, less what counting explains.
    EXPECT_GT(measured, 0.4);
    EXPECT_LT(measured, 0.65);
    // Too few motifs to measure it.
    EXPECT_EQ(ShuffleExcessSpread(Database(kFewestMotifsForSpread - 1, 0.3), kCopiesLetters), 0.0);
    // A tenth of the motifs truly enriched does not set it.
    std::vector<CopiesCounts> planted = Database(200, 0.0);
    for (std::size_t k = 0; k < planted.size(); k += 10)
        planted[k].inputHits = std::min<long long>(600, planted[k].inputHits * 3);
    EXPECT_EQ(ShuffleExcessSpread(planted, kCopiesLetters), 0.0);
}

// The case the allowance is for: a motif as common in the input as a promoter's GC box is in
// promoters, 33% against 13% of the copies. Among motifs that scatter like real promoters'
// that is no evidence of a factor (E > 0.05 among 879 motifs); a motif in half the sequences
// and 5% of the copies is (E < 0.05).
TEST(ShuffledCopiesTest, AModestExcessIsCertainOnlyWhereTheMotifsDoNotScatter) {
    const CopiesCounts modest{198, 600, 546, 4200};
    const CopiesCounts planted{300, 600, 210, 4200};
    const double exact = LogFisherGreater(198, 600, 546, 4200);
    EXPECT_LT(exact, std::log(1e-20));
    EXPECT_LT(LogShuffledCopiesPValue(modest, kCopiesLetters, 0.0), std::log(1e-15));

    const double spread = ShuffleExcessSpread(Database(200, 0.3), kCopiesLetters);
    EXPECT_GT(LogShuffledCopiesPValue(modest, kCopiesLetters, spread), std::log(0.05 / 879));
    EXPECT_LT(LogShuffledCopiesPValue(planted, kCopiesLetters, spread), std::log(0.05 / 879));
}

TEST(ShuffledCopiesTest, NeverStrongerThanTheExactTestOfTheSameCounts) {
    struct Case {
        CopiesCounts counts;
        long long controlLetters;
    };
    // From a handful of sequences to hundreds, with and without control sites.
    const Case cases[] = {{{2, 5, 0, 250}, 62500},         {{4, 20, 1, 1000}, 250000},
                          {{15, 600, 5, 4200}, 1050000},   {{183, 600, 477, 4200}, 1050000},
                          {{300, 600, 10, 4200}, 1050000}, {{600, 600, 4200, 4200}, 1050000},
                          {{1, 2000, 0, 2000}, 1000000},   {{50, 100, 0, 100}, 50000}};
    for (const Case& c : cases)
        for (double spread : {0.0, 0.6}) {
            const CopiesCounts& n = c.counts;
            EXPECT_GE(LogShuffledCopiesPValue(n, c.controlLetters, spread),
                      LogFisherGreater(n.inputHits, n.inputSize, n.controlHits, n.controlSize) -
                          1e-12)
                << n.inputHits << " of " << n.inputSize << ", spread " << spread;
        }
    EXPECT_EQ(LogShuffledCopiesPValue({0, 600, 0, 4200}, 1050000, 0.6), 0.0);
    // Fewer input sequences with a site than the copies hold: nothing to find.
    EXPECT_GT(LogShuffledCopiesPValue({60, 600, 840, 4200}, 1050000, 0.0), std::log(0.5));
}

TEST(ShuffledCopiesTest, AWordTheCopiesAlmostNeverHoldIsNotCertainFromAFewSequences) {
    // 15 of 600 promoters against 5 of their 4,200 copies: the exact test gives about 1e-12,
    // but a CpG-rich word shows as much in promoters with nothing planted.
    EXPECT_LT(LogFisherGreater(15, 600, 5, 4200), std::log(1e-8));
    EXPECT_GT(LogShuffledCopiesPValue({15, 600, 5, 4200}, 1050000, 0.0), std::log(1e-4));
    // Planted in a third of them, it stays far beyond chance.
    EXPECT_LT(LogShuffledCopiesPValue({200, 600, 5, 4200}, 1050000, 0.0), std::log(1e-15));
}

TEST(ShuffledCopiesTest, NormalTailIsExactOnBothSidesOfTheAsymptoticSwitch) {
    struct Case {
        double z, logTail;
    };
    const Case cases[] = {{0.0, -0.6931471805599453},   {1.959963984540054, -3.6888794541139354},
                          {-1.0, -0.1727537790234499},  {5.0, -15.064998393988724},
                          {29.999, -454.2912111961238}, {30.001, -454.3512777154587},
                          {35.0, -616.9751012619224},   {40.0, -804.6084420137538},
                          {100.0, -5005.524208694205}};
    for (const Case& c : cases)
        EXPECT_NEAR(LogNormalUpperTail(c.z), c.logTail, 1e-9 * std::max(1.0, -c.logTail)) << c.z;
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
