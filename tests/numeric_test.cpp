/*
 * Pins down the numeric helpers for array sums, log-gamma, Dirichlet terms and the index of a
 * maximum. Results are compared exactly where the order of the arithmetic matters and within a
 * tolerance where a value is approximated. The Dirichlet expectations are partly built from
 * LogGamma itself, so a change there can show up in both groups.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "utilities.h"

using namespace VELDARINE;

namespace {

TEST(SumArray, AllThreeFormsSumCountEntriesFromStart) {
    const std::vector<double> values = {1, 2, 3, 4, 5, 6};
    struct Case {
        int start;
        int count;
        double expected;
    };
    // Start 2 with count 3 adds 3 + 4 + 5 = 12; a zero or negative count gives 0.
    const Case cases[] = {{2, 3, 12.0}, {4, 0, 0.0}, {0, -1, 0.0}, {0, 6, 21.0}, {5, 1, 6.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        EXPECT_EQ(SumArray(values.data(), c.start, c.count), c.expected);
        EXPECT_EQ(SumArray(values.cbegin(), c.start, c.count), c.expected);
        EXPECT_EQ(SumArray(values, c.start, c.count), c.expected);
    }
}

TEST(SumArray, AddsInIndexOrder) {
    // 1 + 1e-16 + 1e-16 rounds back to 1 at each step; summing from the other end would not.
    const std::vector<double> values = {1.0, 1e-16, 1e-16};
    // From the other end, 2e-16 would be added to 1 at once, more than half the spacing of doubles
    // there, and round up.
    EXPECT_EQ(SumArray(values, 0, 3), 1.0);
    EXPECT_EQ(SumArray(values.begin(), 0, 3), 1.0);
}

TEST(LogGamma, MatchesTheSixTermApproximation) {
    EXPECT_EQ(LogGamma(1), 0.0);
    EXPECT_NEAR(LogGamma(2), 0.0, 1e-15);
    EXPECT_NEAR(LogGamma(3), 0.69314718056, 5e-12);
    EXPECT_NEAR(LogGamma(0.5), 0.57236494292, 5e-12);
    // The approximation, not the exact 12.8018274800815.
    EXPECT_NEAR(LogGamma(10), 12.8018274800820, 6e-14);
    // The two values differ by about 5e-13, so replacing the approximation with std::lgamma fails
    // here.
    EXPECT_GT(std::fabs(LogGamma(10) - std::lgamma(10.0)), 3e-13);
}

TEST(Dirichlet, NormalisingTermAndLogScore) {
    EXPECT_NEAR(LogNormDirichlet({1, 1, 1, 1}), -std::log(6.0), 1e-12);
    EXPECT_EQ(LogNormDirichlet({1, 1, 1, 1}), 4 * LogGamma(1) - LogGamma(4));

    // With every alpha equal to 1 the data terms vanish.
    EXPECT_EQ(LogDirichlet({1, 1}, {0.3, 0.7}), LogNormDirichlet({1, 1}));
    EXPECT_EQ(LogDirichlet({1, 1}, {0.3, 0.7}), -LogGamma(2));

    // The beta term is added, not subtracted.
    const std::vector<double> alpha = {2, 3};
    const std::vector<double> x = {0.4, 0.6};
    // The factors 1 and 2 are alpha - 1 for each entry.
    EXPECT_EQ(LogDirichlet(alpha, x),
              LogNormDirichlet(alpha) + 1 * std::log(0.4) + 2 * std::log(0.6));
}

TEST(Dirichlet, DimensionMismatchIsReportedAsImpossible) {
    // The capture must be in place before the call that writes the message.
    testsupport::CaptureStream err(std::cerr);
    const double result = LogDirichlet({1, 1, 1, 1}, {0.2, 0.3, 0.5});
    EXPECT_EQ(result, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(err.Text(), "--Error-- Veldarine::LogDirichlet: Dimension mismatch.\n");
}

TEST(MaxIndex, FirstOfTheLargestEntries) {
    EXPECT_EQ(MaxIndex({0.1, 0.5, 0.5, 0.2}), 1);
    // All entries are negative, so a search starting from a maximum of 0 would wrongly give index
    // 0.
    EXPECT_EQ(MaxIndex({-3, -2}), 1);
    EXPECT_EQ(MaxIndex({2}), 0);
    // Empty input also gives 0, so callers must check the size before indexing with the result.
    EXPECT_EQ(MaxIndex({}), 0);
    EXPECT_EQ(MaxIndex({7, 1, 7}), 0);
}

} // namespace
