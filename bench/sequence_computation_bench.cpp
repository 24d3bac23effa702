// Hot path of a sampling step for one sequence: rescoring every window of both strands
// with the current motif, recomputing the site weights Wx, and the copy-number
// distributions. Figures are reported per window position (one per start and strand).

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "PWM.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "utilities.h"

namespace {

constexpr int kMotifWidth = 12;
constexpr int kBackgroundOrder = 3;

std::string RandomDna(int length, std::mt19937& engine) {
    std::string text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += "ACGT"[engine() % 4];
    return text;
}

// A motif with one clearly preferred letter per position, like the matrices a search
// converges to.
PWM RandomMatrix(std::mt19937& engine) {
    std::uniform_real_distribution<double> value(0.05, 1.0);
    ValueRows rows(kMotifWidth);
    for (auto& row : rows) {
        for (double& cell : row)
            cell = value(engine);
        row[engine() % 4] += 3.0;
    }
    return PWM(kMotifWidth, rows);
}

BackgroundModel RandomBackground(std::mt19937& engine) {
    std::uniform_real_distribution<double> value(0.1, 1.0);
    const int rows = BackgroundRowCount(kBackgroundOrder);
    std::vector<std::array<double, 4>> transitions(rows);
    for (auto& row : transitions) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = value(engine);
        for (double& cell : row)
            cell /= sum;
    }
    return BackgroundModel(kBackgroundOrder, transitions, std::vector<double>(rows, 1.0 / rows),
                           {0.25, 0.25, 0.25, 0.25});
}

// One sequence with its background tables in place, as the run holds it during a search.
struct Workload {
    explicit Workload(int length)
        : engine(length), text(RandomDna(length, engine)), matrix(RandomMatrix(engine)),
          background(RandomBackground(engine)), sequence(PlantSites(text)), table(&sequence) {
        table.UpdateInstanceBackgroundScore(background, kMotifWidth, both_strands);
        table.UpdateSequenceBackgroundScore(background, both_strands);
        table.SetMotifLength(kMotifWidth);
        table.UpdateInstanceMotifScore(matrix, both_strands);
        table.UpdateInstanceExpWx(both_strands);
    }

    // Two copies of the consensus, so that the copy-number model has sites to weigh.
    std::string PlantSites(std::string dna) {
        std::string consensus;
        for (int i = 0; i < kMotifWidth; ++i) {
            int best = 0;
            for (int j = 1; j < 4; ++j)
                if (matrix.GetValueAt(i, j) > matrix.GetValueAt(i, best))
                    best = j;
            consensus += "ACGT"[best];
        }
        const int length = static_cast<int>(dna.size());
        dna.replace(length / 4, kMotifWidth, consensus);
        dna.replace(3 * length / 4, kMotifWidth, consensus);
        return dna;
    }

    std::mt19937 engine;
    std::string text;
    PWM matrix;
    BackgroundModel background;
    SequenceObject sequence;
    SequenceComputation table;
};

void ReportPerWindow(benchmark::State& state, int windowsPerIteration) {
    state.SetItemsProcessed(state.iterations() * windowsPerIteration);
    state.counters["ns/window"] = benchmark::Counter(windowsPerIteration * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_SegmentLogMatrixScore(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    std::vector<double> scores(work.sequence.Length(), 0.0);
    for (auto _ : state) {
        VELDARINE::SegmentLogMatrixScore(scores, work.sequence, plus_strand, work.matrix);
        benchmark::DoNotOptimize(scores.data());
        benchmark::ClobberMemory();
    }
    ReportPerWindow(state, work.sequence.Length());
}

// A full rescoring: motif scores and Wx of both strands.
void BM_RescoreBothStrands(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        work.table.UpdateInstanceMotifScore(work.matrix, both_strands);
        work.table.UpdateInstanceExpWx(both_strands);
        benchmark::DoNotOptimize(work.table.WxTable(minus_strand).data());
        benchmark::ClobberMemory();
    }
    ReportPerWindow(state, 2 * work.sequence.Length());
}

void BM_UpdateCopyProbability(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        work.table.UpdateCopyProbability(0.5, both_strands);
        benchmark::DoNotOptimize(work.table.GetCopyProbabilityAt(1, minus_strand));
        benchmark::ClobberMemory();
    }
    state.counters["plus copies"] = work.table.GetEstimatedNumberInstances(plus_strand);
    ReportPerWindow(state, 2 * work.sequence.Length());
}

} // namespace

BENCHMARK(BM_SegmentLogMatrixScore)->Arg(500)->Arg(5000);
BENCHMARK(BM_RescoreBothStrands)->Arg(500)->Arg(5000);
BENCHMARK(BM_UpdateCopyProbability)->Arg(500)->Arg(5000);
