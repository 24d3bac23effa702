#include "NumericHelpers.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "Log.h"

namespace VELDARINE {

double SumArray(const double* a, int start, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += a[start + i];
    return sum;
}

double SumArray(std::vector<double>::const_iterator it, int start, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += it[start + i];
    return sum;
}

double SumArray(const std::vector<double>& v, int start, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += v[static_cast<std::size_t>(start + i)];
    return sum;
}

double LogGamma(double x) {
    // Lanczos approximation (gamma = 5, six terms). The order of the operations is part of the
    // result: the last bits of every likelihood built on it depend on it.
    static constexpr double kCoefficients[6] = {
        76.18009172947146,  -86.50532032941677,   24.01409824083091,
        -1.231739572450155, 0.001208650973866179, -0.000005395239384953,
    };
    double tmp = x + 5.5;
    tmp = tmp - (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    double y = x;
    for (double coefficient : kCoefficients) {
        y = y + 1;
        ser = ser + coefficient / y;
    }
    return std::log(2.5066282746310007 * ser / x) - tmp;
}

double LogNormDirichlet(const std::vector<double>& alpha) {
    const int n = static_cast<int>(alpha.size());
    const double total = SumArray(alpha, 0, n);
    double sum = 0.0;
    for (double a : alpha)
        sum += LogGamma(a);
    return sum - LogGamma(total);
}

double LogDirichlet(const std::vector<double>& alpha, const std::vector<double>& x) {
    double result = LogNormDirichlet(alpha);
    if (alpha.size() != x.size()) {
        Log::Stream() << "--Error-- Veldarine::LogDirichlet: Dimension mismatch." << std::endl;
        return -std::numeric_limits<double>::infinity();
    }
    for (std::size_t i = 0; i < alpha.size(); ++i)
        result += (alpha[i] - 1) * std::log(x[i]);
    return result;
}

int MaxIndex(const std::vector<double>& v) {
    if (v.empty())
        return 0;
    int best = 0;
    double value = v[0];
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] > value) {
            best = static_cast<int>(i);
            value = v[i];
        }
    }
    return best;
}

void ResetScoreVector(std::vector<double>& v) {
    for (double& entry : v)
        entry = 0.0;
}

void ResetScoreVector(std::vector<double>& v, int value) {
    for (double& entry : v)
        entry = static_cast<double>(value);
}

void NormalizeScoreVector(std::vector<double>& v) {
    double sum = 0.0;
    for (double entry : v)
        sum += entry;
    for (double& entry : v)
        entry /= sum;
}

} // namespace VELDARINE
