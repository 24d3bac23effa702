#include "ScanSequences.h"

#include "TripletTable.h"

ScanSequences::ScanSequences(const std::vector<const SequenceObject*>& sequences) {
    _lengths.reserve(sequences.size());
    _offset.reserve(sequences.size());
    for (const SequenceObject* sequence : sequences) {
        _offset.push_back(static_cast<std::size_t>(_totalLength));
        _lengths.push_back(sequence->Length());
        _totalLength += sequence->Length();
    }
    _codes.resize(static_cast<std::size_t>(_totalLength));
    _triplets.assign(static_cast<std::size_t>(_totalLength), 0);
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        std::uint8_t* codes = _codes.data() + _offset[i];
        const int length = _lengths[i];
        int stretch = 0;
        int p = 0;
        for (const std::int8_t code : sequences[i]->Codes(plus_strand)) {
            const bool known = code >= 0 && code <= 3;
            codes[p++] = known ? static_cast<std::uint8_t>(code) : kUnknown;
            if (known) {
                ++stretch;
            } else if (stretch > 0) {
                _knownStretches.push_back(stretch);
                stretch = 0;
            }
        }
        if (stretch > 0)
            _knownStretches.push_back(stretch);
        std::uint8_t* triplets = _triplets.data() + _offset[i];
        triplet::EncodeAll(codes, length, triplets);
    }
}

long long ScanSequences::KnownWindows(int width) const {
    long long windows = 0;
    for (int stretch : _knownStretches)
        if (stretch >= width)
            windows += stretch - width + 1;
    return windows;
}
