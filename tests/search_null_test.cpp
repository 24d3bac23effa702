// Judging a search's best figure against the bests of the same search on inputs holding
// nothing: a figure far past them gets a p-value below what the null searches alone could
// show, one they reached themselves never looks rarer than their share, and widening the
// fitted spread only makes a figure above their mean less rare.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "SearchNull.h"

namespace {

// Twelve bests spread about 40, as searches of shuffled copies give them.
const std::vector<double> kNullBests = {38.1, 41.5, 39.7, 44.2, 40.3, 37.6,
                                        42.8, 39.2, 40.9, 43.1, 38.8, 41.0};

TEST(SearchNullTest, FiguresAgainstTheNullSearches) {
    struct Case {
        const char* name;
        double observed;
        int atLeast;
        double lowestP;  // p at least
        double highestP; // p at most
    };
    const double share = 1.0 / 13.0; // one in (searches + 1)
    const std::vector<Case> cases = {
        // Far past every null best: the fitted tail goes well below one in 13.
        {"far past every null", 70.0, 0, 0.0, 1e-4},
        // Just past the largest: no null reached it, the tail alone decides.
        {"just past the largest", 44.5, 0, 1e-3, 0.2},
        // Reached by 3 of them: never below their share 3/13, whatever the fit says.
        {"reached by three", 42.8, 3, 3.0 / 13.0, 0.6},
        // Below all of them: p near one.
        {"below every null", 30.0, 12, 12.0 / 13.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchNullTest test = TestAgainstNullSearches(c.observed, kNullBests);
        EXPECT_EQ(test.searches, 12);
        EXPECT_EQ(test.atLeast, c.atLeast);
        const double p = std::exp(test.logPValue);
        EXPECT_GE(p, c.lowestP);
        EXPECT_LE(p, c.highestP);
        if (c.atLeast == 0) {
            EXPECT_LT(p, c.observed > 50.0 ? share : 1.0);
        }
    }
}

TEST(SearchNullTest, TheGumbelLawIsFittedByItsMoments) {
    // Mean m and standard deviation s give scale s sqrt(6) / pi and location m - gamma scale;
    // the tail at x is 1 - exp(-exp(-(x - location) / scale)).
    const std::vector<double> nulls = {10.0, 12.0, 14.0};
    const SearchNullTest test = TestAgainstNullSearches(20.0, nulls);
    const double scale = 2.0 * std::sqrt(6.0) / std::numbers::pi;
    const double location = 12.0 - std::numbers::egamma * scale;
    EXPECT_NEAR(test.mean, 12.0, 1e-12);
    EXPECT_NEAR(test.scale, scale, 1e-12);
    EXPECT_NEAR(test.location, location, 1e-12);
    EXPECT_NEAR(test.logPValue, std::log(1.0 - std::exp(-std::exp(-(20.0 - location) / scale))),
                1e-12);
    // Far out in the tail the logarithm stays finite and falls off linearly.
    const SearchNullTest far = TestAgainstNullSearches(12.0 + 2000.0 * scale, nulls);
    EXPECT_TRUE(std::isfinite(far.logPValue));
    EXPECT_NEAR(far.logPValue, -(12.0 + 2000.0 * scale - location) / scale, 1e-9);
}

TEST(SearchNullTest, WideningTheSpreadMakesAFigureAboveTheMeanLessRare) {
    double last = -std::numeric_limits<double>::infinity();
    for (double widening : {1.0, 1.2, 1.5, 2.0}) {
        SCOPED_TRACE(widening);
        const double logP = TestAgainstNullSearches(50.0, kNullBests, widening).logPValue;
        EXPECT_GT(logP, last);
        last = logP;
    }
}

TEST(SearchNullTest, WithoutASpreadTheShareOfTheNullsDecides) {
    struct Case {
        const char* name;
        std::vector<double> nulls;
        double observed;
        double p;
    };
    const std::vector<Case> cases = {
        {"no null search", {}, 5.0, 1.0},
        {"one null search, beaten", {3.0}, 5.0, 0.5},
        {"one null search, reached", {5.0}, 5.0, 1.0},
        {"equal nulls, beaten", {3.0, 3.0, 3.0}, 5.0, 0.25},
        {"equal nulls, reached", {5.0, 5.0, 5.0}, 5.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(std::exp(TestAgainstNullSearches(c.observed, c.nulls).logPValue), c.p, 1e-12);
    }
}

} // namespace
