#pragma once

#include <cstdint>
#include <cstring>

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
