// Exact tails, the held-out enrichment test of sequences with a site, central enrichment and
// q-values, checked against plain summation and against their calibration on data with no
// signal (the share of p-values below a level should be about that level, never far above).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CentralEnrichment.h"
#include "CountTests.h"
#include "QValues.h"
#include "SequenceEnrichment.h"

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

double DirectFisherGreater(int a, int n1, int b, int n2) {
    const int hits = a + b;
    double p = 0.0;
    for (int x = a; x <= std::min(hits, n1); ++x)
        p += std::exp(LogChoose(hits, x) + LogChoose(n1 + n2 - hits, n1 - x) -
                      LogChoose(n1 + n2, n1));
    return p;
}

double DirectBinomialGreater(int k, int n, double p) {
    double sum = 0.0;
    for (int x = std::max(k, 0); x <= n; ++x)
        sum += std::exp(LogChoose(n, x) + x * std::log(p) + (n - x) * std::log1p(-p));
    return sum;
}

TEST(CountTests, TailsAgreeWithPlainSummationOnBothSidesOfTheMode) {
    struct Case {
        int a, n1, b, n2;
    };
    // Enriched, depleted, at chance, unequal sizes, every hit in the input, one sequence.
    const Case cases[] = {{12, 40, 3, 60},  {2, 40, 30, 60},  {10, 50, 10, 50}, {5, 7, 40, 400},
                          {30, 30, 0, 300}, {1, 1, 0, 1},     {0, 20, 5, 20},   {3, 200, 1, 9},
                          {50, 80, 50, 80}, {17, 25, 2, 1000}};
    for (const Case& c : cases) {
        const double direct = DirectFisherGreater(c.a, c.n1, c.b, c.n2);
        EXPECT_NEAR(std::exp(LogFisherGreater(c.a, c.n1, c.b, c.n2)), direct, 1e-12 + 1e-9 * direct)
            << c.a << "/" << c.n1 << " vs " << c.b << "/" << c.n2;
    }
    struct Binomial {
        int k, n;
        double p;
    };
    const Binomial binomials[] = {{0, 10, 0.3},   {3, 10, 0.3},   {9, 10, 0.3},   {50, 100, 0.01},
                                  {1, 100, 0.01}, {40, 200, 0.2}, {200, 200, 0.5}};
    for (const Binomial& c : binomials) {
        const double direct = DirectBinomialGreater(c.k, c.n, c.p);
        EXPECT_NEAR(std::exp(LogBinomialGreater(c.k, c.n, c.p)), direct, 1e-12 + 1e-9 * direct)
            << c.k << " of " << c.n << " at " << c.p;
    }
}

TEST(CountTests, StrongEnrichmentsOfLargeSetsStayFiniteAndOrdered) {
    // p far below the smallest double: the logarithm keeps it, and more hits mean smaller p.
    const double strong = LogFisherGreater(3000, 10000, 100, 10000);
    const double stronger = LogFisherGreater(3500, 10000, 100, 10000);
    EXPECT_TRUE(std::isfinite(strong));
    EXPECT_LT(strong, std::log(std::numeric_limits<double>::min()));
    EXPECT_LT(stronger, strong);
    EXPECT_EQ(LogFisherGreater(0, 10, 0, 10), 0.0);
    EXPECT_EQ(LogBinomialGreater(11, 10, 0.5), kMinusInfinity);
}

// Best scores of `count` sequences: chance scores, and in a share `planted` of them a site
// that scores higher.
std::vector<double> Scores(std::mt19937_64& random, int count, double planted, double shift = 3.0) {
    std::normal_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::vector<double> scores;
    for (int k = 0; k < count; ++k)
        scores.push_back(chance(random) + (share(random) < planted ? shift : 0.0));
    return scores;
}

TEST(SequenceEnrichment, FindsAPlantedSiteAndNotWhatBothSetsShare) {
    struct Case {
        const char* what;
        int input, control;
        double inputPlanted, controlPlanted;
        bool significant;
        double level; // a small set cannot reach a small p-value: 5 of 10 against 0 of 10 is 0.016
    };
    const Case cases[] = {
        {"30% of 600 against 400 controls", 600, 400, 0.3, 0.0, true, 1e-3},
        {"the same sites in both sets (shared composition)", 600, 400, 0.5, 0.5, false, 0.05},
        {"half of 10 against 10 controls (a small set)", 10, 10, 0.5, 0.0, true, 0.05},
        {"half of 20 against 2000 shuffles", 20, 2000, 0.5, 0.0, true, 1e-3},
    };
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        const std::vector<double> input = Scores(random, c.input, c.inputPlanted, 4.0);
        const std::vector<double> control = Scores(random, c.control, c.controlPlanted, 4.0);
        const EnrichmentTest test = TestSequenceEnrichment(input, control);
        EXPECT_EQ(test.logPValue < std::log(c.level), c.significant)
            << c.what << ": p " << std::exp(test.logPValue);
        EXPECT_EQ(test.inputSize, c.input);
        EXPECT_GE(test.folds, 2) << c.what;
        // The held-out counts never exceed the sets.
        EXPECT_LE(test.heldOutInputHits, test.inputSize);
        EXPECT_LE(test.heldOutControlHits, test.controlSize);
    }
}

TEST(SequenceEnrichment, HeldOutPValuesAreCalibratedWithoutSignal) {
    // The threshold that maximises the enrichment of the very same sequences would give small
    // p-values to noise; held out, about 5% fall below 0.05.
    struct Case {
        int input, control;
    };
    const Case cases[] = {{300, 300}, {40, 400}, {12, 12}};
    for (const Case& c : cases) {
        std::mt19937_64 random(11);
        const int trials = 400;
        int below5 = 0;
        int below1 = 0;
        int naiveBelow5 = 0;
        for (int t = 0; t < trials; ++t) {
            const std::vector<double> input = Scores(random, c.input, 0.0);
            const std::vector<double> control = Scores(random, c.control, 0.0);
            const EnrichmentTest test = TestSequenceEnrichment(input, control);
            below5 += test.logPValue < std::log(0.05);
            below1 += test.logPValue < std::log(0.01);
            naiveBelow5 += LogFisherGreater(test.inputHits, test.inputSize, test.controlHits,
                                            test.controlSize) < std::log(0.05);
        }
        EXPECT_LE(below5, trials * 0.08) << c.input << " vs " << c.control;
        EXPECT_LE(below1, trials * 0.025) << c.input << " vs " << c.control;
        // The counts that chose the threshold are far from calibrated: the reason for folds.
        if (c.input >= 40) {
            EXPECT_GT(naiveBelow5, 2 * below5) << c.input << " vs " << c.control;
        }
    }
}

TEST(SequenceEnrichment, SequencesWithoutAWindowNeverHaveASite) {
    const std::vector<double> input = {5.0, 5.0, kMinusInfinity, kMinusInfinity};
    const std::vector<double> control = {kMinusInfinity, kMinusInfinity, kMinusInfinity, 1.0};
    const EnrichmentTest test = TestSequenceEnrichment(input, control, {.folds = 1});
    EXPECT_EQ(test.threshold, 5.0);
    EXPECT_EQ(test.inputHits, 2);
    EXPECT_EQ(test.controlHits, 0);
    const EnrichmentTest none = TestSequenceEnrichment(input, std::vector<double>{});
    EXPECT_EQ(none.folds, 1);
    EXPECT_EQ(none.controlSize, 0);
}

TEST(CentralEnrichment, CentredSitesAreFoundAndSpreadSitesAreNot) {
    const int length = 200;
    const int width = 10;
    std::mt19937_64 random(3);
    std::uniform_int_distribution<int> anywhere(0, length - width);
    std::normal_distribution<double> central((length - width) / 2.0, 8.0);
    std::vector<int> centred;
    std::vector<int> spread;
    for (int k = 0; k < 300; ++k) {
        centred.push_back(k % 2 == 0 ? static_cast<int>(std::lround(central(random)))
                                     : anywhere(random));
        spread.push_back(anywhere(random));
    }
    const CentralEnrichmentTest peak = TestCentralEnrichment(centred, length, width);
    EXPECT_LT(peak.logPValue, std::log(1e-20));
    EXPECT_GT(peak.windowLetters, width);
    EXPECT_LT(peak.windowLetters, 100);
    EXPECT_GT(peak.sitesInWindow, peak.expectedInWindow);
    long long histogramSites = 0;
    for (long long count : peak.histogram)
        histogramSites += count;
    EXPECT_EQ(histogramSites, 300);

    // Over many sets without a preference, the corrected p-value is rarely small.
    int below5 = 0;
    for (int t = 0; t < 200; ++t) {
        std::vector<int> uniform;
        for (int k = 0; k < 100; ++k)
            uniform.push_back(anywhere(random));
        below5 += TestCentralEnrichment(uniform, length, width).logPValue < std::log(0.05);
    }
    EXPECT_LE(below5, 200 * 0.06);
    EXPECT_EQ(TestCentralEnrichment(std::vector<int>{}, length, width).logPValue, 0.0);
    EXPECT_EQ(TestCentralEnrichment(centred, 5, width).sites, 0);
}

TEST(QValues, FollowTheStepUpRuleInTheOrderGiven) {
    // p = 0.01, 0.04, 0.03, 0.5: q = 0.04, 0.04*4/3 -> min over ranks.
    const std::vector<double> p = {0.01, 0.04, 0.03, 0.5};
    std::vector<double> logP;
    for (double value : p)
        logP.push_back(std::log(value));
    const std::vector<double> logQ = LogQValues(logP);
    const double expected[] = {0.04, 0.04 * 4 / 3, 0.04 * 4 / 3, 0.5};
    for (std::size_t k = 0; k < p.size(); ++k)
        EXPECT_NEAR(std::exp(logQ[k]), expected[k], 1e-12) << k;
}

} // namespace
