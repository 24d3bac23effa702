#include "MotifScanner.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr int kCodes = 5; // A, C, G, T and unknown

int Complement(int code) {
    return code < 4 ? 3 - code : code;
}

} // namespace

MotifScanner::MotifScanner(const std::vector<std::array<double, 4>>& scores, bool bothStrands)
    : _width(static_cast<int>(scores.size())), _bothStrands(bothStrands) {
    _forward.assign(static_cast<std::size_t>(kCodes * _width), kMinusInfinity);
    _reverse.assign(static_cast<std::size_t>(kCodes * _width), kMinusInfinity);
    for (int k = 0; k < _width; ++k) {
        for (int c = 0; c < 4; ++c) {
            _forward[kCodes * k + c] = scores[k][c];
            // The reverse strand's window over the same letters reads them backwards and
            // complemented: its column W-1-k meets the complement of the letter at k.
            _reverse[kCodes * k + c] = scores[_width - 1 - k][Complement(c)];
        }
    }
    _blocks = _width / 3;
    _tripletSums.resize(static_cast<std::size_t>(125 * _blocks));
    for (int b = 0; b < _blocks; ++b) {
        for (int t = 0; t < 125; ++t) {
            const int first = kCodes * (3 * b) + t / 25;
            const int second = kCodes * (3 * b + 1) + (t / 5) % 5;
            const int third = kCodes * (3 * b + 2) + t % 5;
            _tripletSums[125 * b + t] = {_forward[first] + _forward[second] + _forward[third],
                                         _reverse[first] + _reverse[second] + _reverse[third]};
        }
    }
    for (int k = 3 * _blocks; k < _width; ++k)
        for (int c = 0; c < kCodes; ++c)
            _restSums.push_back({_forward[kCodes * k + c], _reverse[kCodes * k + c]});
}

void MotifScanner::Scan(const ScanSequences& set, double minScore,
                        std::vector<ScanHit>& hits) const {
    // A window holding an unknown letter scores minus infinity; a threshold of minus infinity
    // (or not a number) would let it pass.
    if (!(minScore > std::numeric_limits<double>::lowest()))
        minScore = std::numeric_limits<double>::lowest();
    const std::array<double, 2>* sums = _tripletSums.data();
    const std::array<double, 2>* rest = _restSums.data();
    const int restColumns = _width - 3 * _blocks;
    for (int i = 0; i < set.Size(); ++i) {
        const int windows = set.Length(i) - _width + 1;
        const std::uint8_t* codes = set.Codes(i) + 3 * _blocks;
        const std::uint8_t* triplets = set.Triplets(i);
        for (int q = 0; q < windows; ++q) {
            double forward = 0.0;
            double reverse = 0.0;
            for (int b = 0; b < _blocks; ++b) {
                const std::array<double, 2>& sum = sums[125 * b + triplets[q + 3 * b]];
                forward += sum[0];
                reverse += sum[1];
            }
            for (int k = 0; k < restColumns; ++k) {
                const std::array<double, 2>& sum = rest[kCodes * k + codes[q + k]];
                forward += sum[0];
                reverse += sum[1];
            }
            if (forward >= minScore) [[unlikely]]
                hits.push_back({i, q, true, forward});
            if (_bothStrands && reverse >= minScore) [[unlikely]]
                hits.push_back({i, q, false, reverse});
        }
    }
}

double MotifScanner::WindowScore(const ScanSequences& set, int sequence, int leftmost,
                                 bool forward) const {
    const std::vector<double>& rows = forward ? _forward : _reverse;
    const std::uint8_t* codes = set.Codes(sequence) + leftmost;
    double score = 0.0;
    for (int k = 0; k < _width; ++k)
        score += rows[kCodes * k + codes[k]];
    return score;
}
