// Cost of one Gibbs-sampling iteration of a whole search against the least any such
// iteration can do, measured side by side in the same run.
//
// The floor loop scores every window of both strands of every sequence with a W x 4 table
// of logarithms, subtracts the window's background score and takes one exp: that is what
// any sampler must do to weigh every possible site once. The sampler's iteration is one
// core iteration of PlovaneRun on the same sequences (leave-one-out motifs, rescoring,
// copy-number distributions, drawing the new alignment and the progress line), in a
// steady state reached by the initialization phase and kWarmUpCoreIterations core iterations.
//
// bench/performance.sh runs this program and prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <utility>
#include <vector>

#include "BenchData.h"
#include "Log.h"
#include "MotifSchedule.h"
#include "PWM.h"
#include "PlovaneRun.h"
#include "RandomNumber.h"

namespace {

using benchdata::kMotifWidth;

// Core iterations before measuring. At 100,000 x 200 a search starts from some 160,000
// weak sites and settles to its steady alignment of some 58,000 within about 25 core
// iterations; most of a search's 70 core iterations are spent in that steady state.
constexpr int kWarmUpCoreIterations = 30;

// A stream buffer that throws away what is written to it, after it has been formatted:
// the progress lines cost what they cost, without the terminal or file behind them.
class SinkBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A run over one data set, warmed up to the steady state of a search.
struct SamplerState {
    SamplerState(int count, int length) : data(benchdata::Generate(count, length)) {
        Log::Redirect quiet(sink);
        run = std::make_unique<PlovaneRun>(data.Sequences(), both_strands);
        run->SetMotifLength(kMotifWidth);
        run->SetOneInstancePrior(0.5);
        run->SetBackgroundModel(data.background.get());
        run->UpdateBackgroundScores();
        RandomNumber::InitRandomNumber(3);
        run->InitializationStep(20);
        run->CoreSamplingStep(kWarmUpCoreIterations, 15, 3);
    }

    benchdata::DataSet data;
    SinkBuffer buffer;
    std::ostream sink{&buffer};
    std::unique_ptr<PlovaneRun> run;
};

// The floor loop's inputs, flat: codes 0..3 and background window scores of both strands.
struct FloorState {
    explicit FloorState(SamplerState& sampler) {
        PlovaneRun& run = *sampler.run;
        for (int i = 0; i < run.NumberOfSequences(); ++i) {
            const SequenceObject& sequence = run.GetSequence(i);
            SequenceComputation& table = run.GetComputation(i);
            offsets.push_back(static_cast<std::int64_t>(codes[0].size()));
            lengths.push_back(sequence.Length());
            for (int s = 0; s < 2; ++s) {
                const strand_modes strand = s == 0 ? plus_strand : minus_strand;
                for (int p = 0; p < sequence.Length(); ++p) {
                    codes[s].push_back(
                        static_cast<std::uint8_t>(sequence.GetNucleotideAt(strand, p)));
                    background[s].push_back(table.GetBackgroundScoreAt(p, strand));
                }
            }
        }
        weights[0].resize(codes[0].size());
        weights[1].resize(codes[0].size());
        // A motif with one clearly preferred letter per position.
        std::mt19937 engine(11);
        ValueRows rows(kMotifWidth);
        for (auto& row : rows) {
            for (double& cell : row)
                cell = 0.05 + benchdata::Uniform(engine);
            row[engine() % 4] += 3.0;
        }
        const PWM matrix(kMotifWidth, rows);
        logTable.assign(matrix.LogValues(), matrix.LogValues() + 4 * kMotifWidth);
    }

    std::vector<std::int64_t> offsets;
    std::vector<int> lengths;
    std::vector<std::uint8_t> codes[2];
    std::vector<double> background[2];
    std::vector<double> weights[2];
    std::vector<double> logTable;
};

// Every window of both strands: W table lookups, one subtraction, one exp.
void FloorPass(FloorState& floor) {
    const double* table = floor.logTable.data();
    for (std::size_t i = 0; i < floor.offsets.size(); ++i) {
        const int L = floor.lengths[i];
        for (int s = 0; s < 2; ++s) {
            const std::uint8_t* codes = floor.codes[s].data() + floor.offsets[i];
            const double* background = floor.background[s].data() + floor.offsets[i];
            double* weights = floor.weights[s].data() + floor.offsets[i];
            for (int start = 0; start <= L - kMotifWidth; ++start) {
                double score = 0.0;
                for (int j = 0; j < kMotifWidth; ++j)
                    score += table[4 * j + codes[start + j]];
                weights[start] = std::exp(score - background[start]);
            }
        }
    }
}

SamplerState& Sampler(int count, int length) {
    static std::map<std::pair<int, int>, std::unique_ptr<SamplerState>> states;
    auto& state = states[{count, length}];
    if (!state)
        state = std::make_unique<SamplerState>(count, length);
    return *state;
}

void ReportBases(benchmark::State& state, int count, int length) {
    state.counters["bases"] = static_cast<double>(count) * length;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * length);
}

void BM_FloorIteration(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    FloorState floor(Sampler(count, length));
    for (auto _ : state) {
        FloorPass(floor);
        benchmark::DoNotOptimize(floor.weights[1].data());
        benchmark::ClobberMemory();
    }
    ReportBases(state, count, length);
}

void BM_SamplerIteration(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    SamplerState& sampler = Sampler(count, length);
    Log::Redirect quiet(sampler.sink);
    for (auto _ : state) {
        // One core iteration, without the periodic shift.
        sampler.run->CoreSamplingStep(1, 15, 0);
        if (sampler.run->NumberOfSequencesWithInstances() <= 1) {
            state.SkipWithError("the search lost its sites");
            break;
        }
    }
    state.counters["sites"] = sampler.run->NumberOfInstances();
    ReportBases(state, count, length);
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The two side by side: each iteration runs the floor pass and one sampler iteration and
// times both on this thread's CPU clock, so that a machine shared with other work slows
// both alike. The counter "ratio" is the sampler's total time over the floor's,
// "ratio_fastest" the fastest sampler iteration over the fastest floor pass.
void BM_SamplerOverFloor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    SamplerState& sampler = Sampler(count, length);
    FloorState floor(sampler);
    Log::Redirect quiet(sampler.sink);
    double floorSeconds = 0.0;
    double samplerSeconds = 0.0;
    double fastestFloor = 1e300;
    double fastestSampler = 1e300;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        FloorPass(floor);
        benchmark::DoNotOptimize(floor.weights[1].data());
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        sampler.run->CoreSamplingStep(1, 15, 0);
        const double t2 = ThreadSeconds();
        floorSeconds += t1 - t0;
        samplerSeconds += t2 - t1;
        fastestFloor = std::min(fastestFloor, t1 - t0);
        fastestSampler = std::min(fastestSampler, t2 - t1);
        if (sampler.run->NumberOfSequencesWithInstances() <= 1) {
            state.SkipWithError("the search lost its sites");
            break;
        }
    }
    state.counters["ratio"] = floorSeconds > 0.0 ? samplerSeconds / floorSeconds : 0.0;
    // The fastest iteration of each, the least disturbed by other work on the machine.
    state.counters["ratio_fastest"] = fastestSampler / fastestFloor;
    state.counters["floor_ms"] = 1e3 * floorSeconds / static_cast<double>(state.iterations());
    state.counters["sampler_ms"] = 1e3 * samplerSeconds / static_cast<double>(state.iterations());
}

// A whole search (initialization, core and convergence steps: 100 scoring passes) against
// 100 floor passes, each timed on this thread's CPU clock. Unlike one steady iteration this
// includes the first core iterations, where the alignment still holds many weak sites. The
// floor passes are split around the search, so that a change in the machine's load during
// the search weighs on both alike.
void BM_SearchOverFloor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    SamplerState& sampler = Sampler(count, length);
    FloorState floor(sampler);
    Log::Redirect quiet(sampler.sink);
    constexpr int kPasses = 100;
    double floorSeconds = 0.0;
    double searchSeconds = 0.0;
    for (auto _ : state) {
        auto floorPasses = [&](int passes) {
            const double t0 = ThreadSeconds();
            for (int pass = 0; pass < passes; ++pass) {
                FloorPass(floor);
                benchmark::DoNotOptimize(floor.weights[1].data());
                benchmark::ClobberMemory();
            }
            floorSeconds += ThreadSeconds() - t0;
        };
        floorPasses(kPasses / 2);
        PlovaneRun run(sampler.data.Sequences(), both_strands);
        run.SetMotifLength(kMotifWidth);
        run.SetOneInstancePrior(0.5);
        run.SetBackgroundModel(sampler.data.background.get());
        run.UpdateBackgroundScores();
        RandomNumber::InitRandomNumber(3);
        const double t0 = ThreadSeconds();
        const MotifSearchEnd end = SearchOneMotif(run, std::nullopt);
        searchSeconds += ThreadSeconds() - t0;
        benchmark::DoNotOptimize(end);
        floorPasses(kPasses - kPasses / 2);
    }
    state.counters["ratio"] = floorSeconds > 0.0 ? searchSeconds / floorSeconds : 0.0;
    state.counters["floor_ms"] = 1e3 * floorSeconds / static_cast<double>(state.iterations());
    state.counters["search_ms"] = 1e3 * searchSeconds / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_SearchOverFloor)
    ->Args({2000, 500})
    ->Args({100000, 200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamplerOverFloor)
    ->Args({2000, 500})
    ->Args({100000, 200})
    ->MinTime(5.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorIteration)->Args({2000, 500})->Args({100000, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamplerIteration)
    ->Args({2000, 500})
    ->Args({100000, 200})
    ->Unit(benchmark::kMillisecond);
