#include "MotifScanner.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr int kCodes = triplet::kCodes;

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
    std::vector<TwoStrandScore> columns(static_cast<std::size_t>(kCodes * _width));
    for (std::size_t j = 0; j < columns.size(); ++j)
        columns[j] = {_forward[j], _reverse[j]};
    _table = TripletTable<TwoStrandScore>(columns);
}

void MotifScanner::Scan(const ScanSequences& set, double minScore,
                        std::vector<ScanHit>& hits) const {
    // A window holding an unknown letter scores minus infinity; a threshold of minus infinity
    // (or not a number) would let it pass.
    if (!(minScore > std::numeric_limits<double>::lowest()))
        minScore = std::numeric_limits<double>::lowest();
    const TripletTable<TwoStrandScore>::Kernel kernel = _table.View();
    for (int i = 0; i < set.Size(); ++i) {
        const int windows = set.Length(i) - _width + 1;
        kernel.ForEachWindow(set.Codes(i), set.Triplets(i), windows,
                             [&](int q, const TwoStrandScore& score) {
                                 if (score.forward >= minScore) [[unlikely]]
                                     hits.push_back({i, q, true, score.forward});
                                 if (_bothStrands && score.reverse >= minScore) [[unlikely]]
                                     hits.push_back({i, q, false, score.reverse});
                             });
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
