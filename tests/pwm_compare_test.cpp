/*
 * Checks the arithmetic of PWM: divergence between two matrices over shifted alignments and both
 * strands, position-weighted distance, cutting of forward and reverse windows, and the two
 * shuffles. Matrices are mostly assembled by Make from picks out of the shared kRows table, so a
 * test can state an alignment or a permutation as a list of row numbers. Shuffle tests depend on
 * the process-wide random() state and therefore call srandom right before each sequence they want
 * to reproduce. Calls that print warnings run while a CaptureStream holds std::cerr, and its text
 * is compared in full.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PWM.h"
#include "PWMIO.h"
#include "TestSupport.h"

using testsupport::CaptureStream;

namespace {

// Distinct rows without zeros and without complementary twins, so that only the intended
// alignment of two matrices built from them can diverge by exactly 0.
const ValueRows kRows = {
    {0.60, 0.20, 0.15, 0.05}, {0.10, 0.55, 0.25, 0.10}, {0.05, 0.15, 0.70, 0.10},
    {0.20, 0.10, 0.10, 0.60}, {0.40, 0.40, 0.10, 0.10}, {0.15, 0.05, 0.45, 0.35},
    {0.30, 0.30, 0.30, 0.10}, {0.05, 0.80, 0.05, 0.10}, {0.50, 0.05, 0.40, 0.05},
    {0.25, 0.35, 0.05, 0.35},
};

// A matrix of the listed rows of kRows, in that order.
PWM Make(const std::vector<int>& picks) {
    ValueRows rows;
    for (int k : picks)
        rows.push_back(kRows[k]);
    return PWM(static_cast<int>(rows.size()), rows);
}

// Both ends are included: Range(4, 9) gives six picks. A last below first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; ++k)
        v.push_back(k);
    return v;
}

// A tolerance of 0 demands equal values. The ASSERT on the length leaves this helper only, so the
// calling test goes on after a mismatch.
void ExpectSameRows(const PWM& a, const PWM& b, double tolerance) {
    ASSERT_EQ(a.Length(), b.Length());
    for (int i = 0; i < a.Length(); ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.GetValueAt(i, j), b.GetValueAt(i, j), tolerance) << i << "," << j;
}

// Base-2 logarithm, so that distances worked out by hand are in bits.
double Bits(double x) {
    return std::log(x) / std::log(2.0);
}

} // namespace

// --- Divergence over shifted alignments -----------------------------------------------

TEST(PWMMutualInformation, AMatrixMatchesItselfAndItsReverseComplement) {
    PWM m = Make(Range(0, 7));
    EXPECT_EQ(m.MutualInformation(m, 0), 0.0);

    // The first argument is the last row of the window, not its start: end 7 and length 8 cover
    // rows 0 to 7.
    auto reverse = m.ReverseSubMatrix(7, 8);
    ASSERT_NE(reverse, nullptr);
    EXPECT_NEAR(m.MutualInformation(*reverse, 0), 0.0, 1e-12);
    EXPECT_NEAR(reverse->MutualInformation(m, 0), 0.0, 1e-12);

    // The reverse strand of an inner window is found at its offset.
    auto inner = m.ReverseSubMatrix(5, 4);
    // End 5 and length 4 cover rows 2 to 5, so the match with m lies at offset 2, within the
    // offsets 0 to 4 that widths 4 and 8 allow without overhang.
    ASSERT_NE(inner, nullptr);
    EXPECT_NEAR(inner->MutualInformation(m, 0), 0.0, 1e-12);
    auto head = m.SubMatrix(0, 4);
    ASSERT_NE(head, nullptr);
    // Two matrices of width 4 with no overhang meet at offset 0 only. There the reversed rows 2 to
    // 5 face rows 0 to 3, and neither strand fits.
    EXPECT_GT(inner->MutualInformation(*head, 0), 0.01);
}

// One pair of matrices given as picks from kRows. At offset k, position i of a faces position i +
// k of b: a = {4..9} against b = {0..7} aligns at offset 4, over four shared positions.
struct OffsetCase {
    const char* name;
    std::vector<int> a;
    std::vector<int> b;
    // Widens the offsets at both ends: they run from min(0, Wb - Wa) - m to max(0, Wb - Wa) + m. A
    // negative m narrows them instead.
    int m;
    bool matches; // the exact alignment lies within the offsets tried
};

// Holds no state; it only ties the parameter type to the test.
class PWMMutualInformationOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(PWMMutualInformationOffsets, ExactAlignmentFoundOnlyWithinTheOverhang) {
    const OffsetCase& c = GetParam();
    PWM a = Make(c.a);
    PWM b = Make(c.b);
    const double d = a.MutualInformation(b, c.m);
    // A match must be exactly 0, which works because facing rows are copies of the same kRows
    // entry. The 0.01 floor keeps rounding noise from passing as a real divergence.
    if (c.matches)
        EXPECT_EQ(d, 0.0);
    else
        EXPECT_GT(d, 0.01);
}

// Widths 6 against 8 with m = 2 try offsets -2..4; 8 against 6 try -4..2. Each pair below
// aligns exactly at one offset only.
INSTANTIATE_TEST_SUITE_P(
    Cases, PWMMutualInformationOffsets,
    ::testing::Values(OffsetCase{"W6W8OffsetMinus2M2", {8, 9, 0, 1, 2, 3}, Range(0, 7), 2, true},
                      OffsetCase{"W6W8OffsetMinus2M1", {8, 9, 0, 1, 2, 3}, Range(0, 7), 1, false},
                      OffsetCase{"W6W8Offset4M2", {4, 5, 6, 7, 8, 9}, Range(0, 7), 2, true},
                      OffsetCase{"W6W8Offset4M1", {4, 5, 6, 7, 8, 9}, Range(0, 7), 1, false},
                      OffsetCase{"W6W8Offset5M2", {5, 6, 7, 8, 9, 0}, Range(0, 7), 2, false},
                      OffsetCase{"W6W8Offset5M3", {5, 6, 7, 8, 9, 0}, Range(0, 7), 3, true},
                      OffsetCase{"W8W6OffsetMinus4M2", Range(0, 7), Range(4, 9), 2, true},
                      OffsetCase{"W8W6OffsetMinus4M1", Range(0, 7), Range(4, 9), 1, false},
                      OffsetCase{"W8W6Offset2M2", {6, 7, 8, 9, 0, 1, 2, 3}, Range(4, 9), 2, true},
                      OffsetCase{"W8W6Offset2M1", {6, 7, 8, 9, 0, 1, 2, 3}, Range(4, 9), 1, false},
                      // m = -1 between widths 5 and 10 leaves the offsets 1..4 only
                      OffsetCase{"W5W10Offset0MMinus1", Range(0, 4), Range(0, 9), -1, false},
                      OffsetCase{"W5W10Offset1MMinus1", Range(1, 5), Range(0, 9), -1, true},
                      OffsetCase{"W5W10Offset4MMinus1", Range(4, 8), Range(0, 9), -1, true},
                      OffsetCase{"W5W10Offset5MMinus1", Range(5, 9), Range(0, 9), -1, false}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) { return info.param.name; });

TEST(PWMMutualInformation, EmptyOffsetRangeGives100) {
    PWM m = Make(Range(0, 4));
    // With equal widths and m = -1 the offsets would run from 1 to -1, so none is tried and the
    // result is 100, even for a matrix against itself.
    EXPECT_EQ(m.MutualInformation(m, -1), 100.0);
}

TEST(PWMMutualInformation, OffsetsWithoutOverlapAreSkippedButNegativeOverlapSticks) {
    PWM a = Make({0, 1, 2});
    PWM b = Make({3, 4, 5});
    // Offsets -2 to 2 of two width-3 matrices leave at least one facing position each. This value
    // is the reference for the wider ranges below.
    const double within = a.MutualInformation(b, 2);
    EXPECT_GT(within, 0.01);
    // m = 3 adds two offsets with no facing position: 0/0 never wins.
    EXPECT_EQ(a.MutualInformation(b, 3), within);
    // m = 4 adds offsets with a negative overlap: an empty sum over -1 is -0 and stays.
    const double beyond = a.MutualInformation(b, 4);
    EXPECT_EQ(beyond, 0.0);
    // -0.0 == 0.0 holds, so the comparison above cannot tell the two zeros apart; the sign bit
    // can.
    EXPECT_TRUE(std::signbit(beyond));
}

TEST(PWMWeightedDistance, WeightsSelectAndAverageThePositions) {
    const std::array<double, 4> peaked = {0.7, 0.1, 0.1, 0.1};
    const std::array<double, 4> uniform = {0.25, 0.25, 0.25, 0.25};
    PWM a(3, ValueRows{peaked, kRows[1], kRows[2]});
    // Longer than a: its last position is ignored.
    PWM b(4, ValueRows{uniform, kRows[1], kRows[5], kRows[6]});
    // Sum of p * log2(p / q) for the first position: 0.7 / 0.25 = 2.8 once and 0.1 / 0.25 = 0.4
    // three times, about 0.643 bits.
    const double first = 0.7 * Bits(2.8) + 0.3 * Bits(0.4);

    EXPECT_NEAR(a.WeightedKullbackLeiberDistance(b, {1, 0, 0}), first, 1e-12);
    // Same result as with weight 1: the weighted sum is divided by the total weight, so only the
    // ratios between weights count.
    EXPECT_NEAR(a.WeightedKullbackLeiberDistance(b, {3, 0, 0}), first, 1e-12);
    // The second positions are identical, so they only dilute the first.
    EXPECT_NEAR(a.WeightedKullbackLeiberDistance(b, {1, 1, 0}), first / 2, 1e-12);
    // Only the third position counts here, where kRows[2] faces kRows[5].
    EXPECT_GT(a.WeightedKullbackLeiberDistance(b, {0, 0, 1}), 0.01);
}

// --- Sub-matrices ---------------------------------------------------------------------

struct RangeCase {
    // Selects the method under test, and with it the meaning of position.
    bool reverse;
    int position; // start for SubMatrix, end for ReverseSubMatrix
    int len;
    bool accepted;
};

TEST(PWMSubMatrix, AcceptsOnlyRangesInsideTheMatrix) {
    const int W = 4;
    PWM m = Make(Range(0, W - 1));
    // Forward windows need start >= 0, len >= 0 and start + len <= W: start 2 with length 3 would
    // reach row 4 and fails. Reverse windows need end - len >= -1: end 1 with length 3 would begin
    // at row -1 and fails. Empty windows may sit just past either edge, hence end -1 and end W are
    // accepted with length 0 but end W with length 1 is not.
    const RangeCase cases[] = {
        {false, 0, W, true},         {false, W, 0, true},      {false, 1, 2, true},
        {false, 0, 0, true},         {false, 2, W - 1, false}, {false, -1, 2, false},
        {false, 0, W + 1, false},    {false, W + 1, 0, false}, {false, 1, -1, false},
        {true, W - 1, W, true},      {true, 2, 3, true},       {true, 0, 1, true},
        {true, -1, 0, true},         {true, W, 0, true},       {true, 1, 3, false},
        {true, W, 1, false},         {true, -2, 0, false},     {true, W + 1, 0, false},
        {true, W - 1, W + 1, false},
    };
    for (const RangeCase& c : cases) {
        // Created anew for each case, so the text compared below comes from this one call.
        CaptureStream err(std::cerr);
        auto sub =
            c.reverse ? m.ReverseSubMatrix(c.position, c.len) : m.SubMatrix(c.position, c.len);
        const std::string name = c.reverse ? "ReverseSubMatrix" : "SubMatrix";
        const std::string label =
            name + "(" + std::to_string(c.position) + ", " + std::to_string(c.len) + ")";
        if (c.accepted) {
            ASSERT_NE(sub, nullptr) << label;
            EXPECT_EQ(sub->Length(), c.len) << label;
            EXPECT_EQ(err.Text(), "") << label;
        } else {
            EXPECT_EQ(sub, nullptr) << label;
            EXPECT_EQ(err.Text(), "Warning PWM::" + name +
                                      ": Unable to create submatrix, index out of bounds.\n")
                << label;
        }
    }
}

TEST(PWMSubMatrix, CopiesTheRowsIntoAFreshMatrix) {
    PWM m(4, CountRows{{9, 1, 0, 0}, {0, 5, 5, 0}, {0, 0, 1, 9}, {2, 2, 2, 2}},
          {0.5, 0.5, 0.5, 0.5});
    // Set to values a new matrix does not have, so that the checks below show they are not carried
    // over.
    m.SetID("source").SetScore(3.5);

    auto middle = m.SubMatrix(1, 2);
    ASSERT_NE(middle, nullptr);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(middle->GetValueAt(i, j), m.GetValueAt(i + 1, j), 1e-15);
    EXPECT_EQ(middle->GetConsensus(), "sT");
    EXPECT_EQ(middle->Score(), 0.0);
    EXPECT_EQ(middle->GetID(), nullptr);
    // The window does not inherit the 0.5 pseudocounts of its source.
    EXPECT_EQ(middle->GetPseudoCountAt(0), 0.0001);

    auto whole = m.SubMatrix(0, 4);
    ASSERT_NE(whole, nullptr);
    ExpectSameRows(*whole, m, 1e-15);
}

TEST(PWMSubMatrix, ReverseSubMatrixIsTheMotifOfTheOppositeStrand) {
    PWM m(4, CountRows{{9, 1, 0, 0}, {0, 5, 5, 0}, {0, 0, 1, 9}, {6, 4, 0, 0}},
          {0.5, 0.5, 0.5, 0.5});
    m.SetID("source").SetScore(3.5);
    // Row 3 splits between A and C, giving m, whose complement k must lead the reversed consensus.
    ASSERT_EQ(m.GetConsensus(), "AsTm");

    auto reverse = m.ReverseSubMatrix(3, 4);
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->GetConsensus(), "kAsT");
    // Columns stand for A, C, G, T, so 3 - j is the complementary base while 3 - i reverses the
    // order of positions.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(reverse->GetValueAt(i, j), m.GetValueAt(3 - i, 3 - j), 1e-15);
    EXPECT_EQ(reverse->Score(), 0.0);
    EXPECT_EQ(reverse->GetID(), nullptr);

    // Rows 1 and 2 read "sT"; reversed and complemented they become "As", since s (C or G) is its
    // own complement.
    auto inner = m.ReverseSubMatrix(2, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetConsensus(), "As");
}

TEST(PWMSubMatrix, AWidthZeroMatrixIsSafeEverywhere) {
    PWM m = Make(Range(0, 3));
    auto empty = m.SubMatrix(4, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0);
    EXPECT_EQ(empty->GetConsensus(), "");
    EXPECT_EQ(empty->GetConsensusSymbolAt(0), 'n');
    EXPECT_EQ(empty->MaxScore(), 0.0);
    // NaN compares unequal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(empty->ConsensusScore()));
    const double background[4] = {0.25, 0.25, 0.25, 0.25};
    EXPECT_TRUE(std::isnan(empty->InformationContent(background)));
    {
        // An out-of-range read reports to std::cerr and returns -1. Both outputs are collected in
        // one capture, so the order of the next two calls fixes the expected text.
        CaptureStream err(std::cerr);
        EXPECT_EQ(empty->GetValueAt(0, 0), -1.0);
        empty->StderrPrintMatrix();
        const std::string rule(32, '-');
        EXPECT_EQ(err.Text(),
                  "Error\n PWM::GetValueAt() Trying to access index out of range: index = 0,0\n" +
                      rule + "\n\n\n\n\n" + rule + "\n");
    }
    PWM copy(*empty);
    EXPECT_EQ(copy.Length(), 0);
    empty->ShuffleMatrix();
    EXPECT_EQ(empty->NewShuffledMatrix()->Length(), 0);
    EXPECT_NE(empty->SubMatrix(0, 0), nullptr);
    // For width 0 the two accepted ends of an empty reverse window are -1 and 0, the same edge
    // rule as for wider matrices.
    EXPECT_NE(empty->ReverseSubMatrix(-1, 0), nullptr);
    EXPECT_NE(empty->ReverseSubMatrix(0, 0), nullptr);
    // No position faces another at any offset, so the result stays at 100 in both directions.
    EXPECT_EQ(empty->MutualInformation(m, 0), 100.0);
    EXPECT_EQ(m.MutualInformation(*empty, 0), 100.0);

    // Written, it reads back as no matrix (its width line says 0).
    testsupport::TempDir dir;
    {
        // The inner scope destroys the writer before the reader opens the same file.
        PWMIO writer(dir.File("m.txt"), 1);
        EXPECT_EQ(writer.WriteMatrix(*empty), 1);
    }
    PWMIO reader(dir.File("m.txt"), 0);
    EXPECT_EQ(reader.ReadMatrix(), nullptr);

    // A matrix of width 0 can be given rows again: both the width and the consensus follow the new
    // counts.
    copy.RebuildMatrix(2, CountRows{{1, 0, 0, 0}, {0, 1, 0, 0}});
    EXPECT_EQ(copy.GetConsensus(), "AC");
}

// --- Shuffles -------------------------------------------------------------------------

// The consensus is worked out when first read; a shuffle still keeps the consensus of the
// rows it started from, read before or after it.
TEST(PWMShuffle, KeepsTheConsensusOfTheRowsBeforeTheShuffle) {
    const CountRows rows = {{9, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, 9, 0}, {0, 0, 0, 9}, {9, 0, 0, 0}};
    const unsigned seed = 20240611;
    PWM readBefore(5, rows);
    // This read makes the consensus known before the shuffle; neverRead below skips it, and both
    // must end up with the same string.
    ASSERT_EQ(readBefore.GetConsensus(), "ACGTA");
    srandom(seed);
    readBefore.ShuffleMatrix();
    PWM neverRead(5, rows);
    srandom(seed);
    neverRead.ShuffleMatrix();
    // Guards the test itself: if C and G both stayed in place, the seed might have changed nothing
    // and the checks below would prove little.
    ASSERT_FALSE(neverRead.GetValueAt(1, 1) > 0.5 && neverRead.GetValueAt(2, 2) > 0.5)
        << "pick a seed that moves something";
    EXPECT_EQ(neverRead.GetConsensus(), "ACGTA");
    EXPECT_EQ(readBefore.GetConsensus(), "ACGTA");
    // A copy of a matrix whose consensus was never read works it out from the same rows.
    PWM fresh(5, rows);
    EXPECT_EQ(PWM(fresh).GetConsensus(), "ACGTA");
}

// With W = 1 every draw is floor(x * 1) = 0, so the only row is exchanged with itself.
TEST(PWMShuffle, AWidthOneMatrixStaysAsItIs) {
    PWM m = Make({2});
    for (int round = 0; round < 20; ++round) {
        m.ShuffleMatrix();
        ExpectSameRows(m, Make({2}), 0);
        ExpectSameRows(*m.NewShuffledMatrix(), m, 1e-15);
    }
}

// Both shuffles exchange position i with a position drawn from the whole matrix,
// r = floor(random() / 2^31 * W), for i = 0..W-1 in turn.
TEST(PWMShuffle, PositionsFollowTheDrawsOfTheCLibraryGenerator) {
    const int W = 7;
    const unsigned seed = 20240611;
    // The generator is seeded with the same value before the prediction and before each shuffle,
    // so all three consume the same draws.
    srandom(seed);
    std::vector<int> expected = Range(0, W - 1);
    for (int i = 0; i < W; ++i) {
        // random() stays below 2^31, so the quotient is below 1 and r lies in 0..6. A draw of 2^30
        // gives 0.5 * 7 = 3.5, hence r = 3.
        const int r = static_cast<int>((random() / 2147483648.0) * W);
        // Applying the exchanges to a list of row numbers turns it into picks, from which Make
        // builds the predicted matrix.
        std::swap(expected[i], expected[r]);
    }
    const std::vector<int> identity = Range(0, W - 1);
    ASSERT_NE(expected, identity) << "pick a seed that moves something";

    PWM m = Make(identity);
    // Not a string the rows could produce, so a recomputed consensus would show up at once.
    m.SetID("motif").SetScore(2.0).SetConsensus("shuffle");
    srandom(seed);
    auto fresh = m.NewShuffledMatrix();
    // NewShuffledMatrix leaves its source untouched, which also lets the same matrix be shuffled
    // in place further down.
    ExpectSameRows(m, Make(identity), 0);
    ExpectSameRows(*fresh, Make(expected), 1e-15);
    EXPECT_EQ(fresh->GetID(), nullptr);
    EXPECT_EQ(fresh->Score(), 0.0);
    // The new matrix takes its consensus from its shuffled rows, unlike ShuffleMatrix, which keeps
    // the stored one.
    EXPECT_EQ(fresh->GetConsensus(), Make(expected).GetConsensus());

    srandom(seed);
    m.ShuffleMatrix();
    ExpectSameRows(m, Make(expected), 0);
    EXPECT_EQ(m.GetConsensus(), "shuffle") << "the stored consensus is left alone";
    EXPECT_EQ(*m.GetID(), "motif");
    EXPECT_EQ(m.Score(), 2.0);
    // The logarithms must move together with their rows; otherwise scores taken from them would
    // belong to the old order.
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.GetLogValueAt(i, j), std::log(m.GetValueAt(i, j)));
}
