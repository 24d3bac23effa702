#include "Distribution.h"
#include "Log.h"

#include <iostream>

// The site samplers build one distribution per draw, so this stays one allocation, one copy
// (every weight widened exactly to double) and one normalising pass.
template <typename T> void Distribution::_Fill(int n, const T* w) {
    if (n < 1) {
        Log::Stream() << "--Error-- Distribution(): length of vector should be greater than 0."
                      << std::endl;
        return;
    }
    _dist.emplace(w, w + n);
    _normalized = _Normalize();
    if (!_normalized) {
        Log::Stream()
            << "--Error-- Distribution(): Problems normalizing distribution -> reset to NULL."
            << std::endl;
        _dist.reset();
    }
}

Distribution::Distribution(int n, const float* w) {
    _Fill(n, w);
}
Distribution::Distribution(int n, const int* w) {
    _Fill(n, w);
}
Distribution::Distribution(int n, const double* w) {
    _Fill(n, w);
}
Distribution::Distribution(const std::vector<float>& w) {
    _Fill(static_cast<int>(w.size()), w.data());
}
Distribution::Distribution(const std::vector<double>& w) {
    _Fill(static_cast<int>(w.size()), w.data());
}
Distribution::Distribution(const std::vector<int>& w) {
    _Fill(static_cast<int>(w.size()), w.data());
}

bool Distribution::_Normalize() {
    if (!_dist) {
        Log::Stream() << "--Warning-- Distribution::_Normalize(): _dist is NULL." << std::endl;
        return false;
    }
    double sum = 0.0;
    for (double p : *_dist)
        sum += p;
    // Only an exactly zero mass is refused; negative or not-a-number sums pass through.
    if (sum == 0.0)
        return false;
    for (double& p : *_dist)
        p /= sum;
    return true;
}

int Distribution::TakeSample() {
    if (!_dist) {
        Log::Stream() << "--Warning-- Distribution::TakeSample(): Trying to sample from empty "
                         "distribution -> return -1."
                      << std::endl;
        return -1;
    }
    // Inversion from index 0 upwards with >=: u = 0 always lands on index 0, whatever its
    // probability. Only not-a-number entries can let the scan run off the end.
    const double u = static_cast<double>(_random.GetUniform());
    const std::vector<double>& p = *_dist;
    const int n = static_cast<int>(p.size());
    double running = 0.0;
    for (int i = 0; i < n; ++i) {
        running += p[i];
        if (running >= u)
            return i;
    }
    return n;
}

int Distribution::SelectMax() const {
    if (!_dist)
        return -1;
    const std::vector<double>& p = *_dist;
    int best = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (p[i] > p[best])
            best = i;
    return best;
}

Distribution* Distribution::ApplyMask(int start, int length) {
    if (!_dist)
        return nullptr;
    std::vector<double>& p = *_dist;
    const int n = static_cast<int>(p.size());
    // A range hanging off the front is moved to 0 without losing length: the sampler masks
    // from s - W + 1 over 2W starts and relies on this near the beginning of a sequence.
    if (start < 0)
        start = 0;
    if (start >= n)
        return this;
    const int end = static_cast<long long>(start) + length > n ? n : start + length;
    for (int i = start; i < end; ++i)
        p[i] = 0.0;
    _normalized = _Normalize();
    if (!_normalized) {
        Log::Stream() << "--Warning-- Distribution::ApplyMask(): all position set to 0 -> reset "
                         "dsitribution to NULL."
                      << std::endl;
        _dist.reset();
    }
    return this;
}

double Distribution::ValueAt(int i) const {
    if (!_dist || i < 0 || i >= static_cast<int>(_dist->size()))
        return 0.0;
    return (*_dist)[i];
}

int Distribution::Size() const {
    return _dist ? static_cast<int>(_dist->size()) : 0;
}
