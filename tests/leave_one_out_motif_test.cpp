// The leave-one-out matrices built from cached rows must be, bit for bit, the matrices a
// rebuild from the reduced counts gives, whether a row comes fresh, from the cache, or from
// a removal too large to cache.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "LeaveOneOutMotif.h"
#include "PWM.h"

namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameMatrix(const PWM& built, const PWM& rebuilt) {
    ASSERT_EQ(built.Length(), rebuilt.Length());
    for (int i = 0; i < built.Length(); ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(SameBits(built.GetValueAt(i, j), rebuilt.GetValueAt(i, j)))
                << "value at " << i << "," << j;
            EXPECT_TRUE(SameBits(built.GetLogValueAt(i, j), rebuilt.GetLogValueAt(i, j)))
                << "log at " << i << "," << j;
        }
    EXPECT_EQ(built.GetPseudoCountAt(0), rebuilt.GetPseudoCountAt(0));
}

TEST(LeaveOneOutMotif, RowsMatchARebuildFromTheReducedCounts) {
    std::mt19937 engine(7);
    const std::array<std::array<double, 4>, 3> pseudoCounts = {
        std::array<double, 4>{0.25, 0.25, 0.25, 0.25}, std::array<double, 4>{0.1, 0.4, 0.4, 0.1},
        std::array<double, 4>{0.0, 0.0, 0.0, 0.0}};
    for (const auto& pc : pseudoCounts) {
        for (int W : {1, 6, 12}) {
            CountRows whole(W);
            for (auto& row : whole)
                for (int& c : row)
                    c = static_cast<int>(engine() % 9);
            LeaveOneOutMotif cache;
            cache.Begin(whole, pc, W);
            PWM built(W, whole, pc);
            PWM rebuilt(W, whole, pc);
            // Many sequences per pass: the same removals come back and are read from the
            // cache; some remove three or more of a letter, or everything a row holds.
            for (int sequence = 0; sequence < 200; ++sequence) {
                CountRows removed(W, {0, 0, 0, 0});
                CountRows reduced = whole;
                const int sites = 1 + static_cast<int>(engine() % 4);
                for (int i = 0; i < W; ++i)
                    for (int site = 0; site < sites; ++site) {
                        const int letter = static_cast<int>(engine() % 4);
                        if (reduced[i][letter] == 0)
                            continue;
                        ++removed[i][letter];
                        --reduced[i][letter];
                    }
                cache.Build(removed, built);
                rebuilt.RebuildMatrix(W, reduced, pc);
                ExpectSameMatrix(built, rebuilt);
                EXPECT_EQ(built.GetConsensus(), rebuilt.GetConsensus());
            }
        }
    }
}

// A new pass starts from new whole counts: rows cached for the old ones are not reused.
TEST(LeaveOneOutMotif, ANewPassForgetsTheRowsOfThePreviousOne) {
    const std::array<double, 4> pc = {0.25, 0.25, 0.25, 0.25};
    const CountRows none(2, {0, 0, 0, 0});
    LeaveOneOutMotif cache;
    PWM built(2, CountRows{{1, 0, 0, 0}, {0, 1, 0, 0}});
    cache.Begin(CountRows{{5, 1, 0, 0}, {0, 0, 3, 3}}, pc, 2);
    cache.Build(none, built);
    const CountRows second = {{0, 0, 0, 7}, {2, 2, 2, 2}};
    cache.Begin(second, pc, 2);
    cache.Build(none, built);
    ExpectSameMatrix(built, PWM(2, second, pc));
}

} // namespace
