#pragma once

#include <vector>

#include "ComputationScratch.h"

// One update of the copy-number distributions of a sequence: for each strand given, the
// posterior probability that it holds k = 0, 1, 2, ... motif sites, from the site weights Wx
// of the strand and a prior that makes every further copy four times less likely.
//
// With l(k) = B + ln R(k), R(k) the mean weight of the placements of k sites (R(0) = 1) and
// B the plus-strand background score, the posterior of k copies after evaluating copy
// numbers 0..n is exp(t(k) - lnS) with t(k) = l(k) + ln prior(k) and
// lnS = B + ln sum_j exp(t(j) - B).
//
// The open-ended update adds copy numbers while their sites fit and the last one has a
// posterior of at least 0.001, rescaling its prior after every step; the second strand's
// pass starts from the prior the first one left. The bounded update evaluates every copy
// number up to M with a fixed prior and keeps the posteriors of the last one whose
// likelihood is finite.
class CopyNumberUpdate {
  public:
    // L and W of the sequence and motif, B the plus-strand background score.
    CopyNumberUpdate(ComputationScratch& scratch, int L, int W, double B);

    // Adds a strand: its L weights and the vector that receives its probabilities. The
    // plus strand comes first when both are updated. Weights held scaled down by
    // exp(-logScale) count as exp(logScale) times their value. windowSum, when known, is
    // the sum of weights 0..L-W added from 0 up (the summed weight of one site).
    void AddStrand(const double* weights, std::vector<double>& probabilities, double logScale = 0.0,
                   const double* windowSum = nullptr);

    // Open-ended update of the strands added, with one-copy prior p. levelHint is the number
    // of copy numbers the previous update of this sequence evaluated; it is updated.
    void OpenEnded(double p, int& levelHint);
    // Bounded update: copy numbers 0..M, M >= 1.
    void Bounded(int M, double p);
    // True when a summed placement weight of strand s evaluated by the update overflowed
    // (or was not a number): that copy number then counted as impossible.
    bool Overflowed(int s) const { return _overflowed[s]; }

  private:
    int _Pass(double p, int s, int updatesBefore, int levelHint);
    void _Bound(int M, double p, int s);
    void _PlacementGeneratingFunction(int s);
    bool _RemainderNegligible(int s, int n, int top, const double* logPrior);

    // The bounded pass tries to prove the rest negligible at this copy number, then every
    // kRemainderCheckStep more, with the placements' generating function at kGridSize
    // values of z (ln z from kGridLow in steps of kGridStep).
    static constexpr int kFirstRemainderCheck = 16;
    static constexpr int kRemainderCheckStep = 8;
    static constexpr int kGridSize = 29;
    static constexpr double kGridLow = -14.0;
    static constexpr double kGridStep = 1.0;
    double _logGeneratingFunction[2][kGridSize] = {};
    double _LogLikelihood(int s, int n);
    void _Posteriors(int n, const double* logPrior, std::vector<double>& probabilities);
    void _Reserve(int levels);

    ComputationScratch& _scratch;
    int _L;
    int _W;
    double _B;
    int _strands = 0;
    const double* _weights[2] = {nullptr, nullptr};
    std::vector<double>* _probabilities[2] = {nullptr, nullptr};
    double _logScale[2] = {0.0, 0.0};
    const double* _windowSums[2] = {nullptr, nullptr};
    bool _overflowed[2] = {false, false};
};
