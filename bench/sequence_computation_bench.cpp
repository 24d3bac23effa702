// Hot path of a sampling step for one sequence: rescoring every window of both strands
// with the current motif, recomputing the site weights Wx, and the copy-number
// distributions. Figures are reported per window position (one per start and strand).

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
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

// A sequence drawn from the background chain itself, so that an average window weighs
// about 1 against the background, as in real data the model was estimated from.
std::string BackgroundDna(int length, const std::vector<std::array<double, 4>>& transitions,
                          std::mt19937& engine) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::string text;
    text.reserve(length);
    int context = 0;
    const int contexts = static_cast<int>(transitions.size());
    for (int i = 0; i < length; ++i) {
        const double u = uniform(engine);
        int code = 0;
        double running = transitions[context][0];
        while (code < 3 && running < u)
            running += transitions[context][++code];
        text += "ACGT"[code];
        context = (context * 4 + code) % contexts;
    }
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

std::vector<std::array<double, 4>> RandomTransitions(std::mt19937& engine) {
    std::uniform_real_distribution<double> value(0.1, 1.0);
    std::vector<std::array<double, 4>> transitions(BackgroundRowCount(kBackgroundOrder));
    for (auto& row : transitions) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = value(engine);
        for (double& cell : row)
            cell /= sum;
    }
    return transitions;
}

// One sequence with its background tables in place, as the run holds it during a search.
struct Workload {
    explicit Workload(int length)
        : engine(length), transitions(RandomTransitions(engine)),
          text(BackgroundDna(length, transitions, engine)), matrix(RandomMatrix(engine)),
          background(kBackgroundOrder, transitions,
                     std::vector<double>(transitions.size(), 1.0 / transitions.size()),
                     {0.25, 0.25, 0.25, 0.25}),
          sequence(PlantSites(text)), table(&sequence) {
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
    std::vector<std::array<double, 4>> transitions;
    std::string text;
    PWM matrix;
    BackgroundModel background;
    SequenceObject sequence;
    SequenceComputation table;
};

void ReportPerWindow(benchmark::State& state, int windowsPerIteration) {
    state.SetItemsProcessed(state.iterations() * windowsPerIteration);
    state.counters["time/window"] =
        benchmark::Counter(windowsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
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

// The sampler's rescoring: motif scores and weights of both strands in one pass, the
// weights left in the shared work space.
void BM_WeightsBothStrands(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        work.table.UpdateInstanceWeights(work.matrix, both_strands, false);
        benchmark::DoNotOptimize(work.table.GetHeldWxAt(0, minus_strand));
        benchmark::ClobberMemory();
    }
    ReportPerWindow(state, 2 * work.sequence.Length());
}

// The least a rescoring can do on the same sequence: every window of both strands scored
// with a W x 4 table of logarithms, the background subtracted, one exp.
void BM_FloorBothStrands(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    const int L = work.sequence.Length();
    std::vector<std::uint8_t> codes[2];
    std::vector<double> background[2];
    std::vector<double> weights(L);
    for (int s = 0; s < 2; ++s) {
        const strand_modes strand = s == 0 ? plus_strand : minus_strand;
        for (int i = 0; i < L; ++i) {
            codes[s].push_back(static_cast<std::uint8_t>(work.sequence.GetNucleotideAt(strand, i)));
            background[s].push_back(work.table.GetBackgroundScoreAt(i, strand));
        }
    }
    const double* table = work.matrix.LogValues();
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            for (int start = 0; start <= L - kMotifWidth; ++start) {
                double score = 0.0;
                for (int j = 0; j < kMotifWidth; ++j)
                    score += table[4 * j + codes[s][start + j]];
                weights[start] = std::exp(score - background[s][start]);
            }
        }
        benchmark::DoNotOptimize(weights.data());
        benchmark::ClobberMemory();
    }
    ReportPerWindow(state, 2 * L);
}

void BM_UpdateCopyProbability(benchmark::State& state) {
    Workload work(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        work.table.UpdateCopyProbability(0.5, both_strands);
        benchmark::DoNotOptimize(work.table.GetCopyProbabilityAt(1, minus_strand));
        benchmark::ClobberMemory();
    }
    // The cost grows with the number of copy numbers a pass evaluates before the top one
    // becomes negligible.
    int evaluated = 0;
    while (work.table.GetCopyProbabilityAt(evaluated + 1, plus_strand) > 0.0)
        ++evaluated;
    state.counters["plus copy numbers"] = evaluated;
    state.counters["plus estimate"] = work.table.GetEstimatedNumberInstances(plus_strand);
    ReportPerWindow(state, 2 * work.sequence.Length());
}

} // namespace

BENCHMARK(BM_SegmentLogMatrixScore)->Arg(500)->Arg(5000);
BENCHMARK(BM_RescoreBothStrands)->Arg(500)->Arg(5000);
BENCHMARK(BM_UpdateCopyProbability)->Arg(500)->Arg(5000);
BENCHMARK(BM_WeightsBothStrands)->Arg(200)->Arg(500);
BENCHMARK(BM_FloorBothStrands)->Arg(200)->Arg(500);
