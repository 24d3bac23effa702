#pragma once

// The copy-number model: how likely a strand is to hold n sites of a motif, from the weights
// of its windows, and the prior over the number of copies.

#include <vector>

namespace VELDARINE {

// Reusable work space of ComputeNInstancesProbability, so that repeated calls allocate
// nothing once it has grown to the longest sequence.
struct CopyNumberScratch {
    std::vector<double> suffix;
    std::vector<double> weight;
};

// ln of the number of placements of n >= 1 non-overlapping sites of width W on a strand of
// length L, C(K - 1 + n, n) with K = L - nW + 1, accumulated term by term.
double LogPlacementCount(int L, int W, int n);

// ln R(n): the log of the mean, over every placement of n non-overlapping sites, of the
// product of their weights; -infinity when none fits or all weigh 0.
double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W);
double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W,
                                    CopyNumberScratch& scratch);
void ComputePriorDistribution(std::vector<double>& prior, int M, double p);

} // namespace VELDARINE
