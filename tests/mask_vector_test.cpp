/*
 * Exercises a mask of byte values through construction, bulk fills, range updates, single-position
 * access and reversal. MaskOf builds a mask from a literal list and Values turns one back into
 * ints, so expectations read as plain tables. Range updates cut at the mask's ends and clamp their
 * value, while single writes refuse bad arguments with a warning. Tests that expect the warning,
 * or silence, capture std::cerr before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaskVector.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;

const std::string kSetWarning =
    "--Warning-- MaskVector::SetValueAt() wrong arguments -> nothing changed.\n";

// Fills the mask through GetMask, so the values skip the checks of SetValueAt. The constructor
// already has the final size, and assign keeps it.
MaskVector MaskOf(const std::vector<int>& values) {
    MaskVector mask(static_cast<int>(values.size()));
    mask.GetMask().assign(values.begin(), values.end());
    return mask;
}

// The mask's values, widened for comparison with literal tables.
std::vector<int> Values(const MaskVector& mask) {
    return std::vector<int>(mask.GetMask().begin(), mask.GetMask().end());
}

TEST(MaskVectorTest, StartsOpenAndCanBeClosedAndReopened) {
    MaskVector mask(6);
    EXPECT_EQ(mask.Size(), 6);
    EXPECT_EQ(Values(mask), std::vector<int>(6, 1));
    mask.ClearMask();
    EXPECT_EQ(Values(mask), std::vector<int>(6, 0));
    mask.ResetMask();
    EXPECT_EQ(Values(mask), std::vector<int>(6, 1));

    // GetMask and begin hand out the mask's own values, not a copy.
    mask.GetMask()[2] = 0;
    *(mask.begin() + 4) = 0;
    EXPECT_EQ(mask.GetValueAt(2), 0);
    EXPECT_EQ(mask.GetValueAt(4), 0);
}

TEST(MaskVectorTest, UpdateMaskSetsOnlyTheOverlapWithTheMask) {
    struct Case {
        int start;
        int length;
        std::vector<int> expected;
    };
    // A range reaching in front of position 0 is cut there, not shifted.
    const Case cases[] = {
        {-3, 5, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}}, {8, 5, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
        {12, 3, std::vector<int>(10, 1)},        {4, 0, std::vector<int>(10, 1)},
        {-5, 3, std::vector<int>(10, 1)},        {3, 4, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1}},
        {-2, 20, std::vector<int>(10, 0)},       {6, -2, std::vector<int>(10, 1)},
    };
    // Start -3 with length 5 spans -3..1, so only positions 0 and 1 close; start 8 with length 5
    // spans 8..12 and closes 8 and 9. Zero or negative lengths change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
        MaskVector mask(10);
        mask.UpdateMask(c.start, c.length, 0);
        EXPECT_EQ(Values(mask), c.expected);
    }

    MaskVector mask(4);
    mask.ClearMask();
    mask.UpdateMask(1, 2, 1);
    EXPECT_EQ(Values(mask), (std::vector<int>{0, 1, 1, 0}));

    // One byte per start: values outside 0..255 are clamped.
    mask.UpdateMask(0, 1, -1);
    // Plain narrowing to a byte would turn 300 into 44, and the -1 above into 255.
    mask.UpdateMask(3, 1, 300);
    EXPECT_EQ(Values(mask), (std::vector<int>{0, 1, 1, 255}));
}

TEST(MaskVectorTest, ValueAccessOutsideTheMask) {
    MaskVector mask = MaskOf({1, 0, 1, 1, 0, 1, 1, 1, 1, 0});
    const std::vector<int> before = Values(mask);
    EXPECT_EQ(mask.GetValueAt(10), 0);
    EXPECT_EQ(mask.GetValueAt(-1), 0);
    EXPECT_EQ(mask.GetValueAt(0), 1);

    struct Case {
        int position;
        int value;
    };
    // Each pair has one bad argument: value 2 or -1 at a valid position, or a valid value just
    // outside either end.
    const Case refused[] = {{3, 2}, {-1, 0}, {10, 1}, {5, -1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.position) + "=" + std::to_string(c.value));
        CaptureStream err(std::cerr);
        mask.SetValueAt(c.position, c.value);
        EXPECT_EQ(err.Text(), kSetWarning);
        EXPECT_EQ(Values(mask), before);
    }

    CaptureStream err(std::cerr);
    mask.SetValueAt(3, 0);
    mask.SetValueAt(1, 1);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Values(mask), (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1, 1, 0}));
}

TEST(MaskVectorTest, ReverseMaskMirrorsPositionByPosition) {
    const MaskVector mask = MaskOf({1, 0, 0, 1, 1});
    // Position i lands at 4 - i. The input is not a palindrome, so an unreversed copy would fail,
    // and the source is read again to show it is unchanged.
    const auto reversed = mask.ReverseMask();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(Values(*reversed), (std::vector<int>{1, 1, 0, 0, 1}));
    EXPECT_EQ(Values(mask), (std::vector<int>{1, 0, 0, 1, 1}));

    EXPECT_EQ(MaskVector(0).ReverseMask()->Size(), 0);
}

TEST(MaskVectorTest, ReverseMaskOnlyCarriesZeroAndOne) {
    // The mirror is written value by value through SetValueAt, so a value other than 0 or 1
    // is reported and its mirrored position stays open.
    MaskVector mask = MaskOf({0, 0, 0, 0, 0});
    // UpdateMask accepts the 2 that SetValueAt refuses. Position 1 mirrors to 5 - 1 - 1 = 3, the
    // one place left at 1.
    mask.UpdateMask(1, 1, 2);
    CaptureStream err(std::cerr);
    const auto reversed = mask.ReverseMask();
    EXPECT_EQ(err.Text(), kSetWarning);
    EXPECT_EQ(Values(*reversed), (std::vector<int>{0, 0, 0, 1, 0}));
}

} // namespace
