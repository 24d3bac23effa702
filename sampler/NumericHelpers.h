#pragma once

// Small numeric pieces of the sampler's likelihoods: sums of stretches of an array, the log
// gamma function and the Dirichlet densities built on it, the index of a largest entry, and
// resetting or normalising a vector of scores in place.

#include <vector>

namespace VELDARINE {

double SumArray(const double* a, int start, int count);
double SumArray(std::vector<double>::const_iterator it, int start, int count);
double SumArray(const std::vector<double>& v, int start, int count);
double LogGamma(double x);
double LogNormDirichlet(const std::vector<double>& alpha);
double LogDirichlet(const std::vector<double>& alpha, const std::vector<double>& x);
int MaxIndex(const std::vector<double>& v);

void ResetScoreVector(std::vector<double>& v);
void ResetScoreVector(std::vector<double>& v, int value);
void NormalizeScoreVector(std::vector<double>& v);

} // namespace VELDARINE
