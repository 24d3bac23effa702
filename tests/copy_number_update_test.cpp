// The copy-number engine (placement sums kept level by level, posteriors formed exactly only
// where they are kept) against plain versions of itself: the summed weight of every
// placement rebuilt from scratch for each n, and the passes that form every posterior of
// every step with a prior rescaled in place. Seeded results depend on every bit, so the
// comparisons are exact.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "BackgroundModel.h"
#include "ComputationScratch.h"
#include "CopyNumberUpdate.h"
#include "PWM.h"
#include "PlacementSums.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "utilities.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The summed weight of the placements of n sites, F_1 .. F_n rebuilt for this n alone.
double PlainTotal(const std::vector<double>& Wx, int n, int L, int W) {
    const int K = L - n * W + 1;
    std::vector<double> weight(K), suffix(K);
    for (int y = 0; y < K; ++y)
        weight[y] = Wx[y + (n - 1) * W];
    for (int j = n - 1; j >= 1; --j) {
        suffix[K - 1] = weight[K - 1];
        for (int y = K - 2; y >= 0; --y)
            suffix[y] = suffix[y + 1] + weight[y];
        for (int y = 0; y < K; ++y)
            weight[y] = suffix[y] * Wx[y + (j - 1) * W];
    }
    double total = 0.0;
    for (int y = 0; y < K; ++y)
        total += weight[y];
    return total;
}

bool SameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Weights of one strand in one of several regimes; entries past the last start are never
// read and hold not-a-number.
std::vector<double> RandomWeights(std::mt19937& rng, int L, int W, int regime) {
    std::vector<double> Wx(L, kNaN);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int x = 0; x <= L - W; ++x) {
        double w = 0.0;
        switch (regime) {
        case 0: // like a background: likelihood ratios around 1, some starts masked
            w = uniform(rng) < 0.1 ? 0.0 : std::exp(0.8 * normal(rng));
            break;
        case 1: // a few strong sites among weak windows
            w = uniform(rng) < 0.03 ? std::exp(15.0 + 10.0 * uniform(rng))
                                    : std::exp(-2.0 + normal(rng));
            break;
        case 2: // nothing like the motif
            w = 1e-6 * uniform(rng);
            break;
        case 3: // overflowing products
            w = uniform(rng) < 0.5 ? 1e200 : 1.0;
            break;
        case 4: // everything masked but a start or two
            w = uniform(rng) < 0.02 ? 3.0 : 0.0;
            break;
        default: // wide spread, denormal-small to huge
            w = std::exp(40.0 * normal(rng));
            break;
        }
        Wx[x] = w;
    }
    return Wx;
}

TEST(PlacementSums, EveryLevelMatchesThePlainSumBitForBit) {
    std::mt19937 rng(11);
    struct Shape {
        int L, W;
    };
    // Odd and even lengths, a strand exactly one site long, W = 1, and strands too short.
    const Shape shapes[] = {{1, 1},    {2, 1},    {7, 1},   {5, 2},  {6, 3},
                            {9, 3},    {12, 12},  {13, 12}, {23, 4}, {50, 7},
                            {101, 12}, {500, 12}, {37, 36}, {4, 5},  {0, 3}};
    for (const Shape& shape : shapes) {
        for (int regime = 0; regime < 6; ++regime) {
            for (int strands = 1; strands <= 2; ++strands) {
                SCOPED_TRACE(testing::Message() << "L " << shape.L << " W " << shape.W << " regime "
                                                << regime << " strands " << strands);
                std::vector<double> Wx[2] = {RandomWeights(rng, shape.L, shape.W, regime),
                                             RandomWeights(rng, shape.L, shape.W, regime)};
                const double* weights[2] = {Wx[0].data(), Wx[1].data()};
                const int maxLevel = shape.L >= shape.W ? shape.L / shape.W : 0;
                // Levels added one by one, all at once and in uneven steps agree.
                for (int step : {1, 3, 1000}) {
                    PlacementSums sums;
                    sums.Begin(strands, weights, shape.L, shape.W);
                    EXPECT_EQ(sums.MaxLevel(), maxLevel);
                    EXPECT_EQ(sums.Levels(), maxLevel >= 1 ? 1 : 0);
                    while (sums.Levels() < maxLevel)
                        sums.ExtendTo(sums.Levels() + step);
                    ASSERT_EQ(sums.Levels(), maxLevel);
                    for (int s = 0; s < strands; ++s)
                        for (int n = 1; n <= maxLevel; ++n)
                            ASSERT_TRUE(SameDouble(sums.Total(s, n),
                                                   PlainTotal(Wx[s], n, shape.L, shape.W)))
                                << "strand " << s << " n " << n << " step " << step;
                }
            }
        }
    }
}

TEST(PlacementSums, LongStrandsGoLevelByLevelWithTheSameSums) {
    // Past 32768 starts the levels are added in place, one at a time.
    std::mt19937 rng(3);
    const int L = 40007;
    const int W = 4001;
    std::vector<double> Wx[2] = {RandomWeights(rng, L, W, 0), RandomWeights(rng, L, W, 1)};
    const double* weights[2] = {Wx[0].data(), Wx[1].data()};
    PlacementSums sums;
    sums.Begin(2, weights, L, W);
    sums.ExtendTo(4);
    sums.ExtendTo(sums.MaxLevel());
    ASSERT_EQ(sums.Levels(), 9);
    for (int s = 0; s < 2; ++s)
        for (int n = 1; n <= 9; ++n)
            EXPECT_TRUE(SameDouble(sums.Total(s, n), PlainTotal(Wx[s], n, L, W))) << s << " " << n;
}

TEST(PlacementSums, ReusedForAnotherSequenceStartsAfresh) {
    std::mt19937 rng(4);
    PlacementSums sums;
    for (int L : {500, 37, 200, 501}) {
        std::vector<double> Wx = RandomWeights(rng, L, 8, 0);
        const double* weights[1] = {Wx.data()};
        sums.Begin(1, weights, L, 8);
        sums.ExtendTo(5);
        for (int n = 1; n <= std::min(5, L / 8); ++n)
            EXPECT_TRUE(SameDouble(sums.Total(0, n), PlainTotal(Wx, n, L, 8))) << L << " " << n;
    }
}

// ---------------------------------------------------------------------------------------
// The passes, written plainly: every posterior of every step, the prior rescaled in place.
// ---------------------------------------------------------------------------------------

// The prior's update after step n of a pass, done plainly: one copy more is a quarter as
// likely as n, and the whole is normalised again.
void UpdatePrior(std::vector<double>& prior, int n) {
    if (static_cast<int>(prior.size()) == n + 1)
        prior.push_back(0.0);
    prior[n + 1] = prior[n] / 4.0;
    double sum = 0.0;
    for (double weight : prior)
        sum += weight;
    for (double& weight : prior)
        weight /= sum;
}

struct PlainPasses {
    int L, W;
    double B;
    std::vector<double> prior;
    std::vector<double> logLikelihoods;

    bool Unusable(double v) const {
        return std::isinf(v) || std::isnan(v) || v < -std::numeric_limits<double>::max();
    }

    void Posteriors(int n, std::vector<double>& probabilities) {
        std::vector<double> terms(n + 1);
        double sum = 0.0;
        for (int k = 0; k <= n; ++k) {
            terms[k] = logLikelihoods[k] + std::log(prior[k]);
            sum += std::exp(terms[k] - B);
        }
        const double logSum = B + std::log(sum);
        if (static_cast<int>(probabilities.size()) == n)
            probabilities.push_back(0.0);
        for (int k = 0; k <= n; ++k)
            probabilities[k] = std::exp(terms[k] - logSum);
    }

    void OpenEndedPass(const std::vector<double>& Wx, std::vector<double>& probabilities) {
        if (probabilities.empty())
            probabilities.push_back(0.0);
        probabilities[0] = 1.0;
        logLikelihoods.assign(1, B);
        double last = 1.0;
        for (int n = 1; n * W <= L && last >= 0.001; ++n) {
            const double v = B + VELDARINE::ComputeNInstancesProbability(Wx, n, L, W);
            if (Unusable(v)) {
                if (n < static_cast<int>(probabilities.size()))
                    probabilities[n] = 0.0;
                last = 0.0;
            } else {
                logLikelihoods.resize(n + 1);
                logLikelihoods[n] = v;
                Posteriors(n, probabilities);
                last = probabilities[n];
            }
            UpdatePrior(prior, n);
        }
    }

    void OpenEnded(double p, const std::vector<double>* plus, const std::vector<double>* minus,
                   std::vector<double>& plusP, std::vector<double>& minusP) {
        std::fill(plusP.begin(), plusP.end(), 0.0);
        std::fill(minusP.begin(), minusP.end(), 0.0);
        prior.assign(10, 0.0);
        prior[0] = 1.0 - p;
        prior[1] = p;
        if (plus)
            OpenEndedPass(*plus, plusP);
        if (minus)
            OpenEndedPass(*minus, minusP);
    }

    void BoundedPass(int M, const std::vector<double>& Wx, std::vector<double>& probabilities) {
        if (static_cast<int>(probabilities.size()) < M + 1)
            probabilities.resize(M + 1, 0.0);
        std::fill(probabilities.begin(), probabilities.end(), 0.0);
        probabilities[0] = 1.0;
        logLikelihoods.assign(M + 1, 0.0);
        logLikelihoods[0] = B;
        for (int n = 1; n * W <= L && n <= M; ++n) {
            const double v = B + VELDARINE::ComputeNInstancesProbability(Wx, n, L, W);
            if (Unusable(v)) {
                logLikelihoods[n] = -kInfinity;
                probabilities[n] = 0.0;
            } else {
                logLikelihoods[n] = v;
                Posteriors(n, probabilities);
            }
        }
    }

    void Bounded(int M, double p, const std::vector<double>* plus, const std::vector<double>* minus,
                 std::vector<double>& plusP, std::vector<double>& minusP) {
        prior.assign(M + 1, 0.0);
        prior[0] = 1.0 - p;
        prior[1] = p;
        for (int k = 2; k <= M; ++k)
            prior[k] = prior[k - 1] / 4.0;
        if (plus)
            BoundedPass(M, *plus, plusP);
        if (minus)
            BoundedPass(M, *minus, minusP);
    }
};

void ExpectSameProbabilities(const std::vector<double>& actual,
                             const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        ASSERT_TRUE(SameDouble(actual[k], expected[k]))
            << "k " << k << ": " << actual[k] << " against " << expected[k];
}

// Both strands updated open-ended, against the plain passes; the number of copy numbers
// the minus strand reached.
int ExpectOpenEndedAsThePlainPasses(ComputationScratch& scratch, int L, int W, double B, double p,
                                    const std::vector<double>& plusWx,
                                    const std::vector<double>& minusWx) {
    std::vector<double> expectedPlus(10, 0.0), expectedMinus(10, 0.0);
    PlainPasses plain{L, W, B, {}, {}};
    plain.OpenEnded(p, &plusWx, &minusWx, expectedPlus, expectedMinus);
    std::vector<double> plus(10, 0.0), minus(10, 0.0);
    CopyNumberUpdate update(scratch, L, W, B);
    update.AddStrand(plusWx.data(), plus);
    update.AddStrand(minusWx.data(), minus);
    int hint = 6;
    update.OpenEnded(p, hint);
    ExpectSameProbabilities(plus, expectedPlus);
    ExpectSameProbabilities(minus, expectedMinus);
    return static_cast<int>(minus.size());
}

struct Trial {
    int L, W;
    double B, p;
    bool plus, minus;
    std::vector<double> plusWx, minusWx;
};

Trial RandomTrial(std::mt19937& rng, int index) {
    const int shapes[][2] = {{500, 12}, {37, 12}, {13, 12}, {24, 12}, {25, 12}, {9, 3},
                             {101, 2},  {60, 1},  {200, 8}, {5, 5},   {3, 8}};
    const double priors[] = {0.5, 0.1, 0.9, 0.999, 0.02};
    const auto& shape = shapes[index % 11];
    Trial t;
    t.L = shape[0];
    t.W = shape[1];
    t.p = priors[(index / 11) % 5];
    t.B = -1.38 * t.L + std::uniform_real_distribution<double>(-5.0, 5.0)(rng);
    if (index % 97 == 0)
        t.B = -kInfinity; // a background that gives the strand probability 0
    t.plus = index % 3 != 1;
    t.minus = index % 3 != 0;
    const int regime = static_cast<int>(rng() % 6);
    t.plusWx = RandomWeights(rng, t.L, t.W, regime);
    t.minusWx = RandomWeights(rng, t.L, t.W, static_cast<int>(rng() % 6));
    return t;
}

TEST(CopyNumberUpdate, OpenEndedMatchesThePlainPassesBitForBit) {
    std::mt19937 rng(21);
    ComputationScratch scratch; // shared across trials, as across the sequences of a run
    for (int index = 0; index < 3000; ++index) {
        const Trial t = RandomTrial(rng, index);
        SCOPED_TRACE(testing::Message() << "trial " << index << " L " << t.L << " W " << t.W
                                        << " p " << t.p << " B " << t.B);
        std::vector<double> expectedPlus(10, 7.0), expectedMinus(10, 7.0);
        PlainPasses plain{t.L, t.W, t.B, {}, {}};
        plain.OpenEnded(t.p, t.plus ? &t.plusWx : nullptr, t.minus ? &t.minusWx : nullptr,
                        expectedPlus, expectedMinus);

        // The number of copy numbers evaluated ahead is a guess; it changes no result.
        for (int hint : {0, 1, 6, 40}) {
            std::vector<double> plus(10, 7.0), minus(10, 7.0);
            std::fill(plus.begin(), plus.end(), 0.0);
            std::fill(minus.begin(), minus.end(), 0.0);
            CopyNumberUpdate update(scratch, t.L, t.W, t.B);
            if (t.plus)
                update.AddStrand(t.plusWx.data(), plus);
            if (t.minus)
                update.AddStrand(t.minusWx.data(), minus);
            int levelHint = hint;
            update.OpenEnded(t.p, levelHint);
            ExpectSameProbabilities(plus, expectedPlus);
            ExpectSameProbabilities(minus, expectedMinus);
        }
    }
}

// ln prior(0..step) of an open-ended pass at its step `step`, after updatesBefore updates of
// the pass before it: every update replayed from the start, as the passes above do.
std::vector<double> PlainLogPassPrior(double p, int updatesBefore, int step) {
    std::vector<double> prior{1.0 - p, p};
    auto update = [&prior](int n) { UpdatePrior(prior, n); };
    for (int n = 1; n <= updatesBefore; ++n)
        update(n);
    for (int n = 1; n < step; ++n)
        update(n);
    std::vector<double> row(static_cast<std::size_t>(step) + 1);
    for (int k = 0; k <= step; ++k)
        row[k] = std::log(prior[k]);
    return row;
}

TEST(ComputationScratch, PassPriorsAreTheSameInWhateverOrderTheyAreAsked) {
    // Kept rows, steps past them (replayed, going on from the last replay or starting over),
    // one step back, the same step twice, and passes after a long one: first the steps of
    // one pass after another, then the passes interleaved.
    const int kept = ComputationScratch::kCachedPassSteps;
    const int steps[] = {3,        kept, kept + 1, kept + 40, kept + 39, kept + 39, kept + 41, 1,
                         kept + 2, 150,  149,      148,       200,       kept - 1,  kept + 1};
    struct Pass {
        double p;
        int updatesBefore;
    };
    std::vector<Pass> passes;
    for (double p : {0.5, 0.1, 0.9, 0.999})
        for (int updatesBefore : {0, 7, kept + 30, 300})
            passes.push_back({p, updatesBefore});
    struct Request {
        Pass pass;
        int step;
    };
    std::vector<Request> requests;
    for (const Pass& pass : passes)
        for (int step : steps)
            requests.push_back({pass, step});
    for (int step : steps)
        for (const Pass& pass : passes)
            requests.push_back({pass, step});

    ComputationScratch scratch;
    for (const Request& r : requests) {
        const double* row = scratch.LogPassPrior(r.pass.p, r.pass.updatesBefore, r.step);
        const std::vector<double> expected =
            PlainLogPassPrior(r.pass.p, r.pass.updatesBefore, r.step);
        for (int k = 0; k <= r.step; ++k)
            ASSERT_TRUE(SameDouble(row[k], expected[k]))
                << "p " << r.pass.p << " after " << r.pass.updatesBefore << " step " << r.step
                << " k " << k << ": " << row[k] << " against " << expected[k];
    }
}

TEST(CopyNumberUpdate, StrandsHoldingManyCopiesMatchThePlainPassesBitForBit) {
    // Strong sites at every start: the pass goes on to the last copy number that fits, far
    // past the prior rows the scratch keeps, so those steps are replayed. Trials of the same
    // strands and prior follow each other (a replay goes on from the last), then another
    // prior or length comes (it starts over), on one scratch as in a run.
    std::mt19937 rng(23);
    ComputationScratch scratch;
    std::uniform_real_distribution<double> strength(1.5, 4.0);
    const int shapes[][2] = {{600, 3}, {600, 3}, {400, 2}, {500, 12}, {400, 2}};
    const double priors[] = {0.5, 0.1, 0.9};
    int pastKeptRows = 0;
    for (int index = 0; index < 15; ++index) {
        const int L = shapes[index % 5][0], W = shapes[index % 5][1];
        const double p = priors[index / 5];
        const double B = -1.38 * L;
        std::vector<double> plusWx(L, kNaN), minusWx(L, kNaN);
        for (int x = 0; x <= L - W; ++x) {
            plusWx[x] = std::exp(strength(rng));
            minusWx[x] = std::exp(strength(rng));
        }
        SCOPED_TRACE(testing::Message() << "trial " << index << " L " << L << " W " << W);
        const int copies = ExpectOpenEndedAsThePlainPasses(scratch, L, W, B, p, plusWx, minusWx);
        pastKeptRows += copies > ComputationScratch::kCachedPassSteps + 1;
    }
    EXPECT_GE(pastKeptRows, 10);
}

TEST(CopyNumberUpdate, DecisionsRightAtTheCutOffFollowTheExactPosterior) {
    // Constant weights c give R(n) = c^n. Near the c at which P(2) is exactly 0.001 the
    // quick estimate of P(2) cannot tell the sides apart; the exact posterior decides.
    const int L = 400;
    const int W = 10;
    const double B = -550.0;
    const double p = 0.5;
    // Bisection for the weight at which P(2) after step 2 equals 0.001, with the plain code.
    auto plainP2 = [&](double c) {
        std::vector<double> Wx(L, c);
        std::vector<double> plus(10, 0.0), minus(10, 0.0);
        PlainPasses plain{L, W, B, {}, {}};
        plain.prior.assign(10, 0.0);
        plain.prior[0] = 1 - p;
        plain.prior[1] = p;
        plain.logLikelihoods.assign(3, B);
        plain.logLikelihoods[1] = B + VELDARINE::ComputeNInstancesProbability(Wx, 1, L, W);
        plain.prior[2] = plain.prior[1] / 4;
        double sum = plain.prior[0] + plain.prior[1] + plain.prior[2];
        for (double& weight : plain.prior)
            weight /= sum;
        plain.logLikelihoods[2] = B + VELDARINE::ComputeNInstancesProbability(Wx, 2, L, W);
        plain.Posteriors(2, plus);
        return plus[2];
    };
    double low = 1e-4, high = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (plainP2(mid) < 0.001 ? low : high) = mid;
    }
    ComputationScratch scratch;
    int compared = 0;
    // A few ulps apart (the exact posterior decides) and farther out (the estimate does).
    for (int k = -40; k <= 40; ++k) {
        const double c = low * (1.0 + (k % 2 == 0 ? k * 1e-15 : k * 3e-11));
        const std::vector<double> Wx(L, c);
        ExpectOpenEndedAsThePlainPasses(scratch, L, W, B, p, Wx, Wx);
        ++compared;
    }
    EXPECT_EQ(compared, 81);
}

// The bounded update holds no entries past the last copy number whose sites fit (they
// are 0): the values are compared, with 0 read past the end of either vector. Where the
// update proved the remaining copy numbers negligible it leaves them 0; the full
// evaluation must then give them less than 2^-100 (every entry before is the same double,
// and so is every mean copy number formed from them).
void ExpectSameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    double actualMean = 0.0, expectedMean = 0.0;
    for (std::size_t k = 0; k < std::max(actual.size(), expected.size()); ++k) {
        const double a = k < actual.size() ? actual[k] : 0.0;
        const double e = k < expected.size() ? expected[k] : 0.0;
        actualMean += static_cast<double>(k) * a;
        expectedMean += static_cast<double>(k) * e;
        if (a == 0.0 && e > 0.0 && k >= 16) {
            ASSERT_LT(e, 0x1p-100) << "k " << k << ": left out, yet " << e;
            continue;
        }
        ASSERT_TRUE(SameDouble(a, e)) << "k " << k << ": " << a << " against " << e;
    }
    EXPECT_EQ(std::lround(actualMean), std::lround(expectedMean));
}

TEST(CopyNumberUpdate, BoundedMatchesThePlainPassesBitForBit) {
    std::mt19937 rng(22);
    ComputationScratch scratch;
    for (int index = 0; index < 1500; ++index) {
        const Trial t = RandomTrial(rng, index);
        // A third of the trials allow far more copies than carry weight (-M near L / W): the
        // pass may stop early there, and must still give the full evaluation's bits.
        const int M =
            index % 3 == 2 ? 16 + static_cast<int>(rng() % 200) : 1 + static_cast<int>(rng() % 12);
        SCOPED_TRACE(testing::Message() << "trial " << index << " L " << t.L << " W " << t.W
                                        << " M " << M << " p " << t.p);
        std::vector<double> expectedPlus(10, 5.0), expectedMinus(10, 5.0);
        PlainPasses plain{t.L, t.W, t.B, {}, {}};
        std::vector<double> plus = expectedPlus, minus = expectedMinus;
        plain.Bounded(M, t.p, t.plus ? &t.plusWx : nullptr, t.minus ? &t.minusWx : nullptr,
                      expectedPlus, expectedMinus);
        CopyNumberUpdate update(scratch, t.L, t.W, t.B);
        if (t.plus)
            update.AddStrand(t.plusWx.data(), plus);
        if (t.minus)
            update.AddStrand(t.minusWx.data(), minus);
        update.Bounded(M, t.p);
        ExpectSameValues(plus, expectedPlus);
        ExpectSameValues(minus, expectedMinus);
    }
}

TEST(CopyNumberUpdate, ScoreTablesGiveThePlainPassesTheirOwnWeights) {
    // Through a score table: the weights come from rescoring (their one-site sum is kept
    // from that pass), the masks block the sequence end and a few ranges.
    std::mt19937 rng(23);
    for (int trial = 0; trial < 300; ++trial) {
        const int W = 2 + static_cast<int>(rng() % 11);
        const int L = static_cast<int>(rng() % 300);
        std::string text;
        for (int i = 0; i < L; ++i)
            text += "ACGTN"[rng() % (trial % 4 == 0 ? 5 : 4)];
        const SequenceObject sequence(text);
        SequenceComputation table(&sequence);
        const std::array<double, 4> snf = {0.3, 0.2, 0.2, 0.3};
        const BackgroundModel model(0, std::vector<std::array<double, 4>>(4, snf),
                                    {0.3, 0.2, 0.2, 0.3}, snf);
        table.UpdateInstanceBackgroundScore(model, W, both_strands);
        table.UpdateSequenceBackgroundScore(model, both_strands);
        table.SetMotifLength(W);
        if (L > 0)
            table.UpdateMask(static_cast<int>(rng() % L), 3, 0, minus_strand);
        ValueRows rows(W);
        for (auto& row : rows) {
            for (double& cell : row)
                cell = 0.05 + std::uniform_real_distribution<double>(0.0, 1.0)(rng);
            row[rng() % 4] += trial % 3 == 0 ? 20.0 : 1.0;
        }
        table.UpdateInstanceWeights(PWM(W, rows), both_strands);
        const double p = trial % 2 == 0 ? 0.5 : 0.2;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " L " << L << " W " << W);

        PlainPasses plain{L, W, table.GetLogBackgroundScore(plus_strand), {}, {}};
        std::vector<double> expectedPlus(10, 0.0), expectedMinus(10, 0.0);
        plain.OpenEnded(p, &table.WxTable(plus_strand), &table.WxTable(minus_strand), expectedPlus,
                        expectedMinus);
        table.UpdateCopyProbability(p, both_strands);
        for (int k = 0; k < static_cast<int>(expectedPlus.size()) + 2; ++k) {
            ASSERT_TRUE(
                SameDouble(table.GetCopyProbabilityAt(k, plus_strand),
                           k < static_cast<int>(expectedPlus.size()) ? expectedPlus[k] : 0.0))
                << k;
        }
        for (int k = 0; k < static_cast<int>(expectedMinus.size()) + 2; ++k) {
            ASSERT_TRUE(
                SameDouble(table.GetCopyProbabilityAt(k, minus_strand),
                           k < static_cast<int>(expectedMinus.size()) ? expectedMinus[k] : 0.0))
                << k;
        }

        const int M = 1 + static_cast<int>(rng() % 6);
        plain.Bounded(M, p, &table.WxTable(plus_strand), &table.WxTable(minus_strand), expectedPlus,
                      expectedMinus);
        table.UpdateFixedSizeCopyProbability(M, p, both_strands);
        for (int k = 0; k <= M; ++k) {
            ASSERT_TRUE(SameDouble(table.GetCopyProbabilityAt(k, plus_strand), expectedPlus[k]));
            ASSERT_TRUE(SameDouble(table.GetCopyProbabilityAt(k, minus_strand), expectedMinus[k]));
        }
    }
}

} // namespace
