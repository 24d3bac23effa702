#pragma once

#include "SearchShape.h"

// What the Gibbs sampler holds in memory and how long it runs, by the shape of what it
// searches: the figures of the specified search, and the sampler's part of discovery's (each
// restart runs one). Measured as peak resident memory and wall time over inputs of many short
// sequences, a few long ones and one long sequence among short ones; each figure is above
// every peak seen.
class SamplerFootprint {
  public:
    static constexpr long long kMegabyte = 1LL << 20;
    // The process before any input: code, libraries, streams, the allocator's first arenas
    // (5 MB measured).
    static constexpr long long kBaseBytes = 8 * kMegabyte;

    // A sequence in memory: a code per letter on each strand, and the object with its name and
    // header (shuffled copies take less; counted alike).
    static constexpr long long kSequenceBytesPerLetter = 2;
    static constexpr long long kSequenceBytes = 256;

    // The sampler's score tables: window background scores (8 bytes) and masks (1) on each
    // strand, per letter; per sequence the tables' own objects, copy-number vectors and the
    // run's maps (1.7 KB measured over 20,000 sequences of 50 letters).
    static constexpr long long kTableBytesPerLetter = 18;
    static constexpr long long kTableBytesPerSequence = 2048;
    // The sampler's work space, sized by the longest sequence it scores: the weights of both
    // strands, the placement sums of both strands, the log ratios of one and the weights of a
    // draw (8 bytes each per letter), and the copy numbers' tables (38 measured).
    static constexpr long long kScratchBytesPerLongestLetter = 56;
    // The kept rows of the copy-number priors (at most 1.1 MB) and the levels of short strands'
    // placement sums swept together (at most 2 MB).
    static constexpr long long kScratchBytes = 4 * kMegabyte;

    // Bytes the specified search holds at its peak (no margin, no background model).
    static long long SpecifiedSearchBytes(const SearchShape& shape);
    // Nanoseconds of one motif search of the sampler over these letters, the longest
    // sequence this long.
    static double Nanoseconds(const SearchShape& shape, double letters, double longest);
};
