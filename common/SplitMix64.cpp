#include "SplitMix64.h"

std::uint64_t SplitMix64::Mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::uint64_t SplitMix64::Next() {
    _state += 0x9e3779b97f4a7c15ULL;
    return Mix(_state);
}

std::uint64_t SplitMix64::Below(std::uint64_t n) {
    // Reject the top partial block of 2^64 so that no value is favoured.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x;
    do
        x = Next();
    while (x >= limit);
    return x % n;
}

double SplitMix64::Uniform() {
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}
