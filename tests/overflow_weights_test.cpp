// Site weights that overflow a double: a long motif against a background it does not fit.
// The weights of such a strand are held in a scaled form; draws, copy numbers and the
// log-likelihood must come out as they would in exact arithmetic, never as not-a-number,
// and no draw may land past the end of the sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "TestSupport.h"

namespace {

BackgroundModel OrderZero(const std::array<double, 4>& snf) {
    return BackgroundModel(0, std::vector<std::array<double, 4>>(4, snf), {snf.begin(), snf.end()},
                           snf);
}

// A motif that strongly prefers A everywhere.
PWM AllA(int W) {
    return PWM(W, ValueRows(W, {0.91, 0.04, 0.04, 0.01}));
}

struct Table {
    Table(const std::string& text, int W, const std::array<double, 4>& snf)
        : sequence(text), table(&sequence), model(OrderZero(snf)) {
        table.UpdateInstanceBackgroundScore(model, W, both_strands);
        table.UpdateSequenceBackgroundScore(model, both_strands);
        table.SetMotifLength(W);
    }
    SequenceObject sequence;
    SequenceComputation table;
    BackgroundModel model;
};

const std::array<double, 4> kGcRich = {0.02, 0.48, 0.48, 0.02};

TEST(OverflowingWeights, SiteWeightsBeyondADoubleAreHeldScaled) {
    // 450 A's against a model giving A 0.02: every weight is about exp(1700).
    const int W = 450;
    Table t(std::string(600, 'A'), W, kGcRich);
    t.table.UpdateInstanceWeights(AllA(W), both_strands);
    const double logRatio = W * (std::log(0.91) - std::log(0.02));
    for (strand_modes strand : {plus_strand, minus_strand}) {
        SCOPED_TRACE(strand);
        const double c = t.table.LogWeightScale(strand);
        if (strand == plus_strand) {
            EXPECT_NEAR(c, logRatio, 1e-9 * logRatio);
            // Every open start holds the largest ratio: a weight of 1 in the scaled form.
            for (int i = 0; i <= 600 - W; ++i)
                EXPECT_NEAR(t.table.GetHeldWxAt(i, strand), 1.0, 1e-12) << i;
            EXPECT_EQ(t.table.GetWxAt(0, strand), std::numeric_limits<double>::infinity());
        } else {
            // The minus strand is all T: its weights are tiny and held as they are.
            EXPECT_EQ(c, 0.0);
        }
        for (int i = 600 - W + 1; i < 600; ++i)
            EXPECT_EQ(t.table.GetHeldWxAt(i, strand), 0.0) << i;
    }

    // One site fits per strand: its copy-number posterior is 1 on the plus strand.
    t.table.UpdateCopyProbability(0.5, both_strands);
    EXPECT_NEAR(t.table.GetCopyProbabilityAt(1, plus_strand), 1.0, 1e-12);
    EXPECT_EQ(t.table.GetEstimatedNumberInstances(plus_strand), 1);
    EXPECT_EQ(t.table.GetEstimatedNumberInstances(minus_strand), 0);

    // Every draw lands on an open start, and the log-likelihood is the plain value
    // ln(P(0) + P(1) * Wx) worked out in logarithms.
    RandomNumber::InitRandomNumber(5);
    std::vector<int> starts;
    for (int k = 0; k < 200; ++k) {
        t.table.SampleInstanceStart(starts, 1, plus_strand);
        ASSERT_GE(starts[0], 0);
        ASSERT_LE(starts[0], 600 - W);
    }
    const double ll = t.table.LogLikelihoodScore({starts[0]}, plus_strand);
    EXPECT_TRUE(std::isfinite(ll));
    EXPECT_NEAR(ll, std::log(t.table.GetCopyProbabilityAt(1, plus_strand)) + logRatio,
                1e-9 * logRatio);
}

TEST(OverflowingWeights, SummedPlacementsBeyondADoubleScaleTheStrandDown) {
    // 120 A's per site: each weight about exp(460), finite, but two sites already weigh
    // exp(920). Five sites fill the 600 positions; with every weight equal the mean weight of
    // k sites is w^k, so the posteriors are those of prior(k) * w^k.
    const int W = 120;
    Table t(std::string(600, 'A'), W, kGcRich);
    t.table.UpdateInstanceWeights(AllA(W), plus_strand);
    const double w = t.table.GetWxAt(0, plus_strand);
    ASSERT_TRUE(std::isfinite(w));
    ASSERT_GT(w, 1e150);
    for (int M : {0, 3}) {
        SCOPED_TRACE(M);
        if (M == 0)
            t.table.UpdateCopyProbability(0.5, plus_strand);
        else
            t.table.UpdateFixedSizeCopyProbability(M, 0.5, plus_strand);
        const int top = M == 0 ? 5 : M;
        // ln(prior(k) w^k) with prior 0.5, 0.5, 0.125, ...; normalised in logarithms.
        std::vector<double> logTerms;
        double prior = 0.5;
        for (int k = 0; k <= top; ++k) {
            if (k >= 2)
                prior /= 4;
            logTerms.push_back(std::log(prior) + k * std::log(w));
        }
        const double largest = logTerms.back();
        double sum = 0.0;
        for (double term : logTerms)
            sum += std::exp(term - largest);
        double total = 0.0;
        for (int k = 0; k <= top; ++k) {
            const double expected = std::exp(logTerms[k] - largest - std::log(sum));
            const double p = t.table.GetCopyProbabilityAt(k, plus_strand);
            EXPECT_TRUE(std::isfinite(p)) << k;
            EXPECT_NEAR(p, expected, 1e-9) << k;
            total += p;
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
        EXPECT_EQ(t.table.GetEstimatedNumberInstances(plus_strand), top);
        EXPECT_GT(t.table.LogWeightScale(plus_strand), 0.0);
        EXPECT_NEAR(t.table.GetWxAt(0, plus_strand), w, 1e-12 * w);
    }
}

TEST(OverflowingWeights, WeightsThatAreNotNumbersDrawNoSite) {
    // A background that is not a number anywhere: no start can win a draw, and none is
    // placed, rather than one past the end of the sequence.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Table t("ACGTACGTACGTACGTACGT", 4, {nan, nan, nan, nan});
    t.table.UpdateInstanceWeights(AllA(4), both_strands);
    std::vector<int> starts;
    testsupport::CaptureStream quiet(std::cerr);
    for (int n : {1, 3}) {
        t.table.SampleInstanceStart(starts, n, plus_strand);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(starts[k], -1);
    }
}

} // namespace
