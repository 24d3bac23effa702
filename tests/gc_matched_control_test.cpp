// A control set is thinned to follow the input's GC content only where the two plainly differ;
// then the kept sequences follow the input's GC content, keep their order and are the same on
// every run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GcMatchedControl.h"
#include "SplitMix64.h"

namespace {

// Sequences of 200 letters whose GC share is drawn around `meanGc` (spread `spread`).
std::vector<std::unique_ptr<SequenceObject>> Sequences(int count, double meanGc, double spread,
                                                       std::uint64_t seed) {
    SplitMix64 draws(seed);
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    for (int s = 0; s < count; ++s) {
        const double gc = std::clamp(meanGc + spread * (2.0 * draws.Uniform() - 1.0), 0.0, 1.0);
        std::string letters;
        for (int k = 0; k < 200; ++k) {
            const bool strong = draws.Uniform() < gc;
            letters += strong ? "CG"[draws.Below(2)] : "AT"[draws.Below(2)];
        }
        sequences.push_back(std::make_unique<SequenceObject>(letters));
    }
    return sequences;
}

std::vector<const SequenceObject*> View(const std::vector<std::unique_ptr<SequenceObject>>& set) {
    std::vector<const SequenceObject*> view;
    for (const auto& sequence : set)
        view.push_back(sequence.get());
    return view;
}

TEST(GcMatchedControlTest, SetsOfOneCompositionAreUsedWhole) {
    const auto input = Sequences(300, 0.55, 0.15, 1);
    const auto control = Sequences(500, 0.55, 0.15, 2);
    const GcMatchedControl match = MatchGcContent(View(input), View(control));
    EXPECT_FALSE(match.thinned);
    ASSERT_EQ(match.kept.size(), control.size());
    for (std::size_t k = 0; k < match.kept.size(); ++k)
        EXPECT_EQ(match.kept[k], k);
    EXPECT_GT(match.pValue, GcMatchedControl::kMostPValue);
}

TEST(GcMatchedControlTest, AControlRicherInGcIsDrawnToFollowTheInput) {
    // A/T-rich enhancer-like input against a GC-rich promoter-like control that overlaps it.
    const auto input = Sequences(300, 0.45, 0.10, 3);
    const auto control = Sequences(1000, 0.60, 0.20, 4);
    const GcMatchedControl match = MatchGcContent(View(input), View(control));
    ASSERT_TRUE(match.thinned);
    EXPECT_LT(match.pValue, 1e-6);
    EXPECT_NEAR(match.inputGc, 0.45, 0.02);
    EXPECT_NEAR(match.controlGc, 0.60, 0.02);
    EXPECT_NEAR(match.keptGc, match.inputGc, 0.02);
    EXPECT_GT(match.kept.size(), 100u);
    EXPECT_LT(match.kept.size(), control.size());
    EXPECT_TRUE(std::is_sorted(match.kept.begin(), match.kept.end()));
    // The same control, whatever else ran before.
    EXPECT_EQ(MatchGcContent(View(input), View(control)).kept, match.kept);
}

TEST(GcMatchedControlTest, GcShareCountsKnownLettersOnly) {
    EXPECT_DOUBLE_EQ(GcShare(SequenceObject("GCNNAT")), 0.5);
    EXPECT_DOUBLE_EQ(GcShare(SequenceObject("GGCA")), 0.75);
    EXPECT_DOUBLE_EQ(GcShare(SequenceObject("NNNN")), 0.5);
    const std::vector<const SequenceObject*> none;
    const auto control = Sequences(10, 0.5, 0.1, 5);
    EXPECT_EQ(MatchGcContent(none, View(control)).kept.size(), control.size());
}

} // namespace
