#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "SiteLocation.h"
#include "TripletTable.h"

// Every sequence of a search held flat for one motif width W, for the passes that visit all
// windows (refinement, site calls, controls): the letters of both strands as codes 0-3 (4
// for any other letter), the background log-likelihood of every window (the sampler's window
// rule, so motif scores mean the same thing in both), and which window starts are open.
//
// A sequence of length L has L - W + 1 windows per strand (none when L < W); window j of the
// reverse strand starts at reverse-strand position j.
class SequenceSet {
  public:
    static constexpr std::uint8_t kUnknown = triplet::kUnknown;

    SequenceSet(const std::vector<const SequenceObject*>& sequences,
                const BackgroundModel& background, int width, bool bothStrands);

    int Size() const { return static_cast<int>(_lengths.size()); }
    int Width() const { return _width; }
    bool BothStrands() const { return _bothStrands; }
    int Length(int i) const { return _lengths[i]; }
    int Windows(int i) const { return _windows[i]; }
    long long TotalLength() const { return _totalLength; }
    long long TotalWindows() const { return _totalWindows; }
    int LongestWindows() const { return _longestWindows; }
    const std::array<double, 4>& Frequencies() const { return _frequencies; }

    const std::uint8_t* Codes(int i, bool forward) const {
        return (forward ? _plusCodes : _minusCodes).data() + _letterOffset[i];
    }
    const double* BackgroundScores(int i, bool forward) const {
        return (forward ? _plusBackground : _minusBackground).data() + _windowOffset[i];
    }
    // The letters at p, p+1 and p+2 as one number, 25 * first + 5 * second + third (codes
    // 0-4): window scores look three motif columns up at once. Defined for p <= L - 3.
    const std::uint8_t* Triplets(int i, bool forward) const {
        return (forward ? _plusTriplets : _minusTriplets).data() + _letterOffset[i];
    }
    // 1 where a site may start, 0 where an earlier motif's site blocks it.
    const std::uint8_t* Open(int i, bool forward) const {
        return (forward ? _plusOpen : _minusOpen).data() + _windowOffset[i];
    }

    // Closes starts start .. start+count-1 of one strand (clipped to the windows).
    void Close(int i, bool forward, int start, int count);
    // Closes the starts around a reported site on both strands, as the sampler does between
    // the motifs of a run: on the site's strand, starts within W - overlap of its start; on
    // the other strand the same window around the mirrored start.
    void CloseAround(const SiteLocation& site, int overlap);
    // The same around a site of another width than this set's windows.
    void CloseAround(const SiteLocation& site, int siteWidth, int overlap);
    // Opens every window again.
    void OpenAll();
    // Takes the open windows of another set: sequence i here takes those of sequence
    // source[i] there, provided the two have the same number of windows (a subset of a
    // set, or shuffled copies, follow their originals).
    void CopyOpenWindows(const SequenceSet& other, const std::vector<int>& source);

  private:
    int _width;
    bool _bothStrands;
    std::vector<int> _lengths;
    std::vector<int> _windows;
    std::vector<std::size_t> _letterOffset;
    std::vector<std::size_t> _windowOffset;
    long long _totalLength = 0;
    long long _totalWindows = 0;
    int _longestWindows = 0;
    std::array<double, 4> _frequencies{0.25, 0.25, 0.25, 0.25};
    std::vector<std::uint8_t> _plusCodes, _minusCodes;
    std::vector<std::uint8_t> _plusTriplets, _minusTriplets;
    std::vector<double> _plusBackground, _minusBackground;
    std::vector<std::uint8_t> _plusOpen, _minusOpen;
};
