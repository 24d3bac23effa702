#include "ScoringMatrix.h"

#include <array>
#include <cmath>
#include <utility>

namespace {
// The sampler's probability for an unknown letter at any motif position.
constexpr double kUnknownLetterProbability = 0.001;
} // namespace

ScoringMatrix::ScoringMatrix(const ProbabilityRows& probabilities)
    : _width(static_cast<int>(probabilities.size())), _probabilities(probabilities) {
    const double unknown = std::log(kUnknownLetterProbability);
    std::vector<double> logs(static_cast<std::size_t>(triplet::kCodes) * _width);
    for (int k = 0; k < _width; ++k) {
        for (int c = 0; c < 4; ++c)
            logs[triplet::kCodes * k + c] = std::log(probabilities[k][c]);
        logs[triplet::kCodes * k + triplet::kUnknown] = unknown;
    }
    _table = TripletTable<double>(logs);
}

namespace {

// Every window's score for a width known when compiling: the loops over the blocks and the
// columns after them unrolled, the sums in the order TripletTable adds them (from zero, the
// blocks from the first, then the remaining columns), the background subtracted last.
template <int Width>
void ScoreWindowsOfWidth(const TripletTable<double>::Kernel& kernel, const std::uint8_t* codes,
                         const std::uint8_t* triplets, const double* background, int windows,
                         double* out) {
    constexpr int kBlocks = Width / 3;
    constexpr int kRest = Width - 3 * kBlocks;
    const double* sums = kernel.blockSums;
    const double* restSums = kernel.restColumns;
    const std::uint8_t* restCodes = codes + 3 * kBlocks;
    for (int q = 0; q < windows; ++q) {
        double sum{};
        for (int b = 0; b < kBlocks; ++b)
            sum += sums[triplet::kTriplets * b + triplets[q + 3 * b]];
        for (int k = 0; k < kRest; ++k)
            sum += restSums[triplet::kCodes * k + restCodes[q + k]];
        out[q] = sum - background[q];
    }
}

using ScoreWindows = void (*)(const TripletTable<double>::Kernel&, const std::uint8_t*,
                              const std::uint8_t*, const double*, int, double*);

// The widths discovery searches and fits (up to 40) have loops of their own.
constexpr int kWidestCompiled = 40;

template <std::size_t... Widths>
constexpr std::array<ScoreWindows, sizeof...(Widths)>
CompiledWidths(std::index_sequence<Widths...>) {
    return {&ScoreWindowsOfWidth<static_cast<int>(Widths)>...};
}

constexpr auto kCompiled = CompiledWidths(std::make_index_sequence<kWidestCompiled + 1>());

} // namespace

void ScoringMatrix::ScoreStrand(const SequenceSet& set, int i, bool forward, double* out) const {
    const int windows = set.Windows(i);
    const std::uint8_t* codes = set.Codes(i, forward);
    const std::uint8_t* triplets = set.Triplets(i, forward);
    const double* background = set.BackgroundScores(i, forward);
    if (_width >= 1 && _width <= kWidestCompiled) {
        kCompiled[_width](_table.View(), codes, triplets, background, windows, out);
        return;
    }
    _table.View().ForEachWindow(codes, triplets, windows,
                                [&](int j, double sum) { out[j] = sum - background[j]; });
}

double ScoringMatrix::ScoreWindow(const SequenceSet& set, int i, bool forward, int start) const {
    return _table.View().WindowSum(set.Codes(i, forward) + start,
                                   set.Triplets(i, forward) + start) -
           set.BackgroundScores(i, forward)[start];
}

ProbabilityRows RowsFromCounts(const ProbabilityRows& counts,
                               const std::array<double, 4>& pseudoCounts) {
    ProbabilityRows rows(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        double total = 0.0;
        for (int c = 0; c < 4; ++c)
            total += counts[k][c] + pseudoCounts[c];
        // Counts 3, 1, 0, 0 with pseudo-counts of 0.25 total 5 and give 0.65, 0.25, 0.05, 0.05.
        // The total must be above 0.
        for (int c = 0; c < 4; ++c)
            rows[k][c] = (counts[k][c] + pseudoCounts[c]) / total;
    }
    return rows;
}

ProbabilityRows CountSites(const SequenceSet& set, const std::vector<SiteLocation>& sites) {
    const int width = set.Width();
    ProbabilityRows counts(static_cast<std::size_t>(width), {0.0, 0.0, 0.0, 0.0});
    for (const SiteLocation& site : sites) {
        // Codes come from the site's own strand, so reverse sites add up in the motif's
        // orientation.
        const std::uint8_t* codes = set.Codes(site.sequence, site.forward) + site.start;
        for (int k = 0; k < width; ++k)
            if (codes[k] < 4)
                counts[k][codes[k]] += 1.0;
    }
    return counts;
}

double TotalInformation(const ProbabilityRows& probabilities,
                        const std::array<double, 4>& background) {
    double total = 0.0;
    // A zero cell adds nothing, and skipping it avoids 0 times minus infinity, which is not a
    // number.
    for (const auto& row : probabilities)
        for (int c = 0; c < 4; ++c)
            if (row[c] > 0.0)
                total += row[c] * std::log2(row[c] / background[c]);
    return total;
}

ProbabilityRows ReverseComplement(const ProbabilityRows& probabilities) {
    ProbabilityRows reversed(probabilities.size());
    const std::size_t width = probabilities.size();
    // 3 - c swaps A (0) with T (3) and C (1) with G (2).
    for (std::size_t k = 0; k < width; ++k)
        for (int c = 0; c < 4; ++c)
            reversed[k][c] = probabilities[width - 1 - k][3 - c];
    return reversed;
}
