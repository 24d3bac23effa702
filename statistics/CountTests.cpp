#include "CountTests.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
// A term this far below the sum so far changes nothing in a double.
constexpr double kNegligible = -40.0;

// ln of a tail sum of terms t(x), x from `from` stepping by `step` (+1 or -1) while x stays in
// [low, high], given ln t(from) and the log ratio t(x + step) / t(x) as a function of x. The
// terms are expected to shrink along the way (the caller starts past the mode).
template <typename LogRatio>
double LogTail(long long from, long long low, long long high, int step, double logFirst,
               LogRatio&& logRatio) {
    double sum = logFirst;
    double term = logFirst;
    for (long long x = from; x + step >= low && x + step <= high; x += step) {
        term += logRatio(x);
        sum = LogAdd(sum, term);
        if (term - sum < kNegligible)
            break;
    }
    return sum;
}

// ln(1 - exp(logP)) for a probability below 1.
double LogOneMinus(double logP) {
    if (logP == kMinusInfinity)
        return 0.0;
    return logP > -0.693 ? std::log(-std::expm1(logP)) : std::log1p(-std::exp(logP));
}

} // namespace

double LogAdd(double a, double b) {
    if (a == kMinusInfinity)
        return b;
    if (b == kMinusInfinity)
        return a;
    const double high = std::max(a, b);
    return high + std::log1p(std::exp(std::min(a, b) - high));
}

double LogChoose(long long n, long long k) {
    if (k < 0 || k > n || n < 0)
        return kMinusInfinity;
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

double LogFisherGreater(long long inputHits, long long inputSize, long long controlHits,
                        long long controlSize) {
    if (inputHits <= 0)
        return 0.0;
    const long long hits = inputHits + controlHits;
    const long long total = inputSize + controlSize;
    const long long low = std::max(0LL, hits - controlSize);
    const long long high = std::min(hits, inputSize);
    if (inputHits > high)
        return kMinusInfinity;
    if (inputHits <= low)
        return 0.0;
    const double logAll = LogChoose(total, inputSize);
    const auto logTerm = [&](long long x) {
        return LogChoose(hits, x) + LogChoose(total - hits, inputSize - x) - logAll;
    };
    // t(x+1)/t(x) = (hits - x)(inputSize - x) / ((x + 1)(total - hits - inputSize + x + 1)).
    const auto up = [&](long long x) {
        return std::log(static_cast<double>(hits - x)) +
               std::log(static_cast<double>(inputSize - x)) - std::log(x + 1.0) -
               std::log(static_cast<double>(total - hits - inputSize + x + 1));
    };
    const auto down = [&](long long x) { return -up(x - 1); };
    const double mode =
        std::floor((inputSize + 1.0) * (hits + 1.0) / (static_cast<double>(total) + 2.0));
    if (static_cast<double>(inputHits) > mode)
        return std::min(0.0, LogTail(inputHits, low, high, +1, logTerm(inputHits), up));
    return std::min(
        0.0, LogOneMinus(LogTail(inputHits - 1, low, high, -1, logTerm(inputHits - 1), down)));
}

double LogBinomialGreater(long long k, long long n, double p) {
    if (k <= 0)
        return 0.0;
    if (k > n || p <= 0.0)
        return kMinusInfinity;
    if (p >= 1.0)
        return 0.0;
    const double logP = std::log(p);
    const double logQ = std::log1p(-p);
    const auto logTerm = [&](long long x) { return LogChoose(n, x) + x * logP + (n - x) * logQ; };
    const auto up = [&](long long x) {
        return std::log(static_cast<double>(n - x)) - std::log(x + 1.0) + logP - logQ;
    };
    const auto down = [&](long long x) { return -up(x - 1); };
    const double mode = std::floor((n + 1.0) * p);
    if (static_cast<double>(k) > mode)
        return std::min(0.0, LogTail(k, 0, n, +1, logTerm(k), up));
    return std::min(0.0, LogOneMinus(LogTail(k - 1, 0, n, -1, logTerm(k - 1), down)));
}
