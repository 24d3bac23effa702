// The per-step work of a score table (rescoring both strands, recomputing Wx and the
// copy-number distributions) runs for every sequence at every sampling step, so once its
// buffers have grown it must not touch the heap; nor may a whole sampling iteration, per
// sequence or per site. This program counts heap allocations by replacing the global
// allocation functions.

#include "SequenceComputation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>

#include "BackgroundModel.h"
#include "Log.h"
#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceObject.h"
#include "plovane_run_fixture.h"

namespace {
std::atomic<long> allocationCount{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

PWM RandomMatrix(int W, std::mt19937& engine, double sharpness) {
    std::uniform_real_distribution<double> value(0.05, 1.0);
    ValueRows rows(W);
    for (auto& row : rows) {
        for (double& cell : row)
            cell = value(engine);
        row[engine() % 4] += sharpness;
    }
    return PWM(W, rows);
}

} // namespace

TEST(SequenceComputationAllocation, WarmUpdatesDoNotAllocate) {
    std::mt19937 engine(5);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "ACGT"[engine() % 4];
    SequenceObject sequence(text);
    SequenceComputation table(&sequence);
    const std::array<double, 4> snf = {0.3, 0.2, 0.2, 0.3};
    const BackgroundModel model(0, std::vector<std::array<double, 4>>(4, snf), {0.3, 0.2, 0.2, 0.3},
                                snf);
    const int W = 8;
    table.UpdateInstanceBackgroundScore(model, W, both_strands);
    table.UpdateSequenceBackgroundScore(model, both_strands);
    table.SetMotifLength(W);

    const PWM matrices[] = {RandomMatrix(W, engine, 0.0), RandomMatrix(W, engine, 5.0),
                            RandomMatrix(W, engine, 40.0)};
    const std::vector<int> starts = {3, 40, 100};

    auto step = [&](const PWM& matrix) {
        table.UpdateInstanceMotifScore(matrix, both_strands);
        table.UpdateInstanceExpWx(both_strands);
        table.UpdateCopyProbability(0.5, both_strands);
        table.LogLikelihoodScore(starts, minus_strand);
        table.UpdateFixedSizeCopyProbability(6, 0.5, both_strands);
        return table.GetEstimatedNumberInstances(plus_strand);
    };
    // Warm-up: every buffer grows to the most copy numbers any of the matrices reaches.
    for (const PWM& matrix : matrices)
        step(matrix);

    for (const PWM& matrix : matrices) {
        const long before = allocationCount.load();
        step(matrix);
        EXPECT_EQ(allocationCount.load() - before, 0);
    }
}

namespace {

// A sink for the progress lines: they are formatted, then dropped.
class NullBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

} // namespace

// Whole core iterations of a search (leave-one-out motifs, rescoring, copy numbers, the
// draws of the new alignment, the progress line), once the search has settled.
TEST(SamplerAllocation, WarmCoreIterationsAllocateNothingPerSequence) {
    std::mt19937 engine(17);
    const std::string motif = "TGACCTAGGC";
    testsupport::TempDir dir;
    runfixture::Records records;
    for (int i = 0; i < 60; ++i) {
        std::string letters;
        for (int p = 0; p < 150; ++p)
            letters += "ACGT"[engine() % 4];
        if (i % 2 == 0)
            letters.replace(20 + engine() % 100, motif.size(), motif);
        records.push_back({"s" + std::to_string(i), letters});
    }
    NullBuffer buffer;
    std::ostream sink(&buffer);
    Log::Redirect quiet(sink);
    auto run = runfixture::MakeRun(dir, records, both_strands);
    const BackgroundModel background = runfixture::UniformBackground();
    runfixture::Prepare(*run, static_cast<int>(motif.size()), background);
    RandomNumber::InitRandomNumber(3);
    run->InitializationStep(5);
    run->CoreSamplingStep(10, 15, 0);

    // Nothing may allocate per sequence or per site: ten iterations over 60 sequences
    // allocate fewer times than there are sequences. (A buffer that grows to a new high, such
    // as a cached row of prior terms met for the first time, still may.)
    const long before = allocationCount.load();
    run->CoreSamplingStep(10, 15, 0);
    EXPECT_LT(allocationCount.load() - before, static_cast<long>(records.size()));
    EXPECT_GT(run->NumberOfSequencesWithInstances(), 1);
}
