#pragma once

// The scoring loops of the score tables: the motif log-likelihood of windows, minus their
// background log-likelihood, and the site weights formed from those log ratios. They run for
// every sequence at every sampling step and must inline into the code that calls them, with
// the widths compiled in where they are known. So they live in a header, and each file that
// includes it gets its own copy (an unnamed namespace): the compiler then treats them as that
// file's own helpers and inlines a loop with a single caller, which it does not do for a
// function other files might share.

#include <cmath>
#include <cstdint>

#include "PWM.h"

namespace windowkernels {
namespace {

// Probability given to an unrecognised nucleotide inside a motif window.
inline constexpr double kUnknownMotifProbability = 0.001;

// Motif log-likelihood of the window at start i, position by position from the first.
inline double WindowScore(const std::int8_t* codes, int i, int W, const PWM& matrix,
                          double logUnknown) {
    const double* logs = matrix.LogValues();
    double s = 0.0;
    for (int j = 0; j < W; ++j) {
        const int c = codes[i + j];
        if (c >= 0 && c <= 3) {
            s += logs[4 * j + c];
        } else if (c == -1) {
            s += logUnknown;
        } else {
            // A raw code outside the alphabet: the matrix reports the bad column.
            const double p = matrix.GetValueAt(j, c);
            s += p == -1.0 ? logUnknown : std::log(p);
        }
    }
    return s;
}

// Hands the motif log-likelihood minus background log-likelihood of every window start
// 0..last to sink(i, logRatio), in increasing order of i: the same sums as WindowScore (and
// so VELDARINE::SegmentLogMatrixScore), in the same order for each window, four windows at a
// time so that their chains of additions overlap.
// A group of four that meets anything but A, C, G or T is redone window by window.
//
// Sequences of plain letters (every code 0..3) go through PlainWindowBlocks, where the usual
// motif widths are compile-time constants: the loop over the positions unrolls and the four
// sums stay in registers.
constexpr int kMinKernelWidth = 4;
constexpr int kMaxKernelWidth = 32;

// Windows 0, 4, 8, ... while a whole group of four fits in 0..last; returns the first start
// not handled. W is the motif width, kW the same width when known at compile time (else 0).
template <int kW, typename Sink>
int PlainWindowBlocks(const std::int8_t* codes, const double* background, int last, int W,
                      const double* logs, Sink& sink) {
    const int width = kW > 0 ? kW : W;
    int i = 0;
    for (; i + 3 <= last; i += 4) {
        const std::int8_t* c = codes + i;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int j = 0; j < width; ++j) {
            const double* row = logs + 4 * j;
            s0 += row[c[j]];
            s1 += row[c[j + 1]];
            s2 += row[c[j + 2]];
            s3 += row[c[j + 3]];
        }
        sink(i, s0 - background[i]);
        sink(i + 1, s1 - background[i + 1]);
        sink(i + 2, s2 - background[i + 2]);
        sink(i + 3, s3 - background[i + 3]);
    }
    return i;
}

template <int kW = kMinKernelWidth, typename Sink>
int PlainWindowBlocksOfWidth(const std::int8_t* codes, const double* background, int last, int W,
                             const double* logs, Sink& sink) {
    if constexpr (kW > kMaxKernelWidth) {
        return PlainWindowBlocks<0>(codes, background, last, W, logs, sink);
    } else {
        if (W == kW)
            return PlainWindowBlocks<kW>(codes, background, last, W, logs, sink);
        return PlainWindowBlocksOfWidth<kW + 1>(codes, background, last, W, logs, sink);
    }
}

template <typename Sink>
void ForEachWindowLogRatio(const std::int8_t* codes, const double* background, int last, int W,
                           const PWM& matrix, bool onlyNucleotides, Sink sink) {
    const double logUnknown = std::log(kUnknownMotifProbability);
    const double* logs = matrix.LogValues();
    int i = 0;
    // Every code is 0..3: no window needs a closer look.
    if (onlyNucleotides)
        i = PlainWindowBlocksOfWidth(codes, background, last, W, logs, sink);
    for (; i + 3 <= last; i += 4) {
        const std::int8_t* c = codes + i;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        bool plain = true;
        for (int j = 0; j < W; ++j) {
            const unsigned c0 = static_cast<unsigned>(c[j]);
            const unsigned c1 = static_cast<unsigned>(c[j + 1]);
            const unsigned c2 = static_cast<unsigned>(c[j + 2]);
            const unsigned c3 = static_cast<unsigned>(c[j + 3]);
            if ((c0 | c1 | c2 | c3) > 3u) {
                plain = false;
                break;
            }
            const double* row = logs + 4 * j;
            s0 += row[c0];
            s1 += row[c1];
            s2 += row[c2];
            s3 += row[c3];
        }
        if (plain) {
            sink(i, s0 - background[i]);
            sink(i + 1, s1 - background[i + 1]);
            sink(i + 2, s2 - background[i + 2]);
            sink(i + 3, s3 - background[i + 3]);
        } else {
            for (int k = i; k < i + 4; ++k)
                sink(k, WindowScore(codes, k, W, matrix, logUnknown) - background[k]);
        }
    }
    for (; i <= last; ++i)
        sink(i, WindowScore(codes, i, W, matrix, logUnknown) - background[i]);
}

// The weights of the whole windows 0..last of a strand, their log ratios left in
// logRatios[0..last]; returns the sum of the weights, added from window 0 up.
inline double WindowWeights(const std::int8_t* codes, const double* background,
                            const std::uint8_t* open, double* wx, double* logRatios, int last,
                            int W, const PWM& matrix, bool onlyNucleotides) {
    // Scores first, exponentials after: a loop that calls exp keeps no sums in registers
    // across the calls, so the scoring loop is kept free of them.
    ForEachWindowLogRatio(codes, background, last, W, matrix, onlyNucleotides,
                          [&](int i, double logRatio) { logRatios[i] = logRatio; });
    double sum = 0.0;
    for (int i = 0; i <= last; ++i) {
        const double w = open[i] == 0 ? 0.0 : static_cast<double>(open[i]) * std::exp(logRatios[i]);
        wx[i] = w;
        sum += w;
    }
    return sum;
}

} // namespace
} // namespace windowkernels
