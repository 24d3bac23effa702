#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Availability of the site starts of one strand: 1 where a site may start, 0 where not.
// One byte per start: a value set through UpdateMask is clamped to 0..255.
class MaskVector {
  public:
    explicit MaskVector(int n);

    std::vector<std::uint8_t>::iterator begin() { return _mask.begin(); }
    std::vector<std::uint8_t>::const_iterator begin() const { return _mask.begin(); }
    std::vector<std::uint8_t>& GetMask() { return _mask; }
    const std::vector<std::uint8_t>& GetMask() const { return _mask; }
    int Size() const { return static_cast<int>(_mask.size()); }

    void ResetMask();
    void ClearMask();
    // Sets the intersection of [start, start+length) with the mask to value.
    void UpdateMask(int start, int length, int value);
    int GetValueAt(int i) const {
        return i < 0 || i >= static_cast<int>(_mask.size()) ? 0 : _mask[i];
    }
    void SetValueAt(int i, int v);
    // Position-by-position mirror image.
    std::unique_ptr<MaskVector> ReverseMask() const;

  private:
    std::vector<std::uint8_t> _mask;
};
