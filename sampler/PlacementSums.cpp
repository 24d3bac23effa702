#include "PlacementSums.h"

#include <algorithm>
#include <cstddef>

namespace {

// Strands longer than this go one level at a time: a batch of levels keeps the F of every
// level of the batch for the whole strand, which would no longer stay in the cache.
constexpr int kLongStrand = 1 << 15;
// Levels swept together at most, and the most doubles the F of one batch may take.
constexpr int kMaxBatch = 16;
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
    const int W = _W;
    const int t0 = _levels;
    const int top0 = _L - t0 * W;
    const int firstTop = top0 - W; // last start of level t0 + 1
    const std::size_t rows = static_cast<std::size_t>(firstTop) + 1;
    const int limit = static_cast<int>(std::max<std::size_t>(1, kBatchBudget / (rows * 2)));
    const int B = std::min({count, kMaxBatch, limit});

    const std::size_t stride = static_cast<std::size_t>(B) + 1;    // pairs per ring row
    const std::size_t productStride = static_cast<std::size_t>(B); // pairs per product row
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

    int here = top0 % ringRows;          // ring row of x
    int after = (top0 + 1) % ringRows;   // ring row of x + 1
    int further = (top0 + W) % ringRows; // ring row of x + W
    // d = top0 - x = levels * W + offset, kept without dividing at every start.
    int levels = 0;
    int offset = 0;
    for (int x = top0; x >= 0; --x) {
        const int active = std::min(B, levels);
        // The level whose last start is x, when there is one, is the highest active one:
        // its suffix sum starts with its first product.
        const bool fresh = offset == 0 && levels >= 1 && levels <= B;
        const int ordinary = fresh ? active - 1 : active;
        Pair* __restrict r = ring + static_cast<std::size_t>(here) * stride;
        const Pair* __restrict n = ring + static_cast<std::size_t>(after) * stride;
        const Pair* __restrict f = ring + static_cast<std::size_t>(further) * stride;
        const Pair w = {weights0[x], weights1[x]};
        if (x >= W) { // suffix sums below W are never read
            const Pair f0 = {input0[x], input1[x]};
            r[0] = x == top0 ? f0 : n[0] + f0;
            if (active > 0) {
                Pair* __restrict p = products + static_cast<std::size_t>(x) * productStride;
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
            }
        } else {
            Pair* __restrict p = products + static_cast<std::size_t>(x) * productStride;
            for (int b = 0; b < active; ++b)
                p[b] = f[b] * w;
        }
        here = here == 0 ? ringRows - 1 : here - 1;
        after = after == 0 ? ringRows - 1 : after - 1;
        further = further == 0 ? ringRows - 1 : further - 1;
        if (++offset == W) {
            offset = 0;
            ++levels;
        }
    }

    // The summed weight of each new level, added from start 0 upwards: two levels of both
    // strands at a time, each sum in a register of its own (the levels end W starts apart).
    for (int b = 0; b < B; b += 2) {
        Pair low = {0.0, 0.0};
        Pair high = {0.0, 0.0};
        const Pair* p = products + b;
        const int lowTop = top0 - (b + 1) * W;
        int x = 0;
        if (b + 1 < B) {
            const int highTop = lowTop - W;
            for (; x <= highTop; ++x, p += productStride) {
                low += p[0];
                high += p[1];
            }
        }
        for (; x <= lowTop; ++x, p += productStride)
            low += p[0];
        _totals[0].push_back(low[0]);
        if (_strands > 1)
            _totals[1].push_back(low[1]);
        if (b + 1 < B) {
            _totals[0].push_back(high[0]);
            if (_strands > 1)
                _totals[1].push_back(high[1]);
        }
    }

    _levels = t0 + B;
    if (_levels < _maxLevel) {
        // The F of the highest level is the input of the next sweep.
        const int top = _L - _levels * W;
        for (int s = 0; s < _strands; ++s) {
            double* carry = _carry.data() + static_cast<std::size_t>(s) * _L;
            const Pair* p = products + (B - 1);
            for (int x = 0; x <= top; ++x)
                carry[x] = p[static_cast<std::size_t>(x) * productStride][s];
        }
    }
}
