/*
 * Checks the per-strand score tables, masks, copy-number distributions and site choosers of a
 * sequence against values found another way: literal tables, sums of logarithms, or an enumeration
 * of placements. The usual path sets the motif width, fills the background and motif scores, turns
 * them into the weights Wx with UpdateInstanceExpWx, and then derives copy numbers or draws starts
 * from those weights. Several tests shorten that path by leaving the score tables at 0, so that
 * the mask itself becomes the weights. Input data comes from local engines with fixed seeds, while
 * the choosers draw from the global RandomNumber state, which is set explicitly where exact draws
 * matter. Warnings are part of the expected behaviour and are compared as text captured from
 * std::cerr.
 */
#include "SequenceComputation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "Distribution.h"
#include "MaskVector.h"
#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceObject.h"
#include "TestSupport.h"

namespace {

// The expected log-likelihood when the total under the logarithm is 0.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds its own engine on each call, so the text depends on the arguments alone and not on the
// order in which tests run. The standard fixes the output of mt19937 but not that of
// uniform_int_distribution, so the letters may differ between standard libraries; an expectation
// should not assume particular ones.
std::string RandomDna(int length, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> letter(0, 3);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += "ACGT"[letter(engine)];
    return text;
}

// Order-0 model whose whole-strand and window scores both use these frequencies (an
// order-0 model has 4 rows; window scores read the first).
BackgroundModel OrderZeroModel(const std::array<double, 4>& snf) {
    // The same frequencies go in as transition rows, as the third argument and as the last one, so
    // window scores and whole-strand scores can be predicted from a single set of four numbers.
    return BackgroundModel(0, std::vector<std::array<double, 4>>(4, snf),
                           {snf[0], snf[1], snf[2], snf[3]}, snf);
}

// Order-1 model with uneven, seed-dependent transition rows.
BackgroundModel RandomOrderOneModel(unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(0.05, 1.0);
    std::vector<std::array<double, 4>> rows(4);
    // Each row is divided by its own sum and so becomes a probability distribution. The cells are
    // drawn from 0.05 upwards, which keeps them above 0 and their logarithms finite.
    for (auto& row : rows) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = value(engine);
        for (double& cell : row)
            cell /= sum;
    }
    return BackgroundModel(1, rows, {0.25, 0.25, 0.25, 0.25}, {0.3, 0.2, 0.2, 0.3});
}

// Cells are at least 0.05 when they reach PWM, and the rows are handed over without being scaled
// to sum to 1. Tests that need the stored values read them back from the matrix or from the
// table's scores.
PWM RandomMatrix(int W, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(0.05, 1.0);
    ValueRows rows(W);
    for (auto& row : rows)
        for (double& cell : row)
            cell = value(engine);
    return PWM(W, rows);
}

// The mask of a strand, widened for comparison with literal tables.
std::vector<int> MaskValues(SequenceComputation& table, strand_modes strand) {
    // Returns a copy, so a snapshot taken before an operation can be compared with the mask
    // afterwards.
    const std::vector<std::uint8_t>& mask = table.GetMask(strand)->GetMask();
    return std::vector<int>(mask.begin(), mask.end());
}

// Site weights laid out directly: while the motif and background tables of a new object
// are still all 0, UpdateInstanceExpWx makes every Wx equal to the mask value there.
void SetWeights(SequenceComputation& table, strand_modes strand, const std::vector<int>& weights) {
    // The mask is written in place, and assign replaces all of it, including trailing starts that
    // SetMotifLength had blocked. Call this after SetMotifLength, and give weights from 0 to 255,
    // since they are stored as std::uint8_t.
    std::vector<std::uint8_t>& mask = table.GetMask(strand)->GetMask();
    // A failed ASSERT leaves this helper but not the calling test, which would then go on with the
    // old weights.
    ASSERT_EQ(mask.size(), weights.size());
    mask.assign(weights.begin(), weights.end());
    table.UpdateInstanceExpWx(strand);
}

// Positions not listed get weight 0. The listed ones must lie in 0..L-1, because they index the
// vector unchecked, and a repeated position keeps its last weight.
std::vector<int> WeightsAt(int L, const std::vector<std::pair<int, int>>& entries) {
    std::vector<int> weights(L, 0);
    for (auto [position, weight] : entries)
        weights[position] = weight;
    return weights;
}

std::vector<double> CopyProbabilities(const SequenceComputation& table, strand_modes strand,
                                      int count) {
    // The count may exceed the number of stored entries: the getter answers 0 past the end, so
    // distributions of different lengths can be compared at one fixed length.
    std::vector<double> result;
    for (int k = 0; k < count; ++k)
        result.push_back(table.GetCopyProbabilityAt(k, strand));
    return result;
}

// R(k) by walking every placement of k non-overlapping windows: the mean of the products
// of their weights.
double BruteForceMeanWeight(const std::vector<double>& Wx, int k, int L, int W) {
    // The number of placements grows quickly with k, so this suits short strands. For L = 10, W =
    // 3 and k = 2 the first start runs over 0..4 and leaves 5, 4, 3, 2 and 1 choices for the
    // second, 15 placements in all.
    double sum = 0.0;
    long count = 0;
    // Held in a std::function because the lambda calls itself by name. The argument first is the
    // lowest start still allowed, left the number of windows still to place, and product the
    // weights multiplied so far.
    std::function<void(int, int, double)> place = [&](int first, int left, double product) {
        if (left == 0) {
            sum += product;
            ++count;
            return;
        }
        // The next window may start no earlier than x + W, so windows can touch but not overlap,
        // and each set of starts is visited once, in ascending order. A window of weight 0 is
        // still placed, so it counts in the mean with product 0.
        for (int x = first; x <= L - W; ++x)
            place(x + W, left - 1, product * Wx[x]);
    };
    place(0, k, 1.0);
    // Needs k * W <= L. With no placement at all this would be 0.0 / 0, which is not a number; the
    // callers choose k within that limit.
    return sum / count;
}

// Posterior over copy numbers 0..n with the prior 1-p, p, p/4, p/16, ...
std::vector<double> BruteForcePosterior(const std::vector<double>& Wx, int n, int L, int W,
                                        double p) {
    // The prior for k copies is used before it is divided by 4, so one copy gets p itself. With p
    // = 0.3 and n = 2 the priors are 0.7, 0.3 and 0.075.
    std::vector<double> weight(n + 1);
    double prior = p;
    weight[0] = 1.0 - p;
    double sum = weight[0];
    for (int k = 1; k <= n; ++k) {
        weight[k] = prior * BruteForceMeanWeight(Wx, k, L, W);
        sum += weight[k];
        prior /= 4.0;
    }
    // Those priors do not add up to 1, and their sum depends on n, so the division by the sum is
    // what makes the result a distribution over 0..n. Raising n therefore changes the earlier
    // entries too.
    for (double& w : weight)
        w /= sum;
    return weight;
}

// The tolerance is absolute for expected values up to 1 and relative above that. Sizes are
// compared first because the loop indexes both vectors by the length of the first.
void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-12 * std::max(1.0, std::fabs(expected[k])))
            << "entry " << k;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Score tables and masks

TEST(SequenceComputationTables, NewObjectHoldsZeroTablesOpenMasksAndTenCopyEntries) {
    // Later tests rely on this starting state, above all on the zero score tables and the open
    // masks.
    SequenceObject sequence(RandomDna(20, 1));
    SequenceComputation table(&sequence);
    EXPECT_EQ(table.Sequence(), &sequence);
    EXPECT_EQ(table.SequenceLength(), 20);
    EXPECT_EQ(table.MotifWidth(), 0);
    for (strand_modes strand : {plus_strand, minus_strand}) {
        ASSERT_NE(table.GetMask(strand), nullptr);
        EXPECT_EQ(MaskValues(table, strand), std::vector<int>(20, 1));
        // No weights are kept before the first scoring: every one reads 0.
        EXPECT_TRUE(table.WxTable(strand).empty());
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(table.GetWxAt(i, strand), 0.0);
        EXPECT_EQ(table.GetLogBackgroundScore(strand), 0.0);
        EXPECT_EQ(table.GetCopyProbabilityAt(9, strand), 0.0);
        EXPECT_EQ(table.GetCopyProbabilityAt(10, strand), 0.0);
    }
    // Two separate masks, so blocking a range on one strand leaves the other strand open.
    EXPECT_NE(table.GetMask(plus_strand), table.GetMask(minus_strand));
}

TEST(SequenceComputationTables, MotifScoresGoToTheChosenStrandAndSetTheWidth) {
    // Dyadic probabilities, so the expected sums of logarithms are exact.
    const PWM matrix(2, ValueRows{{0.5, 0.125, 0.125, 0.25}, {0.25, 0.5, 0.125, 0.125}});
    // Five letters and width 2 leave the starts 0..3. Start 4 has no complete window, which is why
    // the last entry of both expected tables is 0.
    SequenceObject sequence("ACGTA"); // minus strand: TACGT
    // Codes are 0 to 3 for A, C, G and T. Start 0 of the plus strand reads AC, giving the
    // logarithm of 0.5 twice.
    auto logValue = [&](int position, int code) {
        return std::log(matrix.GetValueAt(position, code));
    };
    const std::vector<double> plus = {
        logValue(0, 0) + logValue(1, 1), logValue(0, 1) + logValue(1, 2),
        logValue(0, 2) + logValue(1, 3), logValue(0, 3) + logValue(1, 0), 0.0};
    const std::vector<double> minus = {
        logValue(0, 3) + logValue(1, 0), logValue(0, 0) + logValue(1, 1),
        logValue(0, 1) + logValue(1, 2), logValue(0, 2) + logValue(1, 3), 0.0};

    struct Case {
        strand_modes strand;
        bool plusFilled;
        bool minusFilled;
    };
    for (const Case& c : {Case{plus_strand, true, false}, Case{minus_strand, false, true},
                          Case{both_strands, true, true}}) {
        SCOPED_TRACE(c.strand);
        // A new table per case, so the strand that is not scored still shows its initial zeros
        // instead of the scores of the previous case.
        SequenceComputation table(&sequence);
        table.UpdateInstanceMotifScore(matrix, c.strand);
        EXPECT_EQ(table.MotifWidth(), 2);
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(table.GetMotifScoreAt(i, plus_strand), c.plusFilled ? plus[i] : 0.0);
            EXPECT_DOUBLE_EQ(table.GetMotifScoreAt(i, minus_strand),
                             c.minusFilled ? minus[i] : 0.0);
        }
        // Rescoring never touches the masks: the trailing start stays open.
        EXPECT_EQ(table.GetMask(plus_strand)->GetValueAt(4), 1);
        EXPECT_EQ(table.GetMask(minus_strand)->GetValueAt(4), 1);
    }
}

TEST(SequenceComputationTables, BackgroundScoresAreKeptPerStrand) {
    // Frequencies chosen so that a strand and its reverse complement score differently.
    const BackgroundModel model = OrderZeroModel({0.5, 0.125, 0.25, 0.125});
    // The plus strand has four A at 0.5 and one C at 0.125; the minus strand has one G at 0.25 and
    // four T at 0.125. A score stored under the wrong strand would therefore show.
    SequenceObject sequence("AAAAC"); // minus strand: GTTTT
    SequenceComputation table(&sequence);
    table.UpdateSequenceBackgroundScore(model, plus_strand);
    EXPECT_DOUBLE_EQ(table.GetLogBackgroundScore(plus_strand), 4 * std::log(0.5) + std::log(0.125));
    EXPECT_EQ(table.GetLogBackgroundScore(minus_strand), 0.0);
    table.UpdateSequenceBackgroundScore(model, both_strands);
    EXPECT_DOUBLE_EQ(table.GetLogBackgroundScore(minus_strand),
                     std::log(0.25) + 4 * std::log(0.125));
    // both_strands is a valid target for an update but names no single score to read, so the
    // getter answers 0 even though both strands are filled.
    EXPECT_EQ(table.GetLogBackgroundScore(both_strands), 0.0);

    // Width 2 on GTTTT: start 0 covers GT, and start 3, the last that fits, covers TT. The plus
    // table has not been filled and must still read 0.
    table.UpdateInstanceBackgroundScore(model, 2, minus_strand);
    EXPECT_EQ(table.GetBackgroundScoreAt(0, plus_strand), 0.0);
    EXPECT_DOUBLE_EQ(table.GetBackgroundScoreAt(0, minus_strand), std::log(0.25) + std::log(0.125));
    EXPECT_DOUBLE_EQ(table.GetBackgroundScoreAt(3, minus_strand), 2 * std::log(0.125));
}

TEST(SequenceComputationTables, WxIsMaskTimesLikelihoodRatioOnEveryStart) {
    const int L = 30;
    const int W = 6;
    SequenceObject sequence(RandomDna(L, 7));
    const BackgroundModel model = RandomOrderOneModel(3);
    const PWM matrix = RandomMatrix(W, 5);
    SequenceComputation table(&sequence);
    table.UpdateInstanceBackgroundScore(model, W, both_strands);
    // The width has to be set before the motif is scored. Scoring records the width as well, and
    // SetMotifLength does nothing when the width is unchanged, so in the reverse order the
    // trailing starts 25..29 would stay open.
    table.SetMotifLength(W);
    // Closes the starts 10, 11 and 12 on the plus strand alone; start 11 is compared on both
    // strands below.
    table.UpdateMask(10, 3, 0, plus_strand);
    table.UpdateInstanceMotifScore(matrix, both_strands);
    table.UpdateInstanceExpWx(both_strands);

    for (strand_modes strand : {plus_strand, minus_strand}) {
        for (int i = 0; i < L; ++i) {
            SCOPED_TRACE(i);
            const int open = table.GetMask(strand)->GetValueAt(i);
            const double ratio =
                std::exp(table.GetMotifScoreAt(i, strand) - table.GetBackgroundScoreAt(i, strand));
            // Exact equality is intended: the stored weight must be the same double as the
            // exponential of the score difference, or 0 where the mask is closed.
            EXPECT_EQ(table.GetWxAt(i, strand), open * ratio);
            EXPECT_EQ(table.GetWxAt(i, strand) > 0.0, open == 1);
        }
    }
    EXPECT_EQ(table.GetWxAt(11, plus_strand), 0.0);
    EXPECT_GT(table.GetWxAt(11, minus_strand), 0.0);

    // Wx follows the mask only when it is recomputed, and only on the strand asked for.
    table.UpdateMask(0, 1, 0, both_strands); // no strand: nothing changes
    table.UpdateMask(0, 1, 0, minus_strand);
    // The mask at start 0 is already closed here, but the weight is still the one computed
    // earlier.
    const double before = table.GetWxAt(0, minus_strand);
    EXPECT_GT(before, 0.0);
    table.UpdateInstanceExpWx(plus_strand);
    // Recomputing the plus strand must not refresh the minus strand, whose weight is now out of
    // step with its mask.
    EXPECT_EQ(table.GetWxAt(0, minus_strand), before);
    table.UpdateInstanceExpWx(minus_strand);
    EXPECT_EQ(table.GetWxAt(0, minus_strand), 0.0);
    EXPECT_EQ(table.GetMask(plus_strand)->GetValueAt(0), 1);
}

TEST(SequenceComputationTables, GettersAnswerZeroOrNullOutsideTheTables) {
    const int L = 20;
    SequenceObject sequence(RandomDna(L, 11));
    // SetMotifLength is not called in this test, so the masks stay open up to the last position
    // and Wx can be non-zero at L - 1.
    SequenceComputation table(&sequence);
    table.UpdateInstanceBackgroundScore(OrderZeroModel({0.4, 0.1, 0.2, 0.3}), 4, both_strands);
    table.UpdateSequenceBackgroundScore(OrderZeroModel({0.4, 0.1, 0.2, 0.3}), both_strands);
    table.UpdateInstanceMotifScore(RandomMatrix(4, 2), both_strands);
    table.UpdateInstanceExpWx(both_strands);
    table.FixCopyProbability({0.25, 0.75}, plus_strand);
    // Every table holds non-zero values at its first and last entries, so a 0 below can
    // only come from the index or strand check.
    for (strand_modes strand : {plus_strand, minus_strand}) {
        for (int i : {0, L - 1}) {
            ASSERT_NE(table.GetWxAt(i, strand), 0.0);
            ASSERT_NE(table.GetBackgroundScoreAt(i, strand), 0.0);
        }
        // Motif scores are checked at start 0 alone, because starts without room for a whole
        // window keep the score 0.
        ASSERT_NE(table.GetMotifScoreAt(0, strand), 0.0);
    }

    // A value cast to the enum that is expected to match no strand, so the getters must fall
    // through to their default answer.
    const strand_modes noStrand = static_cast<strand_modes>(2);
    struct Case {
        int i;
        strand_modes strand;
    };
    for (const Case& c : {Case{-1, plus_strand}, Case{L, plus_strand}, Case{L, minus_strand},
                          Case{0, both_strands}, Case{0, noStrand}}) {
        SCOPED_TRACE(testing::Message() << "i " << c.i << " strand " << c.strand);
        EXPECT_EQ(table.GetWxAt(c.i, c.strand), 0.0);
        EXPECT_EQ(table.GetMotifScoreAt(c.i, c.strand), 0.0);
        EXPECT_EQ(table.GetBackgroundScoreAt(c.i, c.strand), 0.0);
    }
    EXPECT_EQ(table.GetLogBackgroundScore(both_strands), 0.0);
    EXPECT_EQ(table.GetMask(both_strands), nullptr);
    EXPECT_EQ(table.GetMask(noStrand), nullptr);
    // The plus distribution was fixed to two entries, so index 1 is the last valid one and index 2
    // below is the first past the end.
    EXPECT_EQ(table.GetCopyProbabilityAt(1, plus_strand), 0.75);
    EXPECT_EQ(table.GetCopyProbabilityAt(1, both_strands), 0.0);
    EXPECT_EQ(table.GetCopyProbabilityAt(-1, plus_strand), 0.0);
    EXPECT_EQ(table.GetCopyProbabilityAt(2, plus_strand), 0.0);
}

TEST(SequenceComputationTables, SetMotifLengthBlocksTheTrailingStartsOnlyWhenTheWidthChanges) {
    const int L = 20;
    SequenceObject sequence(RandomDna(L, 13));
    SequenceComputation table(&sequence);

    // Lists the closed starts of a strand, so a failure prints positions instead of a row of zeros
    // and ones.
    auto blocked = [&](strand_modes strand) {
        std::vector<int> positions;
        for (int i = 0; i < L; ++i)
            if (table.GetMask(strand)->GetValueAt(i) == 0)
                positions.push_back(i);
        return positions;
    };
    struct Step {
        int W;
        std::vector<int> blockedAfter;
    };
    // The steps run on one table, so blocked starts accumulate. The first start without a complete
    // window is L - W + 1: 13 for width 8 and 11 for width 10. Width 6 would block from 15, which
    // is already closed.
    const std::vector<Step> steps = {
        {8, {13, 14, 15, 16, 17, 18, 19}},
        {8, {13, 14, 15, 16, 17, 18, 19}},
        {6, {13, 14, 15, 16, 17, 18, 19}}, // nothing is unblocked
        {10, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Step& step : steps) {
        table.SetMotifLength(step.W);
        EXPECT_EQ(table.MotifWidth(), step.W);
        EXPECT_EQ(blocked(plus_strand), step.blockedAfter) << "W " << step.W;
        EXPECT_EQ(blocked(minus_strand), step.blockedAfter) << "W " << step.W;
    }

    // A width of 1 blocks nothing; a width already set by rescoring is not applied again.
    SequenceComputation fresh(&sequence);
    fresh.SetMotifLength(1);
    // Rescoring sets the width to 5 without touching the masks. The following SetMotifLength(5)
    // sees no change of width, so the starts 16..19 stay open.
    fresh.UpdateInstanceMotifScore(RandomMatrix(5, 1), plus_strand);
    fresh.SetMotifLength(5);
    EXPECT_EQ(MaskValues(fresh, plus_strand), std::vector<int>(L, 1));
    EXPECT_EQ(MaskValues(fresh, minus_strand), std::vector<int>(L, 1));
}

TEST(SequenceComputationTables, SetMaskTakesOverOnlyANonNullMaskForOneStrand) {
    SequenceObject sequence(RandomDna(10, 17));
    SequenceComputation table(&sequence);
    // Addresses are kept to tell whether a mask was replaced; equal contents would not show that.
    const MaskVector* originalPlus = table.GetMask(plus_strand);
    const MaskVector* originalMinus = table.GetMask(minus_strand);

    // Neither call may take effect: the first brings no mask, the second names no single strand.
    table.SetMask(nullptr, plus_strand);
    table.SetMask(std::make_unique<MaskVector>(10), both_strands);
    EXPECT_EQ(table.GetMask(plus_strand), originalPlus);
    EXPECT_EQ(table.GetMask(minus_strand), originalMinus);

    auto replacement = std::make_unique<MaskVector>(10);
    // Closes the starts 0..4, so 4 and 5 are the two sides of the boundary tested below.
    replacement->UpdateMask(0, 5, 0);
    // The address is taken before the move, since the unique_ptr is empty afterwards and the table
    // owns the mask.
    const MaskVector* raw = replacement.get();
    table.SetMask(std::move(replacement), minus_strand);
    EXPECT_EQ(table.GetMask(minus_strand), raw);
    EXPECT_EQ(table.GetMask(plus_strand), originalPlus);
    table.UpdateInstanceExpWx(minus_strand);
    EXPECT_EQ(table.GetWxAt(4, minus_strand), 0.0);
    // Both score tables are still 0, so an open start has weight exp(0) = 1.
    EXPECT_EQ(table.GetWxAt(5, minus_strand), 1.0);
}

// ---------------------------------------------------------------------------------------
// Copy-number model

TEST(SequenceComputationCopyNumber, EqualWeightsGiveTheWorkedPosteriorWhateverTheBackground) {
    // L = 10, W = 3, Wx 1 on every start 0..7: copy numbers 1..3 fit and every R(k) is 1,
    // so with p = 0.5 the posterior is proportional to 1/2, 1/2, 1/8, 1/32.
    const std::vector<double> expected = {16.0 / 37, 16.0 / 37, 4.0 / 37, 1.0 / 37, 0,
                                          0,         0,         0,        0,        0};
    struct Case {
        const char* name;
        std::array<double, 4> snf; // all zero: no background score at all
    };
    for (const Case& c :
         {Case{"no background", {0, 0, 0, 0}}, Case{"uniform background", {0.25, 0.25, 0.25, 0.25}},
          Case{"uneven background", {0.7, 0.1, 0.1, 0.1}}}) {
        SCOPED_TRACE(c.name);
        SequenceObject sequence("ACGTTGCAAC");
        SequenceComputation table(&sequence);
        // The all-zero frequencies are a marker for leaving out the background call. In the other
        // cases the whole-strand score changes but the window scores stay 0, so the weights are
        // the same in all three.
        if (c.snf[0] > 0)
            table.UpdateSequenceBackgroundScore(OrderZeroModel(c.snf), both_strands);
        table.SetMotifLength(3);
        table.UpdateInstanceExpWx(both_strands);
        ASSERT_EQ(table.GetWxAt(7, plus_strand), 1.0);
        ASSERT_EQ(table.GetWxAt(8, plus_strand), 0.0);

        table.UpdateCopyProbability(0.5, both_strands);
        ExpectClose(CopyProbabilities(table, plus_strand, 10), expected);
        ExpectClose(CopyProbabilities(table, minus_strand, 10), expected);
        // The mean copy number is (16 + 2 * 4 + 3 * 1) / 37 = 27/37, about 0.73, which rounds to
        // 1.
        EXPECT_EQ(table.GetEstimatedNumberInstances(plus_strand), 1);
        EXPECT_EQ(table.GetEstimatedNumberInstances(minus_strand), 1);
    }
}

TEST(SequenceComputationCopyNumber, OpenEndedUpdateMatchesEveryPlacementEnumerated) {
    // Real likelihood ratios from a random motif against an order-1 background, with a few
    // starts masked: the masked placements still count in each mean.
    const int L = 13;
    const int W = 3;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        SequenceObject sequence(RandomDna(L, seed));
        SequenceComputation table(&sequence);
        const BackgroundModel model = RandomOrderOneModel(seed + 100);
        table.UpdateInstanceBackgroundScore(model, W, both_strands);
        table.UpdateSequenceBackgroundScore(model, both_strands);
        table.SetMotifLength(W);
        // The seed also chooses where two neighbouring starts are closed on the minus strand, so
        // the masked pair moves from 1 and 2 to 6 and 7 over the six rounds.
        table.UpdateMask(static_cast<int>(seed), 2, 0, minus_strand);
        table.UpdateInstanceMotifScore(RandomMatrix(W, seed + 200), both_strands);
        table.UpdateInstanceExpWx(both_strands);
        const double p = 0.2 + 0.1 * seed;
        table.UpdateCopyProbability(p, both_strands);

        for (strand_modes strand : {plus_strand, minus_strand}) {
            // The pass stops after the first copy number whose posterior is below 0.001,
            // or when the next one no longer fits.
            std::vector<double> expected;
            // The posterior is rebuilt for each n because adding a copy number changes the
            // normalising sum. The cut-off looks at the newest entry, which stays in the result
            // even when it is the one below 0.001. With L = 13 and W = 3 at most four copies fit.
            for (int n = 1; n * W <= L; ++n) {
                expected = BruteForcePosterior(table.WxTable(strand), n, L, W, p);
                if (expected[n] < 0.001)
                    break;
            }
            expected.resize(10, 0.0);
            ExpectClose(CopyProbabilities(table, strand, 10), expected);
        }
    }
}

TEST(SequenceComputationCopyNumber, OpenEndedUpdateStopsAtTheFirstNegligibleCopyNumber) {
    // Equal weights on a long strand: P(k) for k >= 1 falls by 4 per copy, so the pass
    // evaluates up to k = 6, whose posterior is the first below 0.001, and no further.
    SequenceObject sequence(RandomDna(60, 19));
    SequenceComputation table(&sequence);
    table.SetMotifLength(3);
    table.UpdateInstanceExpWx(both_strands);
    table.UpdateCopyProbability(0.5, plus_strand);

    // The terms for k = 1..6 are 0.5 * (1 + 1/4 + ... + 1/1024), a geometric series with the sum
    // (2/3) * (1 - 1/4096). The total is about 1.1665, so P(5) is about 0.0017, above the cut-off,
    // and P(6) about 0.0004, below it.
    const double sum = 0.5 + (2.0 / 3.0) * (1.0 - 1.0 / 4096.0);
    std::vector<double> expected = {0.5 / sum};
    for (int k = 1; k <= 6; ++k)
        expected.push_back(0.5 / std::pow(4.0, k - 1) / sum);
    expected.resize(10, 0.0);
    ExpectClose(CopyProbabilities(table, plus_strand, 10), expected);
    EXPECT_LT(table.GetCopyProbabilityAt(6, plus_strand), 0.001);
    // The strand not asked for is cleared, not left as it was.
    EXPECT_EQ(CopyProbabilities(table, minus_strand, 10), std::vector<double>(10, 0.0));
    EXPECT_EQ(table.GetEstimatedNumberInstances(minus_strand), 0);
}

TEST(SequenceComputationCopyNumber, StrongMotifGrowsTheDistributionUntilNoFurtherSiteFits) {
    // Weight 50 on every start: each further copy is more likely than the last, so copy
    // numbers are added until 13 sites of width 3 fill the 40 positions.
    const int L = 40;
    // Since 13 * 3 = 39 fits in 40 positions and 14 * 3 = 42 does not, length ends the pass here
    // and not the cut-off.
    SequenceObject sequence(RandomDna(L, 23));
    SequenceComputation table(&sequence);
    table.SetMotifLength(3);
    // Each further copy multiplies the mean product by 50 and the prior by 1/4, so it is 12.5
    // times as likely as the one before.
    SetWeights(table, plus_strand, std::vector<int>(L, 50));
    table.UpdateCopyProbability(0.5, plus_strand);

    double total = 0.0;
    // Reads beyond the ten initial entries. Had the distribution not grown, the getter would
    // answer 0 there and the total would fall short of 1.
    for (int k = 0; k <= 13; ++k)
        total += table.GetCopyProbabilityAt(k, plus_strand);
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_GT(table.GetCopyProbabilityAt(13, plus_strand), 0.001);
    EXPECT_EQ(table.GetCopyProbabilityAt(14, plus_strand), 0.0);
    EXPECT_GE(table.GetEstimatedNumberInstances(plus_strand), 10);
}

TEST(SequenceComputationCopyNumber, ImpossibleCopyNumbersLeaveOnlyNoSite) {
    struct Case {
        const char* name;
        int L;
        std::vector<int> weights; // empty: Wx 1 everywhere
        std::array<double, 4> snf;
    };
    const std::vector<Case> cases = {
        {"every start masked", 12, std::vector<int>(12, 0), {0.25, 0.25, 0.25, 0.25}},
        // A plus strand with probability 0 under the background makes every copy number
        // from 1 on impossible, on both strands.
        {"background gives the sequence probability 0", 12, {}, {0.5, 0.5, 0.0, 0.0}},
        {"strand shorter than the motif", 2, {}, {0.25, 0.25, 0.25, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All G, so the minus strand is all C. Under the frequencies 0.5, 0.5, 0, 0 the plus
        // strand has probability 0 while the minus strand does not, and the expected result is
        // still the same for both.
        SequenceObject sequence(std::string(c.L, 'G'));
        SequenceComputation table(&sequence);
        table.UpdateSequenceBackgroundScore(OrderZeroModel(c.snf), both_strands);
        table.SetMotifLength(3);
        if (c.weights.empty())
            table.UpdateInstanceExpWx(both_strands);
        else {
            SetWeights(table, plus_strand, c.weights);
            SetWeights(table, minus_strand, c.weights);
        }

        std::vector<double> expected(10, 0.0);
        // The comparison is exact: when no copy number from 1 on contributes, the entry for no
        // site is divided by itself and gives exactly 1, whatever p is.
        expected[0] = 1.0;
        table.UpdateCopyProbability(0.5, both_strands);
        EXPECT_EQ(CopyProbabilities(table, plus_strand, 10), expected);
        EXPECT_EQ(CopyProbabilities(table, minus_strand, 10), expected);
        EXPECT_EQ(table.GetEstimatedNumberInstances(plus_strand), 0);

        // The bounded update must give the same answer in each case, including the strand of
        // length 2, where not even one site of the three allowed fits.
        table.UpdateFixedSizeCopyProbability(3, 0.5, both_strands);
        EXPECT_EQ(CopyProbabilities(table, plus_strand, 10), expected);
        EXPECT_EQ(CopyProbabilities(table, minus_strand, 10), expected);
    }
}

TEST(SequenceComputationCopyNumber, BoundedUpdateEvaluatesExactlyUpToM) {
    // Five sites of width 3 would fit in 16 positions; M = 2 evaluates 0..2 only, with no
    // cut-off on small posteriors.
    const int L = 16;
    const int W = 3;
    SequenceObject sequence(RandomDna(L, 29));
    SequenceComputation table(&sequence);
    const BackgroundModel model = RandomOrderOneModel(31);
    table.UpdateInstanceBackgroundScore(model, W, both_strands);
    table.UpdateSequenceBackgroundScore(model, both_strands);
    table.SetMotifLength(W);
    table.UpdateInstanceMotifScore(RandomMatrix(W, 37), both_strands);
    table.UpdateInstanceExpWx(both_strands);

    table.UpdateCopyProbability(0.5, both_strands);
    // A snapshot of a real distribution, so that a cleared or rewritten minus strand would be
    // noticed after the plus-only update.
    const std::vector<double> minusBefore = CopyProbabilities(table, minus_strand, 10);

    table.UpdateFixedSizeCopyProbability(2, 0.3, plus_strand);
    std::vector<double> expected = BruteForcePosterior(table.WxTable(plus_strand), 2, L, W, 0.3);
    expected.resize(10, 0.0);
    ExpectClose(CopyProbabilities(table, plus_strand, 10), expected);
    // Unlike the open-ended update, the strand not processed keeps its distribution.
    EXPECT_EQ(CopyProbabilities(table, minus_strand, 10), minusBefore);

    // A bound above what fits stops at the last copy number that fits; the vectors grow to
    // M + 1 entries.
    table.UpdateFixedSizeCopyProbability(12, 0.5, minus_strand);
    // Five copies take 15 of the 16 positions. The bound of 12 gives 13 entries, of which 6..12
    // must be 0.
    expected = BruteForcePosterior(table.WxTable(minus_strand), 5, L, W, 0.5);
    expected.resize(13, 0.0);
    ExpectClose(CopyProbabilities(table, minus_strand, 13), expected);
    EXPECT_GT(table.GetCopyProbabilityAt(5, minus_strand), 0.0);
}

TEST(SequenceComputationCopyNumber, BoundedUpdateBelowOneCopyCutsTheVectorsToTwoEntries) {
    SequenceObject sequence(RandomDna(10, 41));
    SequenceComputation table(&sequence);
    table.SetMotifLength(3);
    table.UpdateInstanceExpWx(both_strands);
    table.UpdateCopyProbability(0.5, both_strands);

    testsupport::CaptureStream err(std::cerr);
    // A bound of 0 is reported on std::cerr, and no new distribution is computed.
    table.UpdateFixedSizeCopyProbability(0, 0.5, both_strands);
    EXPECT_EQ(err.Text(), "--Error-- SequenceComputation::UpdateFixedSizeCopyProbability(): "
                          "number of maximal number of instances is smaller than 1.\n");
    // The first two entries keep their earlier values of 16/37 and are not rescaled, so they add
    // up to 32/37; the former entries 4/37 and 1/37 are gone.
    for (strand_modes strand : {plus_strand, minus_strand}) {
        EXPECT_DOUBLE_EQ(table.GetCopyProbabilityAt(0, strand), 16.0 / 37);
        EXPECT_DOUBLE_EQ(table.GetCopyProbabilityAt(1, strand), 16.0 / 37);
        EXPECT_EQ(table.GetCopyProbabilityAt(2, strand), 0.0);
    }
}

TEST(SequenceComputationCopyNumber, FixCopyProbabilityResizesBothAndFillsOne) {
    SequenceObject sequence(RandomDna(10, 43));
    SequenceComputation table(&sequence);
    // Four entries go to the minus strand first. The two-entry call for the plus strand then
    // shortens both vectors, which is why the minus strand loses 0.3 and 0.4.
    table.FixCopyProbability({0.1, 0.2, 0.3, 0.4}, minus_strand);
    table.FixCopyProbability({0.6, 0.4}, plus_strand);
    EXPECT_EQ(CopyProbabilities(table, plus_strand, 4), (std::vector<double>{0.6, 0.4, 0, 0}));
    EXPECT_EQ(CopyProbabilities(table, minus_strand, 4), (std::vector<double>{0.1, 0.2, 0, 0}));

    // both_strands names no strand to fill, so the zeros must not replace either distribution.
    table.FixCopyProbability({0.0, 0.0, 0.0}, both_strands);
    EXPECT_EQ(CopyProbabilities(table, plus_strand, 4), (std::vector<double>{0.6, 0.4, 0, 0}));
    EXPECT_EQ(CopyProbabilities(table, minus_strand, 4), (std::vector<double>{0.1, 0.2, 0, 0}));
}

TEST(SequenceComputationCopyNumber, EstimateIsTheMeanRoundedHalfUp) {
    struct Case {
        std::vector<double> probabilities;
        strand_modes strand;
        int expected;
    };
    const std::vector<Case> cases = {
        {{0.3, 0.4, 0.3}, plus_strand, 1},       // mean 1.0
        {{0.5, 0.0, 0.0, 0.5}, plus_strand, 2},  // mean 1.5 goes up
        {{0.5, 0.0, 0.0, 0.5}, minus_strand, 2}, // same on the other strand
        {{0.6, 0.3, 0.1}, plus_strand, 1},       // mean 0.5 goes up
        {{0.7, 0.2, 0.1}, plus_strand, 0},       // mean 0.4
        {{0.5, 0.0, 0.0, 0.5}, both_strands, 0}, // no single strand named
    };
    for (const Case& c : cases) {
        SequenceObject sequence(RandomDna(10, 47));
        SequenceComputation table(&sequence);
        // For the both_strands case the plus strand is filled all the same, so the expected 0
        // comes from the strand argument and not from an empty distribution.
        table.FixCopyProbability(c.probabilities,
                                 c.strand == both_strands ? plus_strand : c.strand);
        EXPECT_EQ(table.GetEstimatedNumberInstances(c.strand), c.expected)
            << testing::PrintToString(c.probabilities) << " strand " << c.strand;
    }
}

// ---------------------------------------------------------------------------------------
// Site choosers

namespace {

using Chooser = void (SequenceComputation::*)(std::vector<int>&, int, strand_modes);

// Pairs a chooser with its name so that one test body can run all of them. The name is also built
// into the expected warnings and must match the method's own spelling.
struct ChooserInfo {
    const char* name;
    Chooser choose;
};

const ChooserInfo kChoosers[] = {
    {"SampleInstanceStart", &SequenceComputation::SampleInstanceStart},
    {"SampleUniformInstanceStart", &SequenceComputation::SampleUniformInstanceStart},
    {"SelectBestInstanceStart", &SequenceComputation::SelectBestInstanceStart},
};

// These texts are compared character by character with what reaches std::cerr, line ends included,
// so they must stay exactly as printed.
const std::string kNormalizingError =
    "--Error-- Distribution(): Problems normalizing distribution -> reset to NULL.\n";
const std::string kMaskingWarning =
    "--Warning-- Distribution::ApplyMask(): all position set to 0 -> reset dsitribution to "
    "NULL.\n";

// Expected when there is no weight to draw from before the first pick.
std::string EmptyWarning(const std::string& name) {
    return "-- Warning -- SequenceComputation::" + name + "(): distribution is NULL.\n";
}

// Expected when masking around a picked site removes the last weight, even if no further site was
// wanted.
std::string ExhaustedWarning(const std::string& name) {
    return name + " : distribution not normalized!!\n";
}

} // namespace

TEST(SequenceComputationChoosers, AllStartsBlockedLeavesEveryEntryUnsetWithBothMessages) {
    for (const ChooserInfo& chooser : kChoosers) {
        // A request for 0 sites warns too, since the weights are checked before any pick.
        for (int n : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << chooser.name << " n " << n);
            SequenceObject sequence(RandomDna(12, 53));
            SequenceComputation table(&sequence);
            table.SetMotifLength(3);
            SetWeights(table, minus_strand, std::vector<int>(12, 0));
            // A known state makes it possible to see that no random number was taken.
            RandomNumber::SetState(1000, 2000, 3000);
            // Longer than the largest n, to show that entries beyond the requested sites are reset
            // to -1 as well.
            std::vector<int> starts = {7, 7, 7, 7, 7};

            testsupport::CaptureStream err(std::cerr);
            (table.*chooser.choose)(starts, n, minus_strand);
            EXPECT_EQ(err.Text(), kNormalizingError + EmptyWarning(chooser.name));
            EXPECT_EQ(starts, std::vector<int>(5, -1));
            EXPECT_EQ(RandomNumber::State1(), 1000); // nothing was drawn
        }
    }
}

TEST(SequenceComputationChoosers, StartsVectorIsExtendedToNAndEveryOtherEntryCleared) {
    for (const ChooserInfo& chooser : kChoosers) {
        SCOPED_TRACE(chooser.name);
        SequenceObject sequence(RandomDna(40, 59));
        SequenceComputation table(&sequence);
        table.SetMotifLength(4);
        table.UpdateInstanceExpWx(both_strands);
        // Copies, because a reference to the table would follow a change and compare equal to
        // itself.
        const std::vector<double> WxBefore = table.WxTable(plus_strand);
        const std::vector<int> maskBefore = MaskValues(table, plus_strand);

        std::vector<int> starts = {99, 99, 99, 99, 99};
        (table.*chooser.choose)(starts, 2, plus_strand);
        ASSERT_EQ(starts.size(), 5u);
        EXPECT_GE(starts[0], 0);
        // Picking start s closes 2 * W starts from s - W + 1, here s - 3 to s + 4. The next site
        // can therefore start at s - 4 or lower, or at s + 5 or higher, but not at s + 4, where it
        // would directly follow the first.
        EXPECT_GE(starts[1], 0);
        // The second site neither overlaps the first nor starts right after its end.
        EXPECT_TRUE(starts[1] <= starts[0] - 4 || starts[1] >= starts[0] + 5)
            << starts[0] << " " << starts[1];
        EXPECT_EQ(std::vector<int>(starts.begin() + 2, starts.end()), std::vector<int>(3, -1));

        // An empty vector grows to n. One longer than n keeps its size, as the request for 0 sites
        // shows with its two entries.
        std::vector<int> few;
        (table.*chooser.choose)(few, 3, plus_strand);
        EXPECT_EQ(few.size(), 3u);
        std::vector<int> none = {5, 6};
        (table.*chooser.choose)(none, 0, plus_strand);
        EXPECT_EQ(none, (std::vector<int>{-1, -1}));

        // Drawing never changes the weights or the mask.
        EXPECT_EQ(table.WxTable(plus_strand), WxBefore);
        EXPECT_EQ(MaskValues(table, plus_strand), maskBefore);
    }
}

TEST(SequenceComputationChoosers, SelectBestTakesTheLargestRemainingWeightAfterMasking) {
    struct Case {
        const char* name;
        int L;
        int W;
        int n;
        std::vector<int> weights;
        std::vector<int> expected;
        std::string err;
    };
    // Also expected in the case where both sites are placed: the check follows the masking of each
    // pick, including the last.
    const std::string exhausted = kMaskingWarning + ExhaustedWarning("SelectBestInstanceStart");
    std::vector<int> longStrand(40, 1);
    // Start 12 holds the second largest weight but lies within the range closed around 10, so the
    // second pick has to pass over it and take 20.
    longStrand[10] = 5;
    longStrand[12] = 4;
    longStrand[20] = 3;
    const std::vector<Case> cases = {
        // Start 4 removes starts 2..7, so 7 goes too and the second site stays unset.
        {"4 before 7", 12, 3, 2, WeightsAt(12, {{4, 2}, {7, 1}}), {4, -1}, exhausted},
        // Start 7 removes 5..10 only; 4 is picked second and takes the last weight.
        {"7 before 4", 12, 3, 2, WeightsAt(12, {{4, 1}, {7, 2}}), {7, 4}, exhausted},
        // Start 10 removes 7..14, taking 12 with it.
        {"W 4 long strand", 40, 4, 2, longStrand, {10, 20}, ""},
        // Equal weights: the lowest start wins.
        {"ties", 20, 3, 2, WeightsAt(20, {{9, 3}, {2, 3}, {15, 3}}), {2, 9}, ""},
        // Near the start the masked range moves to 0 without shortening: 0..5 go.
        {"site at 0", 20, 3, 2, WeightsAt(20, {{0, 5}, {5, 4}, {6, 1}, {15, 1}}), {0, 6}, ""},
        // A single site never masks and never warns, even when it takes all the weight.
        {"one site", 12, 3, 1, WeightsAt(12, {{5, 1}}), {5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceObject sequence(RandomDna(c.L, 61));
        SequenceComputation table(&sequence);
        table.SetMotifLength(c.W);
        // Set after the width, because this overwrites the whole mask; the listed weights are then
        // exactly the ones the chooser sees.
        SetWeights(table, plus_strand, c.weights);
        std::vector<int> starts;
        testsupport::CaptureStream err(std::cerr);
        table.SelectBestInstanceStart(starts, c.n, plus_strand);
        EXPECT_EQ(starts, c.expected);
        EXPECT_EQ(err.Text(), c.err);
    }
}

TEST(SequenceComputationChoosers, SampleDrawsByWeightAndMasksAroundEachSite) {
    // From the states 1000, 2000, 3000 the uniforms are 0.8188 then 0.5419. Start 0 holds
    // 100/111 of the weight, so it is drawn first; the masking must then remove starts
    // 0..15 (not just 0..8), which leaves 16 as the only choice for the second draw.
    SequenceObject sequence(RandomDna(40, 67));
    SequenceComputation table(&sequence);
    table.SetMotifLength(8);
    // Start 0 would close -7..8. The range moves up to 0 and keeps its length of 16, so 15 is
    // closed as well and 16 is the first start left. If the range were cut at 0 instead, start 15
    // would still hold weight 10 against 1 for start 16.
    SetWeights(table, plus_strand, WeightsAt(40, {{0, 100}, {15, 10}, {16, 1}}));
    RandomNumber::SetState(1000, 2000, 3000);
    std::vector<int> starts;
    testsupport::CaptureStream err(std::cerr);
    table.SampleInstanceStart(starts, 2, plus_strand);
    EXPECT_EQ(starts, (std::vector<int>{0, 16}));
    EXPECT_EQ(err.Text(), kMaskingWarning + ExhaustedWarning("SampleInstanceStart"));
    // One uniform per pick.
    EXPECT_EQ(RandomNumber::State1(), 1146);
    // Two numbers have been taken, the second even though a single start was left to choose from.
    // Skipping a draw there would shift later seeded results.
    EXPECT_EQ(RandomNumber::State2(), 8736);
    EXPECT_EQ(RandomNumber::State3(), 6543);
}

TEST(SequenceComputationChoosers, UniformDrawIgnoresWxAndPicksEveryOpenStartEquallyOften) {
    const int L = 20;
    SequenceObject sequence(RandomDna(L, 71));
    SequenceComputation table(&sequence);
    table.SetMotifLength(3);
    const std::vector<int> open = WeightsAt(L, {{3, 1}, {9, 1}, {15, 1}});
    // The mask is written directly and UpdateInstanceExpWx is not called, unlike in SetWeights, so
    // a chooser that read Wx would find nothing to draw.
    table.GetMask(minus_strand)->GetMask().assign(open.begin(), open.end());
    // Wx is still 0 everywhere: the uniform draw reads the mask alone.

    // Cumulative probabilities 1/3, 2/3, 1: the uniforms 0.8188 and 0.5419 give 15 then 9.
    RandomNumber::SetState(1000, 2000, 3000);
    std::vector<int> starts;
    table.SampleUniformInstanceStart(starts, 1, minus_strand);
    EXPECT_EQ(starts, std::vector<int>{15});
    table.SampleUniformInstanceStart(starts, 1, minus_strand);
    EXPECT_EQ(starts, std::vector<int>{9});

    std::map<int, int> counts;
    // About 1000 hits are expected per start with a standard deviation near 26, so the tolerance
    // of 100 is almost four deviations. The state continues from the SetState above, which makes
    // the counts repeatable.
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) {
        table.SampleUniformInstanceStart(starts, 1, minus_strand);
        ++counts[starts[0]];
    }
    // Checked before the loop below, because reading a missing key with operator[] would add it to
    // the map. A size of 3 also shows that no closed start was drawn.
    ASSERT_EQ(counts.size(), 3u);
    for (int start : {3, 9, 15})
        EXPECT_NEAR(counts[start], draws / 3, 100) << "start " << start;

    // Three sites: 3, 9 and 15 are 6 apart, so each draw leaves the others available; the
    // third takes the last weight, which is still reported.
    testsupport::CaptureStream err(std::cerr);
    // With width 3, start 9 closes 7..12 and so leaves 3 and 15 open. The order of the picks is
    // random, hence the sort before the comparison.
    table.SampleUniformInstanceStart(starts, 3, minus_strand);
    EXPECT_EQ(err.Text(), kMaskingWarning + ExhaustedWarning("SampleUniformInstanceStart"));
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int>{3, 9, 15}));
}

// ---------------------------------------------------------------------------------------
// Per-strand log-likelihood

TEST(SequenceComputationScore, SitesCountWithTheProbabilityOfMoreSitesInTheirOrder) {
    // P = (0.5, 0.3, 0.2); Wx 4 at start 2 and 10 at start 6.
    SequenceObject sequence(RandomDna(12, 73));
    SequenceComputation table(&sequence);
    table.SetMotifLength(3);
    const std::vector<int> weights = WeightsAt(12, {{2, 4}, {6, 10}});
    SetWeights(table, plus_strand, weights);
    SetWeights(table, minus_strand, weights);
    // The minus strand gets the same weights but no probabilities, so its total is 0 and its
    // logarithm negative infinity.
    table.FixCopyProbability({0.5, 0.3, 0.2}, plus_strand);

    struct Case {
        std::vector<int> starts;
        strand_modes strand;
        double total;
    };
    // The total is P(0) plus, for the i-th site listed, its weight times the probability of at
    // least i copies: 0.5 for the first, 0.2 for the second and 0 for a third. Swapping the two
    // sites therefore changes 4.5 into 6.3.
    const std::vector<Case> cases = {
        {{}, plus_strand, 0.5},        {{2}, plus_strand, 2.5}, // 0.5 + 0.5 * 4
        {{2, 6}, plus_strand, 4.5},                             // 0.5 + 0.5 * 4 + 0.2 * 10
        {{6, 2}, plus_strand, 6.3},                             // 0.5 + 0.5 * 10 + 0.2 * 4
        {{2, 6, 6}, plus_strand, 4.5}, // a third site finds no probability left
        {{0}, plus_strand, 0.5},       // a site of weight 0
        {{2}, minus_strand, 0.0},      // the minus strand has no distribution here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(c.starts) << " strand " << c.strand);
        if (c.total == 0.0)
            EXPECT_EQ(table.LogLikelihoodScore(c.starts, c.strand), -kInfinity);
        else
            EXPECT_DOUBLE_EQ(table.LogLikelihoodScore(c.starts, c.strand), std::log(c.total));
    }
    // Without a single strand the answer is negative infinity even for an empty list of sites, not
    // the P(0) term.
    EXPECT_EQ(table.LogLikelihoodScore({}, both_strands), -kInfinity);
    EXPECT_EQ(table.LogLikelihoodScore({2}, both_strands), -kInfinity);
}
