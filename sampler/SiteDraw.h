#pragma once

// Drawing the starts of sites on one strand from its weights: in proportion to them (the
// sampling steps), or the largest first (convergence). Seeded runs depend on every bit of
// these loops and on every uniform number they take, so each normalises with the very
// divisions and running sums a copied, normalised distribution would use.

#include <ostream>
#include <vector>

#include "Log.h"
#include "RandomNumber.h"

enum class StartPick { Sample, Best };

// The lines a draw prints, after the general complaint, when there is nothing to draw from
// and when the draws of one call used up every start.
struct DrawWarnings {
    const char* empty;
    const char* exhausted;
};

namespace sitedraw {

// Draws one index in proportion to weights[i] / sum: the running sum of the normalised
// weights, from index 0 up, against one uniform number (the first index where it reaches
// the number wins). size when it never does, which only weights that are not numbers cause.
template <typename Weight> int SampleIndex(const Weight* weights, int size, double sum) {
    RandomNumber random;
    const double u = static_cast<double>(random.GetUniform());
    double running = 0.0;
    for (int i = 0; i < size; ++i) {
        running += static_cast<double>(weights[i]) / sum;
        if (running >= u)
            return i;
    }
    return size;
}

// Index of the largest normalised weight, the first among equal ones.
template <typename Weight> int BestIndex(const Weight* weights, int size, double sum) {
    int best = 0;
    double bestValue = static_cast<double>(weights[0]) / sum;
    for (int i = 1; i < size; ++i) {
        const double value = static_cast<double>(weights[i]) / sum;
        if (value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

// Zeroes the starts [start, start + length) of normalised weights (a range reaching in
// front of 0 is moved to 0 without losing length) and normalises again. False when no
// weight is left; a range starting past the end changes nothing.
inline bool MaskAndNormalize(std::vector<double>& weights, int start, int length) {
    const int size = static_cast<int>(weights.size());
    if (start < 0)
        start = 0;
    if (start >= size)
        return true;
    const int end = static_cast<long long>(start) + length > size ? size : start + length;
    for (int i = start; i < end; ++i)
        weights[i] = 0.0;
    double sum = 0.0;
    for (double w : weights)
        sum += w;
    if (sum == 0.0)
        return false;
    for (double& w : weights)
        w /= sum;
    return true;
}

} // namespace sitedraw

// Chooses n non-overlapping starts from weights[0..size) into starts[0..n) (entries left
// untouched where no start is drawn). After each pick of a multi-site call the starts whose
// window of motifWidth letters would overlap the site, and the one right after it, leave the
// draw. The weights are normalised on the fly for the first pick, by knownSum when given
// (their sum from index 0 up); only further picks of the same call work on a normalised copy,
// in the buffer normalizedBuffer() hands out (asked for only then, reused from call to call).
template <typename Weight, typename Buffer>
void DrawStarts(std::vector<int>& starts, int n, const Weight* weights, int size,
                const double* knownSum, StartPick pick, int motifWidth,
                const DrawWarnings& warnings, Buffer normalizedBuffer) {
    using sitedraw::BestIndex;
    using sitedraw::MaskAndNormalize;
    using sitedraw::SampleIndex;
    if (size < 1) {
        Log::Stream() << "--Error-- Distribution(): length of vector should be greater than 0."
                      << std::endl;
        Log::Stream() << warnings.empty << std::endl;
        return;
    }
    double sum = 0.0;
    if (knownSum != nullptr) {
        sum = *knownSum;
    } else {
        for (int i = 0; i < size; ++i)
            sum += static_cast<double>(weights[i]);
    }
    if (sum == 0.0) {
        Log::Stream()
            << "--Error-- Distribution(): Problems normalizing distribution -> reset to NULL."
            << std::endl;
        Log::Stream() << warnings.empty << std::endl;
        return;
    }
    if (n < 1)
        return;
    int s =
        pick == StartPick::Sample ? SampleIndex(weights, size, sum) : BestIndex(weights, size, sum);
    // Weights that are not numbers let no start win the draw; no site is placed then, and
    // never one past the end of the sequence.
    if (s >= size)
        return;
    starts[0] = s;
    if (n == 1)
        return;

    std::vector<double>& normalized = normalizedBuffer();
    normalized.resize(size);
    for (int i = 0; i < size; ++i)
        normalized[i] = static_cast<double>(weights[i]) / sum;
    for (int i = 0;;) {
        if (!MaskAndNormalize(normalized, s - motifWidth + 1, 2 * motifWidth)) {
            Log::Stream() << "--Warning-- Distribution::ApplyMask(): all position set to 0 -> "
                             "reset dsitribution to NULL."
                          << std::endl;
            Log::Stream() << warnings.exhausted << std::endl;
            return;
        }
        if (++i == n)
            return;
        s = pick == StartPick::Sample ? SampleIndex(normalized.data(), size, 1.0)
                                      : BestIndex(normalized.data(), size, 1.0);
        if (s >= size)
            return;
        starts[i] = s;
    }
}
