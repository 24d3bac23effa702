/*
 * Pins down how Distribution turns weights into probabilities, draws an index from them, finds the
 * largest and masks ranges, down to exact doubles and message texts. Construction normalises;
 * sampling then uses the generator behind RandomNumber, whose state is static, so tests that
 * sample set it first to make the draw repeatable. Masking edits the object in place and
 * renormalises, and a distribution left without mass becomes empty and answers with sentinels.
 * Messages go to std::cerr, so a test that checks them opens a CaptureStream before the call that
 * writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Distribution.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;

// These texts are compared whole with everything captured so far, newline included, so a message
// written twice, or in another order, fails a test as well as a changed word does.
const std::string kLengthError =
    "--Error-- Distribution(): length of vector should be greater than 0.\n";
const std::string kNormalizeError =
    "--Error-- Distribution(): Problems normalizing distribution -> reset to NULL.\n";
const std::string kNullWarning = "--Warning-- Distribution::_Normalize(): _dist is NULL.\n";
const std::string kEmptySampleWarning = "--Warning-- Distribution::TakeSample(): Trying to "
                                        "sample from empty distribution -> return -1.\n";
const std::string kMaskWarning = "--Warning-- Distribution::ApplyMask(): all position set to 0 "
                                 "-> reset dsitribution to NULL.\n";

// A generator state whose next uniform is known, and the states it steps to.
struct NextUniform {
    std::int64_t s1, s2, s3;
    float u;
    std::int64_t t1, t2, t3;
};
// The all-zero state steps to itself and yields exactly 0, the lowest value a draw can be compared
// with.
constexpr NextUniform kZero = {0, 0, 0, 0.0f, 0, 0, 0};
constexpr NextUniform kQuarter = {15046, 28377, 10025, 0.25f, 1, 1417, 6162};
// The float right above 0.25.
constexpr NextUniform kJustAboveQuarter = {15046, 7585, 19657, 0x1.000002p-2f, 1, 1419, 6160};
constexpr NextUniform kDefault = {1000, 2000, 3000, 0.818773627f, 19655, 10623, 24832};

// Sets the generator so that its next uniform is `next.u`, after checking that it is.
void PrepareNextUniform(const NextUniform& next) {
    // Reading the uniform to check it also steps the generator, so the state is set a second time;
    // without that the code under test would get the following number.
    RandomNumber::SetState(next.s1, next.s2, next.s3);
    ASSERT_EQ(RandomNumber().GetUniform(), next.u);
    RandomNumber::SetState(next.s1, next.s2, next.s3);
}

void ExpectState(std::int64_t s1, std::int64_t s2, std::int64_t s3) {
    EXPECT_EQ(RandomNumber::State1(), s1);
    EXPECT_EQ(RandomNumber::State2(), s2);
    EXPECT_EQ(RandomNumber::State3(), s3);
}

// Goes by Size(), so an empty distribution gives an empty vector.
std::vector<double> Values(const Distribution& d) {
    std::vector<double> values;
    for (int i = 0; i < d.Size(); ++i)
        values.push_back(d.ValueAt(i));
    return values;
}

// Every constructor, fed the same weights converted to its element type.
struct Constructor {
    const char* name;
    std::function<Distribution(const std::vector<double>&)> make;
};

// Conversion to int drops the fraction, so weights meant for every constructor have to be whole
// numbers.
template <typename T> std::vector<T> Convert(const std::vector<double>& w) {
    return std::vector<T>(w.begin(), w.end());
}

const Constructor kConstructors[] = {
    {"float array",
     [](const std::vector<double>& w) {
         // The converted array lives only until the lambda returns, while the tests read the
         // Distribution after that. For empty weights the length is 0 and data() may be null.
         const auto v = Convert<float>(w);
         return Distribution(static_cast<int>(v.size()), v.data());
     }},
    {"int array",
     [](const std::vector<double>& w) {
         const auto v = Convert<int>(w);
         return Distribution(static_cast<int>(v.size()), v.data());
     }},
    {"double array",
     [](const std::vector<double>& w) {
         return Distribution(static_cast<int>(w.size()), w.data());
     }},
    {"float vector", [](const std::vector<double>& w) { return Distribution(Convert<float>(w)); }},
    {"double vector", [](const std::vector<double>& w) { return Distribution(w); }},
    {"int vector", [](const std::vector<double>& w) { return Distribution(Convert<int>(w)); }},
};

} // namespace

TEST(DistributionTest, EveryConstructorNormalisesOrReportsWhyItIsEmpty) {
    for (const Constructor& constructor : kConstructors) {
        SCOPED_TRACE(constructor.name);
        {
            CaptureStream err(std::cerr);
            const Distribution d = constructor.make({1, 3});
            EXPECT_TRUE(d.IsNormalized());
            // 1/4 and 3/4 are exact in binary, so the vectors can be compared with ==.
            EXPECT_EQ(Values(d), (std::vector<double>{0.25, 0.75}));
            EXPECT_EQ(err.Text(), "");
        }
        {
            CaptureStream err(std::cerr);
            const Distribution d = constructor.make({});
            EXPECT_FALSE(d.IsNormalized());
            EXPECT_EQ(d.Size(), 0);
            EXPECT_EQ(err.Text(), kLengthError);
        }
        {
            CaptureStream err(std::cerr);
            // Here the length is fine but the sum is 0, which leaves nothing to divide by: the
            // object ends with size 0, not with three zeros.
            const Distribution d = constructor.make({0, 0, 0});
            EXPECT_FALSE(d.IsNormalized());
            EXPECT_EQ(d.Size(), 0);
            EXPECT_EQ(err.Text(), kNormalizeError);
        }
    }
}

TEST(DistributionTest, NegativeLengthIsRefusedLikeZero) {
    // The weights themselves are usable, so only the length can be the cause of the refusal.
    const double weights[] = {1.0, 2.0};
    CaptureStream err(std::cerr);
    const Distribution d(-1, weights);
    EXPECT_FALSE(d.IsNormalized());
    EXPECT_EQ(err.Text(), kLengthError);
}

TEST(DistributionTest, WeightsAreWidenedToDoubleBeforeNormalising) {
    const Distribution d(std::vector<float>{0.1f, 0.3f});
    // 0.1f widened to double is not 0.1. The expected quotients start from the widened floats and
    // add them as doubles; a sum rounded to float could differ in the last digits.
    const double w0 = 0.1f;
    const double w1 = 0.3f;
    EXPECT_EQ(d.ValueAt(0), w0 / (w0 + w1));
    EXPECT_EQ(d.ValueAt(1), w1 / (w0 + w1));
}

TEST(DistributionTest, NegativeWeightsAreNotRejected) {
    // The sum is 2 - 1 = 1, so dividing by it leaves both values as they were, the negative one
    // included.
    const Distribution d(std::vector<int>{2, -1});
    EXPECT_TRUE(d.IsNormalized());
    EXPECT_EQ(Values(d), (std::vector<double>{2.0, -1.0}));
    EXPECT_EQ(Distribution(std::vector<int>{2, -1}).SelectMax(), 0);
}

TEST(DistributionTest, SampleInvertsTheCumulativeSumWithOneDraw) {
    struct Case {
        std::vector<double> weights;
        NextUniform next;
        int expected;
    };
    // The answer is the first index whose running sum is at least u. For {3, 0, 1} the sums are
    // 0.75, 0.75, 1, so u = 0.8188 passes the first two and gives 2.
    const Case cases[] = {
        {{1, 3}, kQuarter, 0}, // the running sum reaching u exactly is enough
        {{1, 3}, kJustAboveQuarter, 1}, {{1, 3}, kZero, 0},
        {{0, 0, 5}, kZero, 0}, // u = 0 stops at index 0 although it has no mass
        {{0, 0, 5}, kQuarter, 2},       {{3, 0, 1}, kDefault, 2},
        {{1, 1, 1, 1}, kDefault, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u=" << c.next.u << " first weight " << c.weights[0]
                                        << " of " << c.weights.size());
        Distribution d(c.weights);
        PrepareNextUniform(c.next);
        EXPECT_EQ(d.TakeSample(), c.expected);
        // Exactly one step of the generator, whichever index was reached.
        ExpectState(c.next.t1, c.next.t2, c.next.t3);
    }
}

TEST(DistributionTest, SampleRunsOffTheEndOnlyForNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons such as == and < are false for a not-a-number, so neither the check of the sum
    // nor the search for u is ever satisfied, and the loop ends at 2, one past the last index.
    Distribution d(std::vector<double>{nan, 1.0});
    EXPECT_TRUE(d.IsNormalized()); // a not-a-number sum passes normalisation
    PrepareNextUniform(kDefault);
    EXPECT_EQ(d.TakeSample(), 2);
}

TEST(DistributionTest, EmptyDistributionAnswersWithSentinelsAndDrawsNothing) {
    CaptureStream err(std::cerr);
    Distribution d(std::vector<int>{0, 0, 0});
    EXPECT_EQ(err.Text(), kNormalizeError);

    RandomNumber::SetState(1000, 2000, 3000);
    EXPECT_EQ(d.TakeSample(), -1);
    EXPECT_EQ(err.Text(), kNormalizeError + kEmptySampleWarning);
    // The state has not moved, so asking an empty distribution for a sample does not shift later
    // draws.
    ExpectState(1000, 2000, 3000);

    EXPECT_EQ(d.SelectMax(), -1);
    EXPECT_EQ(d.ApplyMask(0, 1), nullptr);
    EXPECT_EQ(err.Text(), kNormalizeError + kEmptySampleWarning); // neither writes anything

    EXPECT_FALSE(d._Normalize());
    EXPECT_EQ(err.Text(), kNormalizeError + kEmptySampleWarning + kNullWarning);
    EXPECT_EQ(d.ValueAt(0), 0.0);
}

TEST(DistributionTest, SelectMaxTakesTheFirstOfEqualMaxima) {
    struct Case {
        std::vector<double> weights;
        int expected;
    };
    // In the first case 0.4 stands at 1 and 2, and the lower index wins.
    const Case cases[] = {
        {{0.2, 0.4, 0.4}, 1},
        {{5, 1, 1}, 0},
        {{1, 2, 3}, 2},
        {{1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.weights));
        EXPECT_EQ(Distribution(c.weights).SelectMax(), c.expected);
    }
}

TEST(DistributionTest, ApplyMaskClipsTheRangeAndRenormalises) {
    // Summing these ten probabilities gives 1 - 2^-53, so renormalising changes every entry
    // and shows whether it happened.
    const std::vector<double> weights = {3, 2, 5, 2, 8, 8, 8, 7, 4, 2};
    const std::vector<double> original = Values(Distribution(weights));
    double sum = 0.0;
    for (double p : original)
        sum += p;
    // Guards the premise above: if the sum were exactly 1, the cases that mask nothing could not
    // tell a renormalised result from an untouched one.
    ASSERT_NE(sum, 1.0);

    struct Case {
        int start, length;
        int firstZero, endZero; // indices [firstZero, endZero) become 0
        bool renormalised;
    };
    // A start at or past the end returns with the values untouched, whereas a zero or negative
    // length at a valid start masks nothing yet still renormalises. In the first case -3 becomes 0
    // and the length stays 6, so 0 to 5 are cleared, not just 0 to 2.
    const Case cases[] = {
        {-3, 6, 0, 6, true}, // moved to 0 without losing length
        {8, 6, 8, 10, true}, // cut at the end
        {10, 4, 0, 0, false}, {12, 1, 0, 0, false}, {2, 0, 0, 0, true}, {3, -2, 0, 0, true},
        {2, 3, 2, 5, true},   {4, 4, 4, 8, true}, // a site at 5 of width 2: starts 4 to 7 overlap
                                                  // it or follow it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ApplyMask(" << c.start << ", " << c.length << ")");
        Distribution d(weights);
        CaptureStream err(std::cerr);
        EXPECT_EQ(d.ApplyMask(c.start, c.length), &d);
        EXPECT_TRUE(d.IsNormalized());
        EXPECT_EQ(err.Text(), "");

        // The mass outside the masked range is the new divisor. With no range masked it is added
        // in index order and must match exactly; otherwise EXPECT_DOUBLE_EQ leaves room for a few
        // units in the last place.
        double kept = 0.0;
        for (int i = 0; i < 10; ++i)
            if (i < c.firstZero || i >= c.endZero)
                kept += original[i];
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            if (i >= c.firstZero && i < c.endZero)
                EXPECT_EQ(d.ValueAt(i), 0.0);
            else if (!c.renormalised)
                EXPECT_EQ(d.ValueAt(i), original[i]);
            else if (c.firstZero == c.endZero)
                EXPECT_EQ(d.ValueAt(i), original[i] / kept);
            else
                EXPECT_DOUBLE_EQ(d.ValueAt(i), original[i] / kept);
        }
    }
}

TEST(DistributionTest, MaskingAllRemainingMassEmptiesTheDistribution) {
    struct Case {
        std::vector<double> weights;
        int start, length;
    };
    const Case cases[] = {
        {{3, 2, 5, 2, 8, 8, 8, 7, 4, 2}, 0, 10},
        {{0, 0, 5, 0}, 2, 1},
        {{0, 0, 5, 0}, -4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ApplyMask(" << c.start << ", " << c.length << ")");
        Distribution d(c.weights);
        CaptureStream err(std::cerr);
        // The call that empties the object still returns it; only the next one returns null. A
        // caller has to check IsNormalized() as well as the pointer.
        EXPECT_EQ(d.ApplyMask(c.start, c.length), &d);
        EXPECT_FALSE(d.IsNormalized());
        EXPECT_EQ(d.Size(), 0);
        EXPECT_EQ(err.Text(), kMaskWarning);
        // From then on it stays empty, silently.
        EXPECT_EQ(d.ApplyMask(0, 0), nullptr);
        EXPECT_EQ(err.Text(), kMaskWarning);
    }
}

TEST(DistributionTest, MaskingAfterEachDrawKeepsSitesApart) {
    // Sites of width W drawn from one sequence: after each draw at s the starts s - W + 1 to
    // s + W are masked, until no start is left.
    const int width = 3;
    Distribution d(std::vector<int>(20, 1));
    RandomNumber::SetState(1000, 2000, 3000);
    std::vector<int> drawn;
    CaptureStream err(std::cerr);
    // The loop ends through IsNormalized(), since the mask that takes the last start still returns
    // the object. That happens once, hence a single warning in the capture.
    for (Distribution* current = &d; current != nullptr && current->IsNormalized();) {
        const int s = current->TakeSample();
        ASSERT_GE(s, 0);
        ASSERT_LT(s, 20);
        drawn.push_back(s);
        // For s = 10 this clears 8 to 13. Near the left end the start moves to 0 and the length
        // stays, so s = 1 clears 0 to 5.
        current = current->ApplyMask(s - width + 1, 2 * width);
    }
    EXPECT_EQ(err.Text(), kMaskWarning);
    // A mask clears at most 6 of the 20 starts, so fewer than 4 draws cannot use them up.
    EXPECT_GE(drawn.size(), 3u);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            SCOPED_TRACE(testing::Message() << drawn[i] << " drawn before " << drawn[j]);
            EXPECT_GE(std::abs(drawn[i] - drawn[j]), width);
            // The order matters: after a site at 10 a later one may start at 7, right before it,
            // but not at 13, right behind it.
            EXPECT_NE(drawn[j], drawn[i] + width);
        }
}
