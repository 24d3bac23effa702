#include "PlacementSums.h"

#include <algorithm>
#include <cstddef>

namespace {

// Strands longer than this go one level at a time: a batch of levels keeps the F of every
// level of the batch for the whole strand, which would no longer stay in the cache.
constexpr int kLongStrand = 1 << 15;
// Levels swept together at most, and the most doubles the F of one batch may take.
constexpr int kMaxBatch = 8;
constexpr std::size_t kBatchBudget = std::size_t{1} << 18;

} // namespace

void PlacementSums::Begin(int strands, const double* const* weights, int L, int W,
                          const double* const* levelOne) {
    _strands = std::clamp(strands, 0, 2);
    _L = std::max(L, 0);
    _W = std::max(W, 1);
    _levels = 0;
    _maxLevel = _L >= _W ? _L / _W : 0;
    _inPlace = _L > kLongStrand;
    for (int s = 0; s < 2; ++s) {
        _weights[s] = s < _strands ? weights[s] : nullptr;
        _totals[s].clear();
        _totals[s].push_back(0.0); // level 0 has no sum of its own
    }
    if (_maxLevel < 1 || _strands == 0)
        return;
    const int last = _L - _W;
    for (int s = 0; s < _strands; ++s) {
        if (levelOne != nullptr && levelOne[s] != nullptr) {
            _totals[s].push_back(*levelOne[s]);
            continue;
        }
        const double* w = _weights[s];
        double total = 0.0;
        for (int x = 0; x <= last; ++x)
            total += w[x];
        _totals[s].push_back(total);
    }
    _levels = 1;
    if (_maxLevel >= 2 && _carry.size() < static_cast<std::size_t>(_strands) * _L)
        _carry.resize(static_cast<std::size_t>(_strands) * _L);
}

void PlacementSums::ExtendTo(int level) {
    level = std::min(level, _maxLevel);
    while (_levels < level) {
        if (_inPlace)
            _StepInPlace();
        else
            _Sweep(level - _levels);
    }
}

const double* PlacementSums::_LevelInput(int s) const {
    return _levels == 1 ? _weights[s] : _carry.data() + static_cast<std::size_t>(s) * _L;
}

// One level more for every strand, in the carry array: its F turns into suffix sums from
// the top down, then into the F of the next level from the bottom up (each entry reads the
// suffix sum W starts further on, which is not overwritten yet).
void PlacementSums::_StepInPlace() {
    const int W = _W;
    const int top = _L - _levels * W;
    const int next = top - W;
    for (int s = 0; s < _strands; ++s) {
        double* a = _carry.data() + static_cast<std::size_t>(s) * _L;
        const double* w = _weights[s];
        if (_levels == 1) {
            a[top] = w[top];
            for (int x = top - 1; x >= W; --x)
                a[x] = a[x + 1] + w[x];
        } else {
            for (int x = top - 1; x >= W; --x)
                a[x] = a[x + 1] + a[x];
        }
    }
    if (_strands == 2) {
        // Both strands side by side: two independent chains of additions.
        double* a = _carry.data();
        double* b = _carry.data() + _L;
        const double* wa = _weights[0];
        const double* wb = _weights[1];
        double totalA = 0.0;
        double totalB = 0.0;
        for (int x = 0; x <= next; ++x) {
            a[x] = a[x + W] * wa[x];
            b[x] = b[x + W] * wb[x];
            totalA += a[x];
            totalB += b[x];
        }
        _totals[0].push_back(totalA);
        _totals[1].push_back(totalB);
    } else {
        double* a = _carry.data();
        const double* w = _weights[0];
        double total = 0.0;
        for (int x = 0; x <= next; ++x) {
            a[x] = a[x + W] * w[x];
            total += a[x];
        }
        _totals[0].push_back(total);
    }
    ++_levels;
}

// Levels _levels + 1 .. _levels + count in one sweep from the top start down. Slot 0 of a
// row holds the suffix sum of the level already known, slot b that of the b-th new level;
// level b's last start lies b * W below the known level's, so at start x the levels whose
// sites still fit are those with b <= (top - x) / W. Every slot holds the two strands side
// by side, so that one two-lane operation serves both (a single strand runs in both lanes).
void PlacementSums::_Sweep(int count) {
    const int top0 = _L - _levels * _W;
    const std::size_t rows = static_cast<std::size_t>(top0 - _W) + 1; // starts of level t0 + 1
    const int limit = static_cast<int>(std::max<std::size_t>(1, kBatchBudget / (rows * 2)));
    switch (std::min({count, kMaxBatch, limit})) {
    case 1:
        return _SweepLevels<1>();
    case 2:
        return _SweepLevels<2>();
    case 3:
        return _SweepLevels<3>();
    case 4:
        return _SweepLevels<4>();
    case 5:
        return _SweepLevels<5>();
    case 6:
        return _SweepLevels<6>();
    case 7:
        return _SweepLevels<7>();
    default:
        return _SweepLevels<8>();
    }
}

template <int B> void PlacementSums::_SweepLevels() {
    const int W = _W;
    const int t0 = _levels;
    const int top0 = _L - t0 * W;
    const std::size_t rows = static_cast<std::size_t>(top0 - W) + 1; // starts of level t0 + 1
    constexpr std::size_t stride = B + 1;                            // pairs per ring row
    constexpr std::size_t productStride = B;                         // pairs per product row
    const int ringRows = W + 1;
    if (_ring.size() < stride * ringRows)
        _ring.resize(stride * ringRows);
    if (_products.size() < productStride * rows)
        _products.resize(productStride * rows);
    const int second = _strands > 1 ? 1 : 0;
    const double* weights0 = _weights[0];
    const double* weights1 = _weights[second];
    const double* input0 = _LevelInput(0);
    const double* input1 = _LevelInput(second);
    Pair* ring = _ring.data();
    Pair* products = _products.data();

    // The ring rows of x, x + 1 and x + W, and d = top0 - x = levels * W + offset, all kept
    // up to date as x goes down (no division per start).
    int here = top0 % ringRows;
    int after = (top0 + 1) % ringRows;
    int further = (top0 + W) % ringRows;
    int levels = 0;
    int offset = 0;
    auto step = [&]() {
        here = here == 0 ? ringRows - 1 : here - 1;
        after = after == 0 ? ringRows - 1 : after - 1;
        further = further == 0 ? ringRows - 1 : further - 1;
        if (++offset == W) {
            offset = 0;
            ++levels;
        }
    };

    // Any start: the levels come in one by one from the top, and below W only products are
    // needed (suffix sums below W are never read).
    auto generic = [&](int x) {
        const int active = std::min(B, levels);
        // The level whose last start is x, when there is one, is the highest active one:
        // its suffix sum starts with its first product.
        const bool fresh = offset == 0 && levels >= 1 && levels <= B;
        const int ordinary = fresh ? active - 1 : active;
        Pair* __restrict r = ring + static_cast<std::size_t>(here) * stride;
        const Pair* __restrict n = ring + static_cast<std::size_t>(after) * stride;
        const Pair* __restrict f = ring + static_cast<std::size_t>(further) * stride;
        const Pair w = {weights0[x], weights1[x]};
        Pair* __restrict p = products + static_cast<std::size_t>(x) * productStride;
        if (x >= W) {
            const Pair f0 = {input0[x], input1[x]};
            r[0] = x == top0 ? f0 : n[0] + f0;
            for (int b = 0; b < ordinary; ++b) {
                const Pair product = f[b] * w;
                p[b] = product;
                r[b + 1] = n[b + 1] + product;
            }
            if (fresh) {
                const Pair product = f[active - 1] * w;
                p[active - 1] = product;
                r[active] = product;
            }
        } else {
            for (int b = 0; b < active; ++b)
                p[b] = f[b] * w;
        }
    };

    // The top: the levels come in, down to the first start where all B of them run.
    const int steadyTop = top0 - B * W - 1;
    int x = top0;
    for (; x >= 0 && x > steadyTop; --x, step())
        generic(x);
    if (x >= W) {
        // The steady state: every level runs and needs its suffix sum. The suffix sums of
        // the row above stay in registers.
        Pair sums[B + 1];
        const Pair* above = ring + static_cast<std::size_t>(after) * stride;
        for (int b = 0; b <= B; ++b)
            sums[b] = above[b];
        for (; x >= W; --x, step()) {
            Pair* __restrict r = ring + static_cast<std::size_t>(here) * stride;
            const Pair* __restrict f = ring + static_cast<std::size_t>(further) * stride;
            const Pair w = {weights0[x], weights1[x]};
            Pair* __restrict p = products + static_cast<std::size_t>(x) * productStride;
            const Pair f0 = {input0[x], input1[x]};
            sums[0] = sums[0] + f0;
            r[0] = sums[0];
            for (int b = 0; b < B; ++b) {
                const Pair product = f[b] * w;
                p[b] = product;
                sums[b + 1] = sums[b + 1] + product;
                r[b + 1] = sums[b + 1];
            }
        }
    }
    for (; x >= 0; --x, step())
        generic(x);

    // The summed weight of each new level, added from start 0 upwards, each in a register of
    // its own; the levels end W starts apart, so the higher ones drop out first.
    Pair totals[B];
    for (int b = 0; b < B; ++b)
        totals[b] = Pair{0.0, 0.0};
    const int lastAll = top0 - B * W; // last start of the highest level
    const Pair* p = products;
    int row = 0;
    for (; row <= lastAll; ++row, p += productStride)
        for (int b = 0; b < B; ++b)
            totals[b] = totals[b] + p[b];
    for (int active = B - 1; active > 0; --active) {
        const int last = top0 - active * W;
        for (; row <= last; ++row, p += productStride)
            for (int b = 0; b < active; ++b)
                totals[b] = totals[b] + p[b];
    }
    for (int b = 0; b < B; ++b) {
        _totals[0].push_back(totals[b][0]);
        if (_strands > 1)
            _totals[1].push_back(totals[b][1]);
    }

    _levels = t0 + B;
    if (_levels < _maxLevel) {
        // The F of the highest level is the input of the next sweep.
        const int top = _L - _levels * W;
        for (int s = 0; s < _strands; ++s) {
            double* carry = _carry.data() + static_cast<std::size_t>(s) * _L;
            const Pair* last = products + (B - 1);
            for (int y = 0; y <= top; ++y)
                carry[y] = last[static_cast<std::size_t>(y) * productStride][s];
        }
    }
}
