#include "CopyNumber.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "Log.h"
#include "NumericHelpers.h"

namespace VELDARINE {

double LogPlacementCount(int L, int W, int n) {
    // ln K + sum over i = 2..n of (ln(L - nW + i) - ln i), each difference formed first.
    const int K = L - n * W + 1;
    double lnC = std::log(static_cast<double>(K));
    for (int i = 2; i <= n; ++i) {
        const double term =
            std::log(static_cast<double>(L - n * W + i)) - std::log(static_cast<double>(i));
        lnC += term;
    }
    return lnC;
}

double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W) {
    CopyNumberScratch scratch;
    return ComputeNInstancesProbability(Wx, n, L, W, scratch);
}

double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W,
                                    CopyNumberScratch& scratch) {
    // K: the number of offsets the first of n non-overlapping sites can take; one offset
    // (n * W = L, the sites filling the strand) is one placement.
    const int K = L - n * W + 1;
    if (K < 1) {
        Log::Stream() << "Warning\n CopyProbability: sequence too short: " << L << " < " << n << "x"
                      << W << std::endl;
        return -std::numeric_limits<double>::infinity();
    }

    const double lnC = LogPlacementCount(L, W, n);

    // With offsets y_j = x_j - (j-1)W the placements are the non-decreasing sequences
    // 0 <= y_1 <= ... <= y_n <= K-1. Working from the last site back, weight[y] holds the
    // summed weight of the sites j..n over every placement whose site j sits at offset y.
    if (scratch.weight.size() < static_cast<std::size_t>(K))
        scratch.weight.resize(static_cast<std::size_t>(K));
    if (scratch.suffix.size() < static_cast<std::size_t>(K))
        scratch.suffix.resize(static_cast<std::size_t>(K));
    double* weight = scratch.weight.data();
    double* suffix = scratch.suffix.data();
    const double* wx = Wx.data();

    const int lastSite = (n - 1) * W;
    for (int y = 0; y < K; ++y)
        weight[y] = wx[y + lastSite];
    for (int j = n - 1; j >= 1; --j) {
        suffix[K - 1] = weight[K - 1];
        for (int y = K - 2; y >= 0; --y)
            suffix[y] = suffix[y + 1] + weight[y];
        const double* site = wx + (j - 1) * W;
        for (int y = 0; y < K; ++y)
            weight[y] = suffix[y] * site[y];
    }

    double total = 0.0;
    for (int y = 0; y < K; ++y)
        total += weight[y];
    if (total == 0.0)
        return -std::numeric_limits<double>::infinity();
    return std::log(total) - lnC;
}

void ComputePriorDistribution(std::vector<double>& prior, int M, double p) {
    ResetScoreVector(prior);
    const std::size_t entries = static_cast<std::size_t>(std::max(M, 0)) + 1;
    if (prior.size() < entries)
        prior.resize(entries, 0.0);
    prior[0] = 1 - p;
    if (M >= 1)
        prior[1] = p;
    // Every further copy is four times less likely than the one before.
    for (int k = 2; k <= M; ++k)
        prior[k] = prior[k - 1] / 4;
    NormalizeScoreVector(prior);
}

} // namespace VELDARINE
