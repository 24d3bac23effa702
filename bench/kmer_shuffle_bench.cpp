// Shuffled controls are made once per run, but for a large input they are made of as many
// letters as the input: 10,000 sequences of 500 letters, one copy, keeping trinucleotides (the
// words of an order-2 background), shuffled whole and in windows. Figures are per letter.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchData.h"
#include "KmerShuffle.h"

namespace {

void BM_ShuffledCopy(benchmark::State& state) {
    static const benchdata::DataSet set = benchdata::Generate(10000, 500);
    const std::vector<std::unique_ptr<SequenceObject>> owned = set.Sequences();
    std::vector<const SequenceObject*> view;
    for (const auto& sequence : owned)
        view.push_back(sequence.get());
    const int window = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KmerShuffle shuffle(benchdata::kBackgroundOrder + 1, 0x5eedc0de2026ULL, window);
        benchmark::DoNotOptimize(shuffle.ShuffledCopies(view, 1));
    }
    state.SetItemsProcessed(state.iterations() * 10000LL * 500LL);
}

} // namespace

// Letters per window (0: each sequence whole).
BENCHMARK(BM_ShuffledCopy)->Arg(0)->Arg(100)->Arg(50)->Arg(25)->Unit(benchmark::kMillisecond);
