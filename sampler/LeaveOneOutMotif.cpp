/*
 * Begin stores the total counts of a pass and empties the row table; Build then fills a motif row
 * by row, computing a table row on first demand and copying it from then on.
 */
#include "LeaveOneOutMotif.h"

#include <algorithm>
#include <cstddef>

void LeaveOneOutMotif::Begin(const CountRows& whole, const std::array<double, 4>& pseudoCounts,
                             int W) {
    _W = std::max(W, 0);
    _whole = whole;
    _whole.resize(static_cast<std::size_t>(_W), {0, 0, 0, 0});
    _pseudoCounts = pseudoCounts;
    _rows.resize(static_cast<std::size_t>(_W) * kKeys);
    // Clearing the flags is enough to drop the rows of the last pass, since a table row is read
    // only once its flag is set.
    _built.assign(static_cast<std::size_t>(_W) * kKeys, 0);
}

void LeaveOneOutMotif::Build(const CountRows& removed, PWM& motif) {
    motif.BeginRows(_W, _pseudoCounts);
    for (int i = 0; i < _W; ++i) {
        const std::array<int, 4>& out = removed[i];
        int key = 0;
        bool cached = true;
        for (int j = 3; j >= 0; --j) {
            cached = cached && out[j] >= 0 && out[j] < kCachedRemovals;
            // A base-3 number with out[0] as lowest digit: removals {1, 0, 2, 0} give 1 + 2 * 9 =
            // 19. It is used only when all four are in range.
            key = key * kCachedRemovals + out[j];
        }
        auto buildRow = [&](CachedRow& row) {
            std::array<int, 4> counts;
            for (int j = 0; j < 4; ++j)
                counts[j] = _whole[i][j] - out[j];
            PWM::CountRow(counts, _pseudoCounts, row.values, row.logs);
        };
        if (!cached) {
            CachedRow row;
            buildRow(row);
            motif.SetRow(i, row.values, row.logs);
            continue;
        }
        const std::size_t slot = static_cast<std::size_t>(i) * kKeys + key;
        if (!_built[slot]) {
            buildRow(_rows[slot]);
            _built[slot] = 1;
        }
        motif.SetRow(i, _rows[slot].values, _rows[slot].logs);
    }
}
