// The score distribution of one motif, worked out once per reported motif before its sites
// get p-values: its cost grows with the width times the span of the scores on the grid.
// Matrices with one preferred letter per column, their other letters down to the given
// smallest probability (0.001 is the floor a printed 0 is scored at).

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "ScoreDistribution.h"

namespace {

std::vector<std::array<double, 4>> Matrix(int width, double smallest) {
    std::vector<std::array<double, 4>> rows(static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k) {
        const double other = smallest;
        rows[k] = {other, other, other, other};
        rows[k][k % 4] = 1.0 - 3.0 * other;
    }
    return rows;
}

void BM_ScoreDistribution(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const double smallest = 1.0 / static_cast<double>(state.range(1));
    const std::array<double, 4> background = {0.3, 0.2, 0.2, 0.3};
    const auto scores = ScoreDistribution::LogOdds(Matrix(width, smallest), background);
    int bins = 0;
    for (auto _ : state) {
        ScoreDistribution distribution(scores, background);
        bins = distribution.Bins();
        benchmark::DoNotOptimize(distribution.PValue(5.0));
    }
    state.counters["bins"] = bins;
}

} // namespace

// Width, and 1 / the smallest probability.
BENCHMARK(BM_ScoreDistribution)
    ->Args({8, 100})
    ->Args({12, 100})
    ->Args({20, 100})
    ->Args({20, 1000})
    ->Args({30, 1000})
    ->Args({40, 1000})
    ->Unit(benchmark::kMillisecond);
