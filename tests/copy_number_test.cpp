#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "utilities.h"

using namespace VELDARINE;

namespace {

const double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Sum, over every placement of the remaining sites from `first` on, of the product of their
// weights; counts the placements alongside.
void EnumeratePlacements(const std::vector<double>& Wx, int sitesLeft, int first, int L, int W,
                         long double product, long double& sum, long long& placements) {
    if (sitesLeft == 0) {
        sum += product;
        ++placements;
        return;
    }
    for (int x = first; x + sitesLeft * W <= L; ++x)
        EnumeratePlacements(Wx, sitesLeft - 1, x + W, L, W, product * Wx[x], sum, placements);
}

// The mean weight of all placements of n non-overlapping sites, by brute force.
double BruteForceMeanWeight(const std::vector<double>& Wx, int n, int L, int W) {
    long double sum = 0;
    long long placements = 0;
    EnumeratePlacements(Wx, n, 0, L, W, 1.0L, sum, placements);
    return static_cast<double>(sum / placements);
}

TEST(ComputeNInstancesProbability, TwoSitesOnFivePositions) {
    // Placements of 2 sites of width 2 on 5 positions: (0,2), (0,3), (1,3).
    const double a = 0.7, b = 2.5, c = 1.3, d = 0.2;
    const std::vector<double> Wx = {a, b, c, d, 123.0};
    const double result = ComputeNInstancesProbability(Wx, 2, 5, 2);
    EXPECT_NEAR(std::exp(result), (a * c + a * d + b * d) / 3, 1e-15);
}

TEST(ComputeNInstancesProbability, PlacementCountIsAccumulatedTermByTerm) {
    // Three sites of 3 on 10 positions: 4 placements, counted as
    // ln K + (ln 3 - ln 2) + (ln 4 - ln 3) with K = 2, each difference formed first.
    const std::vector<double> ones(10, 1.0);
    double lnC = std::log(2.0);
    lnC += std::log(3.0) - std::log(2.0);
    lnC += std::log(4.0) - std::log(3.0);
    EXPECT_EQ(ComputeNInstancesProbability(ones, 3, 10, 3), std::log(4.0) - lnC);
}

TEST(ComputeNInstancesProbability, OneSiteIsTheMeanWeightOfEveryStart) {
    const std::vector<double> Wx = {0.5, 1.5, 4.0, 2.0, 9.0, 9.0};
    EXPECT_NEAR(ComputeNInstancesProbability(Wx, 1, 6, 3), std::log(8.0 / 4), 1e-15);
}

TEST(ComputeNInstancesProbability, TooManySitesForTheSequence) {
    const std::vector<double> ones(10, 1.0);
    struct Case {
        int n;
        int L;
        int W;
        const char* message;
    };
    const Case cases[] = {
        {4, 10, 3, "Warning\n CopyProbability: sequence too short: 10 < 4x3\n"},
        {1, 3, 5, "Warning\n CopyProbability: sequence too short: 3 < 1x5\n"},
    };
    for (const Case& c : cases) {
        testsupport::CaptureStream err(std::cerr);
        EXPECT_EQ(ComputeNInstancesProbability(ones, c.n, c.L, c.W), kMinusInfinity);
        EXPECT_EQ(err.Text(), c.message);
    }
    // Three sites of 3 on 10 positions still fit in 4 ways, all of weight 1; on 9 positions
    // they fill the strand in exactly one way (0, 3, 6), and a site as long as the strand
    // fits once.
    testsupport::CaptureStream err(std::cerr);
    EXPECT_NEAR(ComputeNInstancesProbability(ones, 3, 10, 3), 0.0, 1e-15);
    const std::vector<double> Wx = {2.0, 7.0, 7.0, 3.0, 7.0, 7.0, 0.5, 7.0, 7.0};
    EXPECT_EQ(ComputeNInstancesProbability(Wx, 3, 9, 3), std::log(2.0 * 3.0 * 0.5));
    EXPECT_EQ(ComputeNInstancesProbability(Wx, 1, 9, 9), std::log(2.0));
    EXPECT_EQ(err.Text(), "");
}

TEST(ComputeNInstancesProbability, NoPlacementWithWeightIsImpossible) {
    // Only starts 1 and 2 carry weight, too close together for two sites of width 3.
    const std::vector<double> Wx = {0, 1, 1, 0, 0, 0, 0, 0};
    testsupport::CaptureStream err(std::cerr);
    EXPECT_EQ(ComputeNInstancesProbability(Wx, 2, 8, 3), kMinusInfinity);
    EXPECT_EQ(ComputeNInstancesProbability(std::vector<double>(8, 0.0), 1, 8, 3), kMinusInfinity);
    EXPECT_EQ(err.Text(), "");
}

TEST(ComputeNInstancesProbability, MatchesEveryPlacementEnumerated) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> weight(0.0, 3.0);
    CopyNumberScratch scratch;
    int compared = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const int L = 2 + static_cast<int>(random() % 17);
        const int W = 1 + static_cast<int>(random() % 5);
        const int n = 1 + static_cast<int>(random() % 5);
        if (L - n * W <= 0)
            continue;
        // Entries past the last start are never read: poison them.
        std::vector<double> Wx(L, std::numeric_limits<double>::quiet_NaN());
        for (int x = 0; x <= L - W; ++x)
            Wx[x] = random() % 4 == 0 ? 0.0 : weight(random);
        SCOPED_TRACE(testing::Message() << "L " << L << " W " << W << " n " << n);

        const double expected = BruteForceMeanWeight(Wx, n, L, W);
        const double result = ComputeNInstancesProbability(Wx, n, L, W, scratch);
        if (expected == 0.0) {
            EXPECT_EQ(result, kMinusInfinity);
        } else {
            EXPECT_NEAR(std::exp(result) / expected, 1.0, 1e-12);
            ++compared;
        }
        // The plain form and a reused work space give the very same number.
        EXPECT_EQ(ComputeNInstancesProbability(Wx, n, L, W), result);
    }
    EXPECT_GT(compared, 500);
}

TEST(ComputeNInstancesProbability, ScratchStopsGrowingAtTheLongestSequence) {
    CopyNumberScratch scratch;
    const std::vector<double> Wx(500, 1.5);
    ComputeNInstancesProbability(Wx, 2, 500, 10, scratch);
    const double* weight = scratch.weight.data();
    const double* suffix = scratch.suffix.data();
    for (int L : {100, 500, 250})
        ComputeNInstancesProbability(Wx, 3, L, 8, scratch);
    EXPECT_EQ(scratch.weight.data(), weight);
    EXPECT_EQ(scratch.suffix.data(), suffix);
}

TEST(CopyPrior, EachFurtherCopyIsFourTimesLessLikely) {
    std::vector<double> prior = {9, 9};
    ComputePriorDistribution(prior, 3, 0.5);
    const double total = 0.5 + 0.5 + 0.125 + 0.03125;
    EXPECT_EQ(prior,
              (std::vector<double>{0.5 / total, 0.5 / total, 0.125 / total, 0.03125 / total}));

    // A longer vector keeps its length, with zeros above M.
    std::vector<double> longer(6, 7.0);
    ComputePriorDistribution(longer, 2, 0.2);
    const double sum = 0.8 + 0.2 + 0.05;
    EXPECT_EQ(longer, (std::vector<double>{0.8 / sum, 0.2 / sum, 0.05 / sum, 0, 0, 0}));
}

TEST(ScoreVectors, ResetAndNormalize) {
    std::vector<double> v = {1.0, 3.0, 4.0};
    NormalizeScoreVector(v);
    EXPECT_EQ(v, (std::vector<double>{0.125, 0.375, 0.5}));
    ResetScoreVector(v, 3);
    EXPECT_EQ(v, (std::vector<double>{3.0, 3.0, 3.0}));
    ResetScoreVector(v);
    EXPECT_EQ(v, (std::vector<double>{0.0, 0.0, 0.0}));
}

} // namespace
