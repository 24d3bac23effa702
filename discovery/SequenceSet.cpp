#include "SequenceSet.h"

#include <algorithm>

#include "ClosedStarts.h"
#include "TripletTable.h"
#include "utilities.h"

SequenceSet::SequenceSet(const std::vector<const SequenceObject*>& sequences,
                         const BackgroundModel& background, int width, bool bothStrands)
    : _width(width), _bothStrands(bothStrands) {
    const std::size_t n = sequences.size();
    _lengths.reserve(n);
    _windows.reserve(n);
    _letterOffset.reserve(n + 1);
    _windowOffset.reserve(n + 1);
    std::size_t letters = 0, windows = 0;
    for (const SequenceObject* sequence : sequences) {
        const int length = sequence->Length();
        const int count = std::max(length - width + 1, 0);
        _letterOffset.push_back(letters);
        _windowOffset.push_back(windows);
        _lengths.push_back(length);
        _windows.push_back(count);
        _longestWindows = std::max(_longestWindows, count);
        letters += static_cast<std::size_t>(length);
        windows += static_cast<std::size_t>(count);
    }
    _letterOffset.push_back(letters);
    _windowOffset.push_back(windows);
    _totalLength = static_cast<long long>(letters);
    _totalWindows = static_cast<long long>(windows);
    if (const double* snf = background.GetSNF())
        _frequencies = {snf[0], snf[1], snf[2], snf[3]};

    _plusCodes.resize(letters);
    _minusCodes.resize(letters);
    _plusTriplets.assign(letters, 0);
    _minusTriplets.assign(letters, 0);
    _plusBackground.resize(windows);
    _minusBackground.resize(windows);
    _plusOpen.assign(windows, 1);
    _minusOpen.assign(windows, 1);

    std::vector<double> scores;
    for (std::size_t i = 0; i < n; ++i) {
        const SequenceObject& sequence = *sequences[i];
        const int length = _lengths[i];
        for (bool forward : {true, false}) {
            const strand_modes strand = forward ? plus_strand : minus_strand;
            std::uint8_t* codes = (forward ? _plusCodes : _minusCodes).data() + _letterOffset[i];
            for (int p = 0; p < length; ++p) {
                const int code = sequence.GetNucleotideAt(strand, p);
                codes[p] = code >= 0 && code <= 3 ? static_cast<std::uint8_t>(code) : kUnknown;
            }
            std::uint8_t* triplets =
                (forward ? _plusTriplets : _minusTriplets).data() + _letterOffset[i];
            triplet::EncodeAll(codes, length, triplets);
            // The sampler's tables start at 0 and the window scorer leaves them untouched
            // where it cannot score; the same here, so both give every window one value.
            scores.assign(static_cast<std::size_t>(length), 0.0);
            VELDARINE::SegmentLogBackgroundScore(scores, sequence, strand, background, width);
            std::copy_n(scores.begin(), _windows[i],
                        (forward ? _plusBackground : _minusBackground).begin() +
                            static_cast<std::ptrdiff_t>(_windowOffset[i]));
        }
    }
}

// Start -3 with count 5 closes starts 0 and 1. A range wholly outside the windows leaves first at
// or past last, and nothing is closed.
void SequenceSet::Close(int i, bool forward, int start, int count) {
    const int first = std::max(start, 0);
    const int last = std::min(start + count, _windows[i]);
    std::uint8_t* open = (forward ? _plusOpen : _minusOpen).data() + _windowOffset[i];
    for (int j = first; j < last; ++j)
        open[j] = 0;
}

void SequenceSet::CloseAround(const SiteLocation& site, int overlap) {
    CloseAround(site, _width, overlap);
}

// siteWidth is the width of the motif that made the site, _width that of the windows being
// blocked. Marks pile up over successive sites, as closing never reopens a start.
void SequenceSet::CloseAround(const SiteLocation& site, int siteWidth, int overlap) {
    for (const ClosedStarts& closed :
         StartsClosedBySite(site.start, site.forward ? plus_strand : minus_strand, siteWidth,
                            _width, overlap, _lengths[site.sequence]))
        Close(site.sequence, closed.strand == plus_strand, closed.first, closed.Count());
}

void SequenceSet::OpenAll() {
    std::fill(_plusOpen.begin(), _plusOpen.end(), 1);
    std::fill(_minusOpen.begin(), _minusOpen.end(), 1);
}

// Marks are replaced, not merged, so closings made here before are lost. A source of -1, or one
// with another number of windows, leaves the sequence's marks as they were; equal counts also keep
// the copy within both arrays.
void SequenceSet::CopyOpenWindows(const SequenceSet& other, const std::vector<int>& sources) {
    for (int i = 0; i < Size() && i < static_cast<int>(sources.size()); ++i) {
        const int source = sources[i];
        if (source < 0 || source >= other.Size() || other._windows[source] != _windows[i])
            continue;
        for (bool forward : {true, false}) {
            const std::uint8_t* from = other.Open(source, forward);
            std::uint8_t* to = (forward ? _plusOpen : _minusOpen).data() + _windowOffset[i];
            std::copy_n(from, _windows[i], to);
        }
    }
}
