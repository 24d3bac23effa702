// The score table's optimised paths against plain versions of themselves: the weights
// computed in one pass (four windows at a time, motif scores not kept) against scoring every
// window and then taking the exponentials, and the draws made without copying the weights
// against draws from a copied, normalised Distribution. Seeded results depend on every bit
// and on every uniform number drawn, so the comparisons are exact.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "Distribution.h"
#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;

std::string RandomText(std::mt19937& rng, int length, bool withUnknown) {
    std::string text;
    for (int i = 0; i < length; ++i)
        text += withUnknown && rng() % 17 == 0 ? 'N' : "ACGT"[rng() % 4];
    return text;
}

PWM RandomMatrix(std::mt19937& rng, int W) {
    std::uniform_real_distribution<double> value(0.01, 1.0);
    ValueRows rows(W);
    for (auto& row : rows) {
        for (double& cell : row)
            cell = value(rng);
        row[rng() % 4] += 2.0;
    }
    return PWM(W, rows);
}

BackgroundModel OrderOneModel(std::mt19937& rng) {
    std::uniform_real_distribution<double> value(0.1, 1.0);
    std::vector<std::array<double, 4>> rows(4);
    for (auto& row : rows) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = value(rng);
        for (double& cell : row)
            cell /= sum;
    }
    return BackgroundModel(1, rows, {0.25, 0.25, 0.25, 0.25}, {0.3, 0.2, 0.2, 0.3});
}

// Blocks a few random ranges of both masks, as earlier motifs and the sequence end do.
void BlockRanges(std::mt19937& rng, SequenceComputation& table, int L) {
    for (int k = 0; k < 3 && L > 0; ++k) {
        const int start = static_cast<int>(rng() % L);
        table.UpdateMask(start, 1 + static_cast<int>(rng() % 5), 0,
                         k % 2 == 0 ? plus_strand : minus_strand);
    }
}

TEST(WeightKernel, OnePassEqualsScoresThenExponentials) {
    std::mt19937 rng(31);
    // Widths on either side of those with a kernel of their own (4 to 32), and within.
    for (int W : {1, 3, 4, 8, 12, 32, 33}) {
        // Empty, shorter than W, exactly W, a few past W (every remainder of four windows),
        // and longer strands.
        for (int L : {0, 1, W - 1, W, W + 1, W + 2, W + 3, W + 4, 37, 500}) {
            if (L < 0)
                continue;
            for (bool withUnknown : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "W " << W << " L " << L << " unknown " << withUnknown);
                const SequenceObject sequence(RandomText(rng, L, withUnknown));
                const BackgroundModel model = OrderOneModel(rng);
                const PWM matrix = RandomMatrix(rng, W);
                SequenceComputation plain(&sequence);
                SequenceComputation fused(&sequence);
                const std::uint32_t seed = rng();
                for (SequenceComputation* table : {&plain, &fused}) {
                    std::mt19937 same(seed);
                    table->UpdateInstanceBackgroundScore(model, W, both_strands);
                    table->SetMotifLength(W);
                    BlockRanges(same, *table, L);
                }
                plain.UpdateInstanceMotifScore(matrix, both_strands);
                plain.UpdateInstanceExpWx(both_strands);
                fused.UpdateInstanceWeights(matrix, both_strands);
                for (strand_modes strand : {plus_strand, minus_strand}) {
                    EXPECT_EQ(fused.WxTable(strand), plain.WxTable(strand));
                    EXPECT_EQ(fused.LogWeightScale(strand), 0.0);
                }
                // Only the two-step path keeps the motif scores.
                EXPECT_EQ(fused.GetMotifScoreAt(0, plus_strand), 0.0);
            }
        }
    }
}

TEST(WeightKernel, CodesOutsideTheAlphabetScoreLikeThePlainLoop) {
    // Raw codes: 7 is no nucleotide (the matrix reports the bad column, the window takes
    // ln 0.001 there), -1 is unknown.
    const SequenceObject sequence(std::vector<int>{0, 1, 7, 3, 2, -1, 0, 0, 1, 2, 3, 3, 0});
    std::mt19937 rng(2);
    const PWM matrix = RandomMatrix(rng, 4);
    SequenceComputation plain(&sequence);
    SequenceComputation fused(&sequence);
    plain.SetMotifLength(4);
    fused.SetMotifLength(4);
    std::string plainMessages, fusedMessages;
    {
        CaptureStream err(std::cerr);
        plain.UpdateInstanceMotifScore(matrix, plus_strand);
        plain.UpdateInstanceExpWx(plus_strand);
        plainMessages = err.Text();
    }
    {
        CaptureStream err(std::cerr);
        fused.UpdateInstanceWeights(matrix, plus_strand);
        fusedMessages = err.Text();
    }
    EXPECT_EQ(fused.WxTable(plus_strand), plain.WxTable(plus_strand));
    EXPECT_EQ(fusedMessages, plainMessages);
    EXPECT_NE(plainMessages, "");
}

// ---------------------------------------------------------------------------------------
// Draws: the plain version builds a Distribution from a copy of the weights.
// ---------------------------------------------------------------------------------------

template <typename Weight>
std::vector<int> PlainDraw(const std::vector<Weight>& weights, int n, int W, bool best,
                           const char* emptyWarning, const char* exhaustedWarning) {
    std::vector<int> starts(std::max(n, 0), -1);
    Distribution distribution(weights);
    if (!distribution.IsNormalized()) {
        std::cerr << emptyWarning << std::endl;
        return starts;
    }
    for (int i = 0; i < n; ++i) {
        const int s = best ? distribution.SelectMax() : distribution.TakeSample();
        starts[i] = s;
        if (n > 1) {
            distribution.ApplyMask(s - W + 1, 2 * W);
            if (!distribution.IsNormalized()) {
                std::cerr << exhaustedWarning << std::endl;
                return starts;
            }
        }
    }
    return starts;
}

TEST(SiteDraws, SameStartsMessagesAndUniformsAsACopiedDistribution) {
    std::mt19937 rng(41);
    const char* sampleEmpty =
        "-- Warning -- SequenceComputation::SampleInstanceStart(): distribution is NULL.";
    const char* sampleExhausted = "SampleInstanceStart : distribution not normalized!!";
    const char* bestEmpty =
        "-- Warning -- SequenceComputation::SelectBestInstanceStart(): distribution is NULL.";
    const char* bestExhausted = "SelectBestInstanceStart : distribution not normalized!!";
    const char* uniformEmpty =
        "-- Warning -- SequenceComputation::SampleUniformInstanceStart(): distribution is NULL.";
    const char* uniformExhausted = "SampleUniformInstanceStart : distribution not normalized!!";
    for (int trial = 0; trial < 600; ++trial) {
        const int W = 1 + static_cast<int>(rng() % 6);
        const int L = static_cast<int>(rng() % 40);
        const int n = static_cast<int>(rng() % 5);
        SCOPED_TRACE(testing::Message()
                     << "trial " << trial << " L " << L << " W " << W << " n " << n);
        const SequenceObject sequence(RandomText(rng, L, true));
        SequenceComputation table(&sequence);
        table.SetMotifLength(W);
        // Sometimes nothing open at all, sometimes one start, mostly a few ranges blocked.
        if (trial % 10 == 0)
            table.GetMask(plus_strand)->ClearMask();
        else if (trial % 10 == 1 && L > 0) {
            table.GetMask(plus_strand)->ClearMask();
            table.UpdateMask(static_cast<int>(rng() % L), 1, 1, plus_strand);
        } else
            BlockRanges(rng, table, L);
        table.UpdateInstanceBackgroundScore(OrderOneModel(rng), W, both_strands);
        table.UpdateInstanceWeights(RandomMatrix(rng, W), both_strands);

        const std::int64_t seed = 1 + static_cast<std::int64_t>(rng() % 1000);
        struct Draw {
            bool uniform, best;
        };
        for (Draw draw : {Draw{false, false}, Draw{false, true}, Draw{true, false}}) {
            RandomNumber::InitRandomNumber(seed);
            std::vector<int> expected;
            std::string expectedMessages;
            if (L < W) {
                // Too short for a site: nothing drawn, nothing said, no number taken.
                expected.assign(std::max(n, 0), -1);
            } else {
                CaptureStream err(std::cerr);
                const std::vector<std::uint8_t>& mask = table.GetMask(plus_strand)->GetMask();
                if (draw.uniform)
                    expected = PlainDraw(std::vector<int>(mask.begin(), mask.end()), n, W, false,
                                         uniformEmpty, uniformExhausted);
                else
                    expected = PlainDraw(table.WxTable(plus_strand), n, W, draw.best,
                                         draw.best ? bestEmpty : sampleEmpty,
                                         draw.best ? bestExhausted : sampleExhausted);
                expectedMessages = err.Text();
            }
            const std::int64_t expectedState = RandomNumber::State1();

            RandomNumber::InitRandomNumber(seed);
            std::vector<int> starts(2, 99);
            std::string messages;
            {
                CaptureStream err(std::cerr);
                if (draw.uniform)
                    table.SampleUniformInstanceStart(starts, n, plus_strand);
                else if (draw.best)
                    table.SelectBestInstanceStart(starts, n, plus_strand);
                else
                    table.SampleInstanceStart(starts, n, plus_strand);
                messages = err.Text();
            }
            starts.resize(std::max(n, 0)); // entries past n are -1 and not compared
            EXPECT_EQ(starts, expected) << draw.uniform << draw.best;
            EXPECT_EQ(messages, expectedMessages) << draw.uniform << draw.best;
            EXPECT_EQ(RandomNumber::State1(), expectedState) << draw.uniform << draw.best;
        }
    }
}

} // namespace
