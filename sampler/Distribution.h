#pragma once

#include <optional>
#include <vector>

#include "RandomNumber.h"

// A normalised discrete distribution over the indices 0..n-1, drawn from by inversion.
// An empty distribution (no values) is what every failing operation leaves behind.
class Distribution {
  public:
    Distribution(int n, const float* w);
    Distribution(int n, const int* w);
    Distribution(int n, const double* w);
    explicit Distribution(const std::vector<float>& w);
    explicit Distribution(const std::vector<double>& w);
    explicit Distribution(const std::vector<int>& w);

    bool IsNormalized() const { return _normalized; }
    // Random index by inversion (one uniform draw); -1 for an empty distribution.
    int TakeSample();
    // Index of the first largest probability; -1 for an empty distribution.
    int SelectMax() const;
    // Zeroes a range of indices and renormalises; null once the distribution is empty.
    Distribution* ApplyMask(int start, int length);
    // Probability of index i (tests and diagnostics); 0 outside or when empty.
    double ValueAt(int i) const;
    int Size() const;

    bool _Normalize();

  private:
    template <typename T> void _Fill(int n, const T* w);

    bool _normalized = false;
    std::optional<std::vector<double>> _dist;
    RandomNumber _random;
};
