#pragma once

#include <unordered_map>
#include <vector>

#include "PlacementSums.h"

// Work space and cached tables shared by the score tables of one run (or owned by a score
// table used on its own). Nothing in here is a result: every value can be rebuilt from its
// arguments, and the tables only grow to the largest case met. One run is used by one
// thread, so one scratch is never used by two threads at once.
class ComputationScratch {
  public:
    PlacementSums sums;
    // Per copy number: l(k) = B + ln R(k), ln R(k), and l(k) + ln prior(k) of one pass.
    std::vector<double> logLikelihoods;
    std::vector<double> logRatios;
    std::vector<double> logTerms;
    // Motif minus background log-likelihood of every window of the strand being rescored.
    std::vector<double> windowLogRatios;
    // The normalised weights of a draw of several sites from one strand.
    std::vector<double> drawWeights;
    // The last W + 1 values of the placements' generating function (bounded copy numbers).
    std::vector<double> generatingRing;
    // Weights of the two strands of the score table last rescored without keeping them.
    std::vector<double> transientWeights[2];
    const void* transientOwner = nullptr;

    // ln of the number of placements of n sites of width W on a strand of length L, the
    // value VELDARINE::LogPlacementCount gives.
    double LogPlacementCount(int L, int W, int n);

    // ln of the prior weights of copy numbers 0..k without rescaling: 1 - p, p, p/4, ...,
    // each the previous one divided by 4 (the bounded prior, and the shape of every prior).
    const double* LogUnscaledPrior(double p, int k);

    // ln of the prior weights the open-ended pass sees at its step `step` (copy numbers
    // 0..step), when `updatesBefore` prior updates of an earlier pass of the same update
    // came first. The open-ended pass rescales its prior after every step, and the pass of
    // the second strand starts from the prior the first one left behind; the weights are
    // therefore a fixed function of (p, updatesBefore, step), replayed here with the very
    // operations of the pass. The first kCachedPassSteps steps are replayed once and then
    // looked up; later steps (a long strand holding many copies) are replayed on request,
    // since a table of them grows with the square of the copy number. The values returned
    // stay in place until the next call.
    const double* LogPassPrior(double p, int updatesBefore, int step);

    // Steps of the open-ended pass whose prior rows are kept, and the most sets of them.
    static constexpr int kCachedPassSteps = 64;
    static constexpr std::size_t kMaxPassPriors = 64;

  private:
    // The prior of one pass after `updates` of its own updates, from the start given by the
    // one-copy prior p and the updates of an earlier pass.
    struct PassState {
        double p = 0.0;
        int updatesBefore = 0;
        int updates = 0;
        std::vector<double> prior;
    };
    // The rows of the first steps of a pass: row m-1 holds ln prior(0..m) at step m, and
    // state is the prior after as many updates as there are rows.
    struct PassPrior {
        PassState state;
        std::vector<std::vector<double>> logRows;
    };
    PassPrior& _CachedPassPrior(double p, int updatesBefore);
    // ln prior(0..step) at a step past the kept rows, from the state of `from` (null: from
    // the start of the pass) or from the last replay when it is of the same pass and not
    // past this step.
    const double* _ReplayedPassPrior(double p, int updatesBefore, int step, const PassState* from);

    // ln placement counts by sequence length, index n, for the width _countsWidth.
    int _countsWidth = 0;
    std::unordered_map<int, std::vector<double>> _placementCounts;
    int _lastLength = -1;
    std::vector<double>* _lastCounts = nullptr;

    double _unscaledP = -1.0;
    std::vector<double> _unscaledPrior;
    std::vector<double> _logUnscaledPrior;

    std::vector<PassPrior> _passPriors;
    PassState _replay;
    std::vector<double> _replayedRow;
};
