#pragma once

#include <vector>

// Summed weight of every placement of n non-overlapping sites on a strand, for n = 1, 2, ...
//
// A placement of n sites of width W on a strand of length L is a set of starts
// x1 < ... < xn with x(j+1) >= xj + W and xn <= L - W; its weight is the product of the
// site weights at its starts. The sums are built from the last site backwards:
//   F_1(x) = w[x],   F_t(x) = S_{t-1}(x + W) * w[x],
// where S_t(x) adds F_t over the starts from x up to the last one that fits (L - tW),
// accumulated from that last start downwards, and the summed weight of level t adds F_t
// over the starts 0 .. L - tW from 0 upwards. These are exactly the operations, in the same
// order, that VELDARINE::ComputeNInstancesProbability performs for a single n when it
// rebuilds F_1 .. F_n from scratch: its values do not depend on n once they are indexed by
// absolute start, so keeping them lets every further level cost one pass instead of n.
//
// Each level's suffix sum is a chain of dependent additions. Short strands sweep several
// levels at once, each level trailing the one below by W starts, so that all the chains
// advance side by side; the two strands of a sequence share the sweep. Long strands, where
// a batch of levels would not fit the cache, go one level at a time in place.
class PlacementSums {
  public:
    // Starts over with the weights of `strands` strands (1 or 2), each of length L, for sites
    // of width W >= 1. Level 1 is computed at once, or taken from levelOne[s] where given
    // (the weights 0..L-W added from 0 up). The weights must stay in place and unchanged
    // while further levels are added.
    void Begin(int strands, const double* const* weights, int L, int W,
               const double* const* levelOne = nullptr);

    int Levels() const { return _levels; }
    // Highest number of sites that fits: L / W (0 when not even one does).
    int MaxLevel() const { return _maxLevel; }
    // Adds levels until `level` (at most MaxLevel()) is available.
    void ExtendTo(int level);
    // Summed weight of the placements of n sites on strand s, for 1 <= n <= Levels().
    double Total(int s, int n) const { return _totals[s][n]; }

  private:
    // Two doubles handled by one instruction: the two strands of a sequence. Each lane is an
    // ordinary IEEE operation, so the results are those of the scalar code.
    typedef double Pair __attribute__((vector_size(16)));

    void _Sweep(int count);
    template <int B> void _SweepLevels();
    void _StepInPlace();
    // Weight of level `_levels` at start x on strand s (the input of the next level).
    const double* _LevelInput(int s) const;

    int _strands = 0;
    int _L = 0;
    int _W = 1;
    int _levels = 0;
    int _maxLevel = 0;
    bool _inPlace = false;
    const double* _weights[2] = {nullptr, nullptr};
    std::vector<double> _totals[2];
    // F of the highest level computed, by start: _carry[s * _L + x]. Unused at level 1,
    // whose F is the weights themselves.
    std::vector<double> _carry;
    // A batched sweep: the F of every level of the batch, by start (row x holds, for each
    // strand, the levels of the batch), and the last W + 1 rows of suffix sums.
    std::vector<Pair> _products;
    std::vector<Pair> _ring;
};
