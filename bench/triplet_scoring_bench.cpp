// The two passes that score every window of a set through sums of three motif columns: a
// known-motif scan (both strands in one pass over the input strand) and discovery's scoring
// of one strand against the background. Both run for every window of every sequence, once
// per motif (scan) or per refinement step and control (discovery). Figures are per window.
// Widths with a rest of 0, 1 and 2 columns after the last whole block of three.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "BenchData.h"
#include "MotifScanner.h"
#include "ScanSequences.h"
#include "ScoringMatrix.h"
#include "SequenceSet.h"

namespace {

// Probabilities with one preferred letter per column, as a converged motif has.
ProbabilityRows Probabilities(int width) {
    ProbabilityRows rows(static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k) {
        rows[k] = {0.1, 0.1, 0.1, 0.1};
        rows[k][(k * 7 + 1) % 4] = 0.7;
    }
    return rows;
}

std::vector<const SequenceObject*> View(const std::vector<std::unique_ptr<SequenceObject>>& owned) {
    std::vector<const SequenceObject*> view;
    for (const auto& sequence : owned)
        view.push_back(sequence.get());
    return view;
}

void BM_ScanBothStrands(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const benchdata::DataSet data = benchdata::Generate(2000, 500);
    const auto owned = data.Sequences();
    const ScanSequences set(View(owned));
    std::vector<std::array<double, 4>> scores = Probabilities(width);
    for (auto& row : scores)
        for (double& cell : row)
            cell = std::log(cell / 0.25);
    const MotifScanner scanner(scores, true);
    std::vector<ScanHit> hits;
    hits.reserve(1 << 16);
    // A threshold few windows reach, as a p-value cut-off gives: the pass is the scoring.
    const double threshold = 0.9 * width * std::log(0.7 / 0.25);
    for (auto _ : state) {
        hits.clear();
        scanner.Scan(set, threshold, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetItemsProcessed(state.iterations() * set.TotalLength());
}

void BM_DiscoveryScoreStrands(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const benchdata::DataSet data = benchdata::Generate(2000, 500);
    const auto owned = data.Sequences();
    const SequenceSet set(View(owned), *data.background, width, true);
    const ScoringMatrix matrix(Probabilities(width));
    // The scores land at eight offsets in turn: where the output sits against the tables and
    // the background scores moves the figure by up to a third (loads and stores falsely
    // seen as overlapping), and one placement should not decide a comparison.
    constexpr int kOffsets = 8;
    constexpr int kOffsetStep = 72; // doubles: 576 bytes, not a power of two
    std::vector<double> out(static_cast<std::size_t>(set.LongestWindows()) +
                            kOffsets * kOffsetStep);
    for (auto _ : state) {
        for (int i = 0; i < set.Size(); ++i) {
            for (const bool forward : {true, false}) {
                matrix.ScoreStrand(set, i, forward, out.data() + kOffsetStep * (i % kOffsets));
                benchmark::DoNotOptimize(out.data());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * set.TotalWindows());
}

} // namespace

BENCHMARK(BM_ScanBothStrands)->Arg(8)->Arg(12)->Arg(19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryScoreStrands)->Arg(8)->Arg(12)->Arg(19)->Unit(benchmark::kMillisecond);
