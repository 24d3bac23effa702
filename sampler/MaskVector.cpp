#include "MaskVector.h"
#include "Log.h"

#include <algorithm>
#include <iostream>

MaskVector::MaskVector(int n) : _mask(static_cast<std::size_t>(std::max(n, 0)), 1) {}

void MaskVector::ResetMask() {
    std::fill(_mask.begin(), _mask.end(), 1);
}

void MaskVector::ClearMask() {
    std::fill(_mask.begin(), _mask.end(), 0);
}

// The end is taken from the requested start before clipping, so a range reaching in front of
// the sequence only loses that part instead of sliding into it.
void MaskVector::UpdateMask(int start, int length, int value) {
    const std::uint8_t stored = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    long long end = static_cast<long long>(start) + length;
    long long first = start;
    if (first < 0)
        first = 0;
    if (end > Size())
        end = Size();
    for (long long i = first; i < end; ++i)
        _mask[static_cast<std::size_t>(i)] = stored;
}

void MaskVector::SetValueAt(int i, int v) {
    if (i < 0 || i >= Size() || (v != 0 && v != 1)) {
        Log::Stream() << "--Warning-- MaskVector::SetValueAt() wrong arguments -> nothing changed."
                      << std::endl;
        return;
    }
    _mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
}

// Written through SetValueAt, so only 0/1 values are carried over; a position holding any
// other value stays available (1) in the mirror and is reported.
std::unique_ptr<MaskVector> MaskVector::ReverseMask() const {
    auto reversed = std::make_unique<MaskVector>(Size());
    const int size = Size();
    for (int i = 0; i < size; ++i)
        reversed->SetValueAt(size - 1 - i, _mask[static_cast<std::size_t>(i)]);
    return reversed;
}
