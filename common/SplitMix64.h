#pragma once

#include <cstdint>

// A small, fast generator of 64-bit words (the SplitMix64 sequence), used where discovery
// needs randomness of its own: shuffled control sequences, restart seeds, the subsets a
// restart searches. Its output is fixed by its seed on every platform, unlike the standard
// library's distributions, and it never touches the sampler's generator.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : _state(seed) {}

    std::uint64_t Next();
    // A whole number in [0, n), every value equally likely (n > 0).
    std::uint64_t Below(std::uint64_t n);
    // A number in [0, 1) with 53 random bits.
    double Uniform();

    // The generator's output function applied to one word: a stateless hash.
    static std::uint64_t Mix(std::uint64_t x);

  private:
    std::uint64_t _state;
};
