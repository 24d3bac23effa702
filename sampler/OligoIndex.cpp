#include "OligoIndex.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "Log.h"

namespace VELDARINE {

namespace {

// Place value 4^exponent of one oligo digit: computed in floating point and truncated. The
// index is accumulated modulo 2^32, so oligos longer than 15 wrap instead of overflowing.
std::uint32_t OligoPlaceValue(int exponent) {
    if (exponent >= 16)
        return 0;
    return static_cast<std::uint32_t>(std::pow(4.0, exponent));
}

} // namespace

int Site2Index(const SequenceObject& sequence, strand_modes strand, int start, int k) {
    if (k < 0) {
        Log::Stream() << "Error: Site2index   order set to value smaller than 0, returning -1."
                      << std::endl;
        return -1;
    }
    if (start < 0) {
        Log::Stream() << "Error: Site2index   start set to value smaller than 0, returning -1."
                      << std::endl;
        return -1;
    }
    std::uint32_t index = 0;
    for (int i = 0; i < k; ++i) {
        const int code = sequence.GetNucleotideAt(strand, start + i);
        if (code == -1)
            return -1;
        index += static_cast<std::uint32_t>(code) * OligoPlaceValue(k - 1 - i);
    }
    return static_cast<int>(index);
}

void Index2Site(std::string& text, int index, int k) {
    // Held in double: every value stays an integer well inside the exact range, and the
    // comparisons with 3p cannot overflow for long oligos.
    double remaining = index;
    for (int i = k; i >= 1; --i) {
        const double p = std::pow(4.0, i - 1);
        char letter;
        if (remaining >= 3 * p) {
            letter = 'T';
            remaining -= 3 * p;
        } else if (remaining >= 2 * p) {
            letter = 'G';
            remaining -= 2 * p;
        } else if (remaining >= p) {
            letter = 'C';
            remaining -= p;
        } else if (remaining >= 0) {
            letter = 'A';
        } else {
            letter = 'n';
        }
        const std::size_t position = static_cast<std::size_t>(k - i);
        if (position < text.size())
            text[position] = letter;
        else
            text.push_back(letter);
    }
}

} // namespace VELDARINE
