#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// e^x for x <= 0, written out in plain double arithmetic so that loops over many windows
// vectorise and every platform computes the same bits (no library call, no fused
// multiply-add): x = n ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series to the 13th
// term (relative error below 2e-16), times 2^n built from the exponent bits. Below -708 the
// result is 0, where e^x would be subnormal.
inline double ExpOfNonPositive(double x) {
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2High = 0.6931471803691238;    // ln 2 to 32 bits
    constexpr double kLn2Low = 1.9082149292705877e-10; // the rest
    // Adding and subtracting 1.5 * 2^52 rounds to the nearest whole number.
    constexpr double kRound = 6755399441055744.0;
    if (x < -708.0)
        return 0.0;
    const double shifted = x * kLog2e + kRound;
    const double n = shifted - kRound;
    const double r = (x - n * kLn2High) - n * kLn2Low;
    double p = 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const std::int64_t exponent = static_cast<std::int64_t>(n) + 1023;
    const std::uint64_t bits = static_cast<std::uint64_t>(exponent) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// values[j] = open[j] ? ExpOfNonPositive(values[j] - shift) : 0.0 for j < count, the same bits,
// two windows at a time where the processor has SSE2 (every x86-64 one): the same operations
// in the same order on both lanes, with 2^n made from the bits of the rounded sum (for
// -1022 <= n <= 0 it is 1.5 * 2^52 + n exactly, so its lowest bits are n itself) and the
// windows below -708 or closed masked to 0 rather than branched over. A closed window may
// score above the shift; its value is computed and thrown away. Returns sum plus the values
// added one by one in window order, as a loop after this one would add them: taken in the
// same pass, the additions overlap the exponentials of the windows after.
inline double MaskedExpOfNonPositive(double* values, const std::uint8_t* open, int count,
                                     double shift, double sum) {
    int j = 0;
#if defined(__SSE2__)
    const __m128d log2e = _mm_set1_pd(1.4426950408889634);
    const __m128d ln2High = _mm_set1_pd(0.6931471803691238);
    const __m128d ln2Low = _mm_set1_pd(1.9082149292705877e-10);
    const __m128d round = _mm_set1_pd(6755399441055744.0);
    const __m128d lowest = _mm_set1_pd(-708.0);
    const __m128d shiftBy = _mm_set1_pd(shift);
    const __m128i bias = _mm_set1_epi64x(1023);
    auto step = [](__m128d p, __m128d r, double c) {
        return _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(c));
    };
    for (; j + 2 <= count; j += 2) {
        const __m128d x = _mm_sub_pd(_mm_loadu_pd(values + j), shiftBy);
        const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, log2e), round);
        const __m128d n = _mm_sub_pd(shifted, round);
        const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(n, ln2High)), _mm_mul_pd(n, ln2Low));
        __m128d p = _mm_set1_pd(1.0 / 479001600.0);
        p = step(p, r, 1.0 / 39916800.0);
        p = step(p, r, 1.0 / 3628800.0);
        p = step(p, r, 1.0 / 362880.0);
        p = step(p, r, 1.0 / 40320.0);
        p = step(p, r, 1.0 / 5040.0);
        p = step(p, r, 1.0 / 720.0);
        p = step(p, r, 1.0 / 120.0);
        p = step(p, r, 1.0 / 24.0);
        p = step(p, r, 1.0 / 6.0);
        p = step(p, r, 0.5);
        p = step(p, r, 1.0);
        p = step(p, r, 1.0);
        const __m128i bits = _mm_slli_epi64(_mm_add_epi64(_mm_castpd_si128(shifted), bias), 52);
        const __m128d value = _mm_mul_pd(p, _mm_castsi128_pd(bits));
        const __m128d keep = _mm_and_pd(
            _mm_cmpnlt_pd(x, lowest),
            _mm_castsi128_pd(_mm_set_epi64x(open[j + 1] != 0 ? -1 : 0, open[j] != 0 ? -1 : 0)));
        const __m128d kept = _mm_and_pd(value, keep);
        _mm_storeu_pd(values + j, kept);
        sum += _mm_cvtsd_f64(kept);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(kept, kept));
    }
#endif
    for (; j < count; ++j) {
        values[j] = open[j] ? ExpOfNonPositive(values[j] - shift) : 0.0;
        sum += values[j];
    }
    return sum;
}
