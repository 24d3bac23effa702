#include "SearchNull.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// ln P(X >= x) for X Gumbel(location, scale): ln(1 - exp(-exp(-z))), computed without
// losing the far tail, where it is -z.
double LogGumbelUpperTail(double x, double location, double scale) {
    const double z = (x - location) / scale;
    if (z > 700.0)
        return -z;
    return std::log(-std::expm1(-std::exp(-z)));
}

} // namespace

SearchNullTest TestAgainstNullSearches(double observed, std::span<const double> nullBests,
                                       double widening) {
    SearchNullTest test;
    test.observed = observed;
    test.searches = static_cast<int>(nullBests.size());
    double sum = 0.0;
    for (double best : nullBests) {
        sum += best;
        if (best >= observed)
            ++test.atLeast;
    }
    if (test.searches == 0)
        return test;
    const double mean = sum / test.searches;
    test.mean = mean;
    double squares = 0.0;
    for (double best : nullBests)
        squares += (best - mean) * (best - mean);
    const double spread = test.searches > 1 ? std::sqrt(squares / (test.searches - 1)) : 0.0;
    const double empirical =
        std::log((test.atLeast + 1.0) / (static_cast<double>(test.searches) + 1.0));
    if (!(spread > 0.0)) {
        test.logPValue = empirical;
        return test;
    }
    // Moments of the Gumbel law: standard deviation scale * pi / sqrt(6), mean location +
    // scale * (the Euler-Mascheroni constant).
    test.scale = widening * spread * std::sqrt(6.0) / std::numbers::pi;
    test.location = mean - std::numbers::egamma * test.scale;
    const double floor = test.atLeast == 0
                             ? -std::numeric_limits<double>::infinity()
                             : std::log(test.atLeast / (static_cast<double>(test.searches) + 1.0));
    test.logPValue = std::max(LogGumbelUpperTail(observed, test.location, test.scale), floor);
    return test;
}
