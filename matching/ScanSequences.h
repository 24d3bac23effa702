#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SequenceObject.h"
#include "TripletTable.h"

// The sequences a motif scan reads, held flat on the input strand only: one code per letter
// (A 0, C 1, G 2, T 3, 4 for any other letter), and the letters at p, p+1 and p+2 as one
// number (25 * first + 5 * second + third) so that a window's score looks three columns up
// at once. The reverse strand is never stored: a scanner reads it through the reverse
// complement of its matrix. Built once and scanned by every motif, whatever its width.
class ScanSequences {
  public:
    static constexpr std::uint8_t kUnknown = triplet::kUnknown;

    explicit ScanSequences(const std::vector<const SequenceObject*>& sequences);

    int Size() const { return static_cast<int>(_lengths.size()); }
    int Length(int i) const { return _lengths[i]; }
    long long TotalLength() const { return _totalLength; }
    const std::uint8_t* Codes(int i) const { return _codes.data() + _offset[i]; }
    // Defined for positions up to Length(i) - 3.
    const std::uint8_t* Triplets(int i) const { return _triplets.data() + _offset[i]; }

    // Windows of this width that hold no unknown letter, on one strand of every sequence:
    // the windows a scan scores.
    long long KnownWindows(int width) const;

  private:
    std::vector<int> _lengths;
    std::vector<std::size_t> _offset;
    long long _totalLength = 0;
    std::vector<std::uint8_t> _codes;
    std::vector<std::uint8_t> _triplets;
    // Lengths of the stretches of known letters, sequence by sequence.
    std::vector<int> _knownStretches;
};
