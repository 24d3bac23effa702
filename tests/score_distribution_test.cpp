#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ScoreDistribution.h"

namespace {

using Rows = std::vector<std::array<double, 4>>;
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Every window of the motif, scored and weighed by brute force: (score, probability) sorted
// by score, with the tail sums P(S >= score) beside them.
class BruteForce {
  public:
    BruteForce(const Rows& scores, const std::array<double, 4>& q) {
        const int width = static_cast<int>(scores.size());
        double total = q[0] + q[1] + q[2] + q[3];
        long long windows = 1;
        for (int k = 0; k < width; ++k)
            windows *= 4;
        for (long long w = 0; w < windows; ++w) {
            double score = 0.0, probability = 1.0;
            long long rest = w;
            for (int k = 0; k < width; ++k, rest /= 4) {
                const int c = static_cast<int>(rest % 4);
                score += scores[k][c];
                probability *= q[c] / total;
            }
            if (probability > 0.0)
                _windows.emplace_back(score, probability);
        }
        std::sort(_windows.begin(), _windows.end());
        _tail.assign(_windows.size() + 1, 0.0);
        for (std::size_t i = _windows.size(); i-- > 0;)
            _tail[i] = _tail[i + 1] + _windows[i].second;
    }

    // P(S >= score) over the windows.
    double AtLeast(double score) const {
        const auto first =
            std::lower_bound(_windows.begin(), _windows.end(), std::make_pair(score, -1.0));
        return _tail[static_cast<std::size_t>(first - _windows.begin())];
    }
    std::vector<double> Scores() const {
        std::vector<double> scores;
        for (const auto& window : _windows)
            if (std::isfinite(window.first))
                scores.push_back(window.first);
        return scores;
    }

  private:
    std::vector<std::pair<double, double>> _windows;
    std::vector<double> _tail;
};

// Uniform in [0, 1) from the engine's raw bits (the standard distributions differ between
// library implementations).
double Uniform(std::mt19937_64& engine) {
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

// A motif matrix as a search makes one: counts of some sites, a preferred letter per column,
// plus a pseudo-count, made into probabilities.
Rows RandomProbabilities(int width, std::mt19937_64& engine) {
    Rows rows(static_cast<std::size_t>(width));
    for (auto& row : rows) {
        double total = 0.0;
        for (double& cell : row) {
            cell = std::floor(20.0 * Uniform(engine)) + 0.25;
            total += cell;
        }
        row[engine() % 4] += 40.0;
        total += 40.0;
        for (double& cell : row)
            cell /= total;
    }
    return rows;
}

} // namespace

// A motif too wide for the bins it is given keeps to them (its cost stays the width times
// the bins, not the width squared) and its p-values stay at least the true ones: at least
// those of a fine grid that holds every score, taken (W + 1) fine bins higher.
TEST(ScoreDistributionTest, AMotifTooWideForItsBinsKeepsToThemAndStaysConservative) {
    std::mt19937_64 engine(20270103);
    const std::array<double, 4> q = {0.3, 0.2, 0.2, 0.3};
    for (const int width : {40, 300, 3000}) {
        SCOPED_TRACE(width);
        const Rows scores = ScoreDistribution::LogOdds(RandomProbabilities(width, engine), q);
        const int maxBins = 64;
        const ScoreDistribution coarse(scores, q, ScoreDistribution::kBinWidth, maxBins);
        const ScoreDistribution fine(scores, q);
        EXPECT_LE(coarse.Bins(), maxBins);
        const double slack = (width + 1) * fine.BinWidth();
        for (int bin = 0; bin <= fine.Bins(); bin += std::max(1, fine.Bins() / 500)) {
            const double s = fine.GridScore(bin);
            ASSERT_GE(coarse.PValue(s) + 1e-12, fine.PValue(s + slack)) << "score " << s;
        }
        EXPECT_NEAR(coarse.PValue(fine.GridScore(0) - 1.0), fine.PValue(fine.GridScore(0) - 1.0),
                    1e-9);
    }
}

// The p-value of any score lies between the true tail at that score and the true tail
// (W + 1) bins lower (the price of the grid), for every score a window can take and between
// them; the threshold for a p-value is the lowest grid score meeting it; and both are
// monotone. Checked against all 4^W windows.
TEST(ScoreDistributionTest, PValuesBracketTheExactTailOfEveryWindowScore) {
    struct Case {
        const char* name;
        int width;
        std::array<double, 4> q;
        int maxBins;
    };
    const Case cases[] = {
        {"one column, even letters", 1, {0.25, 0.25, 0.25, 0.25}, ScoreDistribution::kMaxBins},
        {"three columns, AT-rich", 3, {0.35, 0.15, 0.15, 0.35}, ScoreDistribution::kMaxBins},
        {"six columns, one rare letter", 6, {0.3, 0.02, 0.33, 0.35}, ScoreDistribution::kMaxBins},
        {"eight columns, GC-rich", 8, {0.2, 0.3, 0.3, 0.2}, ScoreDistribution::kMaxBins},
        {"eight columns, frequencies not summing to 1",
         8,
         {2, 3, 3, 2},
         ScoreDistribution::kMaxBins},
        {"seven columns on a grid made coarser by a bin bound", 7, {0.3, 0.2, 0.2, 0.3}, 100},
    };
    std::mt19937_64 engine(20240611);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows probabilities = RandomProbabilities(c.width, engine);
        const std::array<double, 4> q = c.q;
        const Rows scores = ScoreDistribution::LogOdds(probabilities, q);
        const ScoreDistribution distribution(scores, q, ScoreDistribution::kBinWidth, c.maxBins);
        const BruteForce exact(scores, q);
        const double bin = distribution.BinWidth();
        const double slack = (c.width + 1) * bin;
        EXPECT_LE(distribution.Bins(), c.maxBins);
        if (c.maxBins < ScoreDistribution::kMaxBins) {
            EXPECT_GT(bin, ScoreDistribution::kBinWidth);
        } else {
            EXPECT_EQ(bin, ScoreDistribution::kBinWidth);
        }

        std::vector<double> probes;
        for (double s : exact.Scores())
            for (double d : {-0.3 * bin, 0.0, 0.3 * bin, 2.5 * bin})
                probes.push_back(s + d);
        std::sort(probes.begin(), probes.end());
        double previous = 1.0;
        for (double s : probes) {
            const double p = distribution.PValue(s);
            ASSERT_GE(p + 1e-12, exact.AtLeast(s)) << "score " << s;
            ASSERT_LE(p, exact.AtLeast(s - slack) + 1e-12) << "score " << s;
            ASSERT_LE(p, previous) << "score " << s;
            previous = p;
        }
        EXPECT_NEAR(distribution.PValue(probes.front() - 1.0), 1.0, 1e-12);
        EXPECT_EQ(distribution.PValue(distribution.GridScore(distribution.Bins())), 0.0);

        double previousThreshold = kMinusInfinity;
        for (double p : {1.0, 0.5, 0.1, 1e-2, 1e-3, 1e-4, 1e-6, 0.0}) {
            SCOPED_TRACE(p);
            const double threshold = distribution.ScoreAtPValue(p);
            EXPECT_LE(distribution.PValue(threshold), p);
            if (threshold > distribution.GridScore(0)) {
                EXPECT_GT(distribution.PValue(threshold - bin), p);
            }
            EXPECT_GE(threshold, previousThreshold);
            previousThreshold = threshold;
        }
    }
}

// Scores that are multiples of the bin width leave nothing to round: every p-value is the
// exact tail, also where many windows tie, where a motif probability of 0 rules windows out
// (their share never reaches any score) and where a background letter is never drawn.
TEST(ScoreDistributionTest, ExactWhereScoresLieOnTheGridWithTiesAndZeroProbabilities) {
    const double bin = 0.25;
    struct Case {
        const char* name;
        Rows scores;
        std::array<double, 4> q;
    };
    const std::array<double, 4> even = {0.25, 0.25, 0.25, 0.25};
    const Case cases[] = {
        {"identical columns, every letter scoring alike in pairs", Rows(6, {1.0, 1.0, -0.5, -0.5}),
         even},
        {"a letter of motif probability 0 in some columns",
         {{1.5, kMinusInfinity, -0.25, 0.0},
          {0.75, 0.75, kMinusInfinity, -1.0},
          {2.0, -2.0, -2.0, -2.0},
          {1.5, kMinusInfinity, -0.25, 0.0},
          {0.0, 0.0, 0.0, 0.0}},
         {0.3, 0.2, 0.2, 0.3}},
        {"a background letter never drawn, its score infinite",
         {{1.0, std::numeric_limits<double>::infinity(), 0.5, -0.75},
          {-1.25, 0.0, 0.25, 0.25},
          {0.5, 0.5, 0.5, 3.0},
          {-3.0, 1.0, -0.5, 0.25}},
         {0.4, 0.0, 0.35, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScoreDistribution distribution(c.scores, c.q, bin);
        ASSERT_EQ(distribution.BinWidth(), bin);
        const BruteForce exact(c.scores, c.q);
        for (int j = -2; j <= distribution.Bins() + 1; ++j) {
            const double s = distribution.GridScore(j);
            EXPECT_NEAR(distribution.PValue(s), exact.AtLeast(s), 1e-14) << "score " << s;
            // Between grid points the score is rounded down to the lower one.
            EXPECT_EQ(distribution.PValue(s + 0.6 * bin), distribution.PValue(s));
        }
    }
}

// One column whose every letter is ruled out, or letter frequencies that draw nothing: no
// window can score, so no score has a p-value above 0 and no threshold is needed.
TEST(ScoreDistributionTest, NoWindowCanScore) {
    const Rows blocked = {{0.5, 0.5, 0.5, 0.5}, {kMinusInfinity, 1.0, kMinusInfinity, 0.0}};
    const ScoreDistribution ruledOut(blocked, {0.5, 0.0, 0.5, 0.0});
    const ScoreDistribution nothingDrawn(blocked, {0.0, 0.0, 0.0, 0.0});
    for (const ScoreDistribution* distribution : {&ruledOut, &nothingDrawn}) {
        EXPECT_EQ(distribution->PValue(-100.0), 0.0);
        EXPECT_EQ(distribution->PValue(kMinusInfinity), 1.0);
        EXPECT_EQ(distribution->ScoreAtPValue(0.5), kMinusInfinity);
    }
}
