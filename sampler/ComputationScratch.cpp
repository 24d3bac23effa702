#include "ComputationScratch.h"

#include <cmath>

#include "utilities.h"

namespace {

// Each further copy of the motif is four times less likely a priori than the one before.
constexpr double kPriorDecay = 4.0;
// Cached pass priors kept at most (one per one-copy prior and count of earlier updates).
constexpr std::size_t kMaxPassPriors = 64;

// One prior update of the open-ended pass after its step n: the weight of n + 1 copies is
// that of n copies divided by 4, then every weight is divided by the sum of all of them.
void UpdatePassPrior(std::vector<double>& prior, int n) {
    if (static_cast<int>(prior.size()) == n + 1)
        prior.push_back(0.0);
    prior[n + 1] = prior[n] / kPriorDecay;
    double sum = 0.0;
    for (double weight : prior)
        sum += weight;
    for (double& weight : prior)
        weight /= sum;
}

} // namespace

double ComputationScratch::LogPlacementCount(int L, int W, int n) {
    if (W != _countsWidth) {
        _placementCounts.clear();
        _countsWidth = W;
        _lastLength = -1;
        _lastCounts = nullptr;
    }
    if (L != _lastLength) {
        _lastCounts = &_placementCounts[L];
        _lastLength = L;
    }
    std::vector<double>& counts = *_lastCounts;
    while (static_cast<int>(counts.size()) <= n) {
        const int k = static_cast<int>(counts.size());
        counts.push_back(k == 0 ? 0.0 : VELDARINE::LogPlacementCount(L, W, k));
    }
    return counts[n];
}

const double* ComputationScratch::LogUnscaledPrior(double p, int k) {
    if (p != _unscaledP) {
        _unscaledP = p;
        _unscaledPrior.clear();
        _logUnscaledPrior.clear();
    }
    while (static_cast<int>(_unscaledPrior.size()) <= k) {
        const std::size_t j = _unscaledPrior.size();
        const double weight = j == 0 ? 1.0 - p : j == 1 ? p : _unscaledPrior[j - 1] / kPriorDecay;
        _unscaledPrior.push_back(weight);
        _logUnscaledPrior.push_back(std::log(weight));
    }
    return _logUnscaledPrior.data();
}

const double* ComputationScratch::LogPassPrior(double p, int updatesBefore, int step) {
    PassPrior* entry = nullptr;
    for (PassPrior& candidate : _passPriors) {
        if (candidate.p == p && candidate.updatesBefore == updatesBefore) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        if (_passPriors.size() >= kMaxPassPriors)
            _passPriors.clear();
        PassPrior fresh;
        fresh.p = p;
        fresh.updatesBefore = updatesBefore;
        fresh.prior = {1.0 - p, p};
        for (int n = 1; n <= updatesBefore; ++n)
            UpdatePassPrior(fresh.prior, n);
        _passPriors.push_back(std::move(fresh));
        entry = &_passPriors.back();
    }
    while (static_cast<int>(entry->logRows.size()) < step) {
        const int m = static_cast<int>(entry->logRows.size()) + 1;
        std::vector<double> row(static_cast<std::size_t>(m) + 1);
        for (int k = 0; k <= m; ++k)
            row[k] = std::log(entry->prior[k]);
        entry->logRows.push_back(std::move(row));
        UpdatePassPrior(entry->prior, m);
    }
    return entry->logRows[step - 1].data();
}
