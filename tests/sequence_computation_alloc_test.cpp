// The per-step work of a score table (rescoring both strands, recomputing Wx and the
// copy-number distributions) runs for every sequence at every sampling step, so once its
// buffers have grown it must not touch the heap. This program counts heap allocations by
// replacing the global allocation functions.

#include "SequenceComputation.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "BackgroundModel.h"
#include "PWM.h"
#include "SequenceObject.h"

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
