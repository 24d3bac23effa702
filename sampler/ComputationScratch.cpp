#include "ComputationScratch.h"

#include <algorithm>
#include <cmath>

#include "utilities.h"

namespace {

// Each further copy of the motif is four times less likely a priori than the one before.
constexpr double kPriorDecay = 4.0;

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

ComputationScratch::PassPrior& ComputationScratch::_CachedPassPrior(double p, int updatesBefore) {
    for (PassPrior& candidate : _passPriors)
        if (candidate.state.p == p && candidate.state.updatesBefore == updatesBefore)
            return candidate;
    if (_passPriors.size() >= kMaxPassPriors)
        _passPriors.clear();
    PassPrior fresh;
    fresh.state.p = p;
    fresh.state.updatesBefore = updatesBefore;
    fresh.state.prior = {1.0 - p, p};
    for (int n = 1; n <= updatesBefore; ++n)
        UpdatePassPrior(fresh.state.prior, n);
    _passPriors.push_back(std::move(fresh));
    return _passPriors.back();
}

const double* ComputationScratch::_ReplayedPassPrior(double p, int updatesBefore, int step,
                                                     const PassState* from) {
    PassState& replay = _replay;
    const bool continues = !replay.prior.empty() && replay.p == p &&
                           replay.updatesBefore == updatesBefore && replay.updates < step &&
                           (from == nullptr || replay.updates >= from->updates);
    if (!continues) {
        if (from != nullptr) {
            replay = *from;
        } else {
            replay.p = p;
            replay.updatesBefore = updatesBefore;
            replay.updates = 0;
            replay.prior = {1.0 - p, p};
            for (int n = 1; n <= updatesBefore; ++n)
                UpdatePassPrior(replay.prior, n);
        }
    }
    while (replay.updates < step - 1) {
        ++replay.updates;
        UpdatePassPrior(replay.prior, replay.updates);
    }
    _replayedRow.resize(static_cast<std::size_t>(step) + 1);
    for (int k = 0; k <= step; ++k)
        _replayedRow[k] = std::log(replay.prior[k]);
    return _replayedRow.data();
}

const double* ComputationScratch::LogPassPrior(double p, int updatesBefore, int step) {
    // A pass that starts after many updates of the other strand's belongs to a long strand:
    // its rows are never kept, nor its starting prior, which is as long as those updates.
    if (updatesBefore > kCachedPassSteps)
        return _ReplayedPassPrior(p, updatesBefore, step, nullptr);
    PassPrior& entry = _CachedPassPrior(p, updatesBefore);
    const int kept = std::min(step, kCachedPassSteps);
    while (static_cast<int>(entry.logRows.size()) < kept) {
        const int m = static_cast<int>(entry.logRows.size()) + 1;
        std::vector<double> row(static_cast<std::size_t>(m) + 1);
        for (int k = 0; k <= m; ++k)
            row[k] = std::log(entry.state.prior[k]);
        entry.logRows.push_back(std::move(row));
        UpdatePassPrior(entry.state.prior, m);
        entry.state.updates = m;
    }
    if (step <= kCachedPassSteps)
        return entry.logRows[step - 1].data();
    return _ReplayedPassPrior(p, updatesBefore, step, &entry.state);
}
