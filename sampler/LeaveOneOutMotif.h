#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "PWM.h"

// The motif of an alignment without the sites of one sequence, for every sequence of a pass.
//
// Row i of such a matrix depends only on the whole alignment's counts at i, which stay the
// same for the pass, and on the letters the left-out sites hold at i. A sequence holds one
// or two sites, so at each position each letter is removed 0, 1 or 2 times: the rows of
// those 3^4 cases are built once per pass, with the same operations as a rebuild from the
// reduced counts, and then copied. Other cases are built as they come.
class LeaveOneOutMotif {
  public:
    // A new pass: the counts of the whole alignment (W rows) and the pseudo-counts.
    void Begin(const CountRows& whole, const std::array<double, 4>& pseudoCounts, int W);
    // `motif` becomes the matrix of the whole counts less `removed` (W rows, each entry at
    // most the whole count), value for value what RebuildMatrix gives from the difference.
    void Build(const CountRows& removed, PWM& motif);

  private:
    static constexpr int kCachedRemovals = 3; // 0, 1 or 2 of a letter
    static constexpr int kKeys =
        kCachedRemovals * kCachedRemovals * kCachedRemovals * kCachedRemovals;

    struct CachedRow {
        double values[4];
        double logs[4];
    };

    CountRows _whole;
    std::array<double, 4> _pseudoCounts{};
    int _W = 0;
    std::vector<CachedRow> _rows;     // W x kKeys
    std::vector<std::uint8_t> _built; // W x kKeys
};
