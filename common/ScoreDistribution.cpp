#include "ScoreDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// An observed score within this fraction of a bin below a grid point counts as on it: a
// threshold read back from GridScore() must find its own bin despite rounding.
constexpr double kOnGrid = 1e-7;
// Grid units are held in 64-bit integers; scores are clamped far inside that range.
constexpr double kLargestUnits = 1e15;

long long Units(double value) {
    return static_cast<long long>(std::clamp(value, -kLargestUnits, kLargestUnits));
}

int LetterCode(char letter) {
    switch (letter) {
    case 'A':
    case 'a':
        return 0;
    case 'C':
    case 'c':
        return 1;
    case 'G':
    case 'g':
        return 2;
    case 'T':
    case 't':
        return 3;
    default:
        return -1;
    }
}

} // namespace

ScoreDistribution::ScoreDistribution(const std::vector<std::array<double, 4>>& scores,
                                     const std::array<double, 4>& letterProbabilities,
                                     double binWidth, int maxBins)
    : _width(static_cast<int>(scores.size())) {
    std::array<double, 4> drawn{};
    double total = 0.0;
    for (int c = 0; c < 4; ++c) {
        const double q = letterProbabilities[c];
        drawn[c] = std::isfinite(q) && q > 0.0 ? q : 0.0;
        total += drawn[c];
    }
    if (!(total > 0.0))
        return; // nothing is ever drawn: no window, every p-value 0
    for (double& q : drawn)
        q /= total;

    // The range each column spans over the letters that can be drawn and score.
    auto counts = [&](const std::array<double, 4>& row, int c) {
        return drawn[c] > 0.0 && std::isfinite(row[c]);
    };
    double range = 0.0;
    for (const auto& row : scores) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (int c = 0; c < 4; ++c)
            if (counts(row, c)) {
                low = std::min(low, row[c]);
                high = std::max(high, row[c]);
            }
        if (low > high)
            return; // every window holds a letter that rules it out
        range += high - low;
    }
    // Rounding each column up can add a bin per column, so the range gets the bins the
    // columns leave. A motif too wide to leave half of them gets half for its range, and its
    // partial distributions are held to maxBins bins by folding their lowest bins upward
    // (below): the cost stays linear in the width, never quadratic.
    maxBins = std::max(maxBins, 4);
    const bool folds = _width >= maxBins / 2;
    const int rangeBins = folds ? maxBins / 2 : maxBins - _width - 1;
    _binWidth = std::isfinite(binWidth) && binWidth > 0.0 ? binWidth : kBinWidth;
    _binWidth = std::max(_binWidth, range / static_cast<double>(rangeBins));

    // Each column's scores in grid units, rounded up; -1 for a letter that never scores.
    std::vector<std::array<long long, 4>> units(scores.size());
    std::vector<long long> columnLow(scores.size()), columnSpan(scores.size());
    long long span = 0;
    for (std::size_t k = 0; k < scores.size(); ++k) {
        long long low = std::numeric_limits<long long>::max();
        long long high = std::numeric_limits<long long>::min();
        for (int c = 0; c < 4; ++c) {
            if (!counts(scores[k], c))
                continue;
            units[k][c] = Units(std::ceil(scores[k][c] / _binWidth));
            low = std::min(low, units[k][c]);
            high = std::max(high, units[k][c]);
        }
        columnLow[k] = low;
        columnSpan[k] = high - low;
        _lowestBin += low;
        span += high - low;
    }

    // Column by column, the probability of every partial grid score, as offsets from the
    // lowest partial score so far. Each new probability gathers its (up to) four sources in
    // one pass, reading the old ones from a buffer with a margin of zeros before them as wide
    // as the widest column, so that no source falls outside it. Two buffers, allocated once.
    long long widest = 0;
    for (long long columnWidth : columnSpan)
        widest = std::max(widest, columnWidth);
    const auto kept =
        folds ? std::min(static_cast<std::size_t>(span + 1), static_cast<std::size_t>(maxBins))
              : static_cast<std::size_t>(span + 1);
    const auto margin = static_cast<std::size_t>(widest);
    const std::size_t length = margin + std::min(static_cast<std::size_t>(span + 1),
                                                 kept + static_cast<std::size_t>(widest));
    std::vector<double> current(length, 0.0), next(length, 0.0);
    current[margin] = 1.0;
    std::size_t reached = 1; // partial scores so far
    for (std::size_t k = 0; k < scores.size(); ++k) {
        const std::size_t grown = reached + static_cast<std::size_t>(columnSpan[k]);
        // A letter that is never drawn or rules windows out adds nothing: weight 0 on any
        // source (every probability is finite), which keeps the loop the same for all
        // columns.
        const double* sources[4];
        double weights[4];
        for (int c = 0; c < 4; ++c) {
            const bool adds = counts(scores[k], c);
            sources[c] = current.data() + margin - (adds ? units[k][c] - columnLow[k] : 0);
            weights[c] = adds ? drawn[c] : 0.0;
        }
        // Positions past `reached` in the old buffer are still zero: each buffer's written
        // part only grows.
        double* to = next.data() + margin;
        const double *fromA = sources[0], *fromC = sources[1], *fromG = sources[2],
                     *fromT = sources[3];
        const double qA = weights[0], qC = weights[1], qG = weights[2], qT = weights[3];
        for (std::size_t j = 0; j < grown; ++j)
            to[j] = fromA[j] * qA + fromC[j] * qC + fromG[j] * qG + fromT[j] * qT;
        std::size_t now = grown;
        if (now > kept) {
            // The lowest partial scores join the lowest one kept: their windows count as
            // scoring a little more than they do, so p-values stay at least the true ones.
            const std::size_t folded = now - kept;
            double low = 0.0;
            for (std::size_t j = 0; j <= folded; ++j)
                low += to[j];
            to[folded] = low;
            std::copy(to + folded, to + now, to);
            std::fill(to + kept, to + now, 0.0);
            _lowestBin += static_cast<long long>(folded);
            now = kept;
        }
        current.swap(next);
        reached = now;
    }
    current.erase(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(margin));

    // Summed from the top, so that the small tail probabilities keep their precision.
    const std::size_t size = reached;
    _tail.assign(size, 0.0);
    double above = 0.0;
    for (std::size_t j = size; j-- > 0;) {
        above += current[j];
        _tail[j] = above;
    }
}

std::vector<std::array<double, 4>>
ScoreDistribution::LogOdds(const std::vector<std::array<double, 4>>& probabilities,
                           const std::array<double, 4>& frequencies) {
    std::vector<std::array<double, 4>> scores(probabilities.size());
    for (std::size_t k = 0; k < probabilities.size(); ++k)
        for (int c = 0; c < 4; ++c)
            scores[k][c] = std::log(probabilities[k][c] / frequencies[c]);
    return scores;
}

double ScoreDistribution::ScoreLetters(const std::vector<std::array<double, 4>>& scores,
                                       std::string_view letters) {
    double score = 0.0;
    for (std::size_t k = 0; k < scores.size(); ++k) {
        const int code = k < letters.size() ? LetterCode(letters[k]) : -1;
        score +=
            code >= 0 ? scores[k][code] : *std::min_element(scores[k].begin(), scores[k].end());
    }
    return score;
}

double ScoreDistribution::PValue(double score) const {
    if (std::isnan(score))
        return 1.0;
    if (score == -std::numeric_limits<double>::infinity())
        return 1.0;
    if (_tail.empty())
        return 0.0;
    const double bin = std::floor(score / _binWidth + kOnGrid);
    if (bin <= static_cast<double>(_lowestBin))
        return _tail.front();
    const double offset = bin - static_cast<double>(_lowestBin);
    if (offset >= static_cast<double>(_tail.size()))
        return 0.0;
    return _tail[static_cast<std::size_t>(offset)];
}

double ScoreDistribution::ScoreAtPValue(double p) const {
    if (_tail.empty())
        return -std::numeric_limits<double>::infinity();
    // _tail falls from the first bin to the last: the first bin whose tail is at most p.
    const auto first =
        std::partition_point(_tail.begin(), _tail.end(), [p](double tail) { return tail > p; });
    return GridScore(static_cast<int>(first - _tail.begin()));
}
