/*
 * Checks the arithmetic and the bookkeeping of PWM. Matrices are built from counts, from values or
 * from aligned sites, and the tests follow the resulting rows into what depends on them:
 * logarithms, consensus letters, quality figures and printed text. Rebuilding and copying are
 * tested for what they carry over and what they reset. Most numbers are compared exactly, so
 * expected values are written as the same quotients the class should form; a tolerance appears
 * where sums of logarithms are involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Instance.h"
#include "InstanceMap.h"
#include "PWM.h"
#include "SequenceObject.h"
#include "TestSupport.h"

using testsupport::CaptureStream;

namespace {

// These add up to 1, so a row of counts summing to 10 is divided by 11.
const std::array<double, 4> kQuarter = {0.25, 0.25, 0.25, 0.25};

// A matrix whose rows are taken as they are (each already sums to 1).
PWM FromRows(const ValueRows& rows) {
    // The width comes from the number of rows, and the form without pseudo-counts is used so that
    // zeros stay zero.
    return PWM(static_cast<int>(rows.size()), rows);
}

void ExpectRow(const PWM& m, int i, const std::array<double, 4>& expected) {
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(m.GetValueAt(i, j), expected[j]) << "row " << i << " column " << j;
}

} // namespace

// --- Building rows --------------------------------------------------------------------

TEST(PWMBuild, CountsWithPseudoCountsAreSmoothedAndNormalised) {
    // The first cell is (10 + 0.25) / (10 + 1). In the second row the best share is 4.25/11 =
    // 0.386 and the runner-up 3.25/11 = 0.295, below 0.33, so its letter is n.
    PWM m(2, CountRows{{10, 0, 0, 0}, {1, 2, 3, 4}}, kQuarter);
    ExpectRow(m, 0, {10.25 / 11, 0.25 / 11, 0.25 / 11, 0.25 / 11});
    ExpectRow(m, 1, {1.25 / 11, 2.25 / 11, 3.25 / 11, 4.25 / 11});
    EXPECT_EQ(m.GetConsensus(), "An");
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(m.GetPseudoCountAt(j), 0.25);
    EXPECT_EQ(m.Score(), 0.0);
    // A matrix without an identifier returns null, so callers must test the pointer before using
    // it.
    EXPECT_EQ(m.GetID(), nullptr);
}

TEST(PWMBuild, FormsWithoutPseudoCountsDivideByThePlainSumAndStoreFixedOnes) {
    // The stored 0.000001 is not applied to the row: the counts are divided by 4 and the last cell
    // remains exactly 0.
    PWM counts(1, CountRows{{1, 1, 2, 0}});
    ExpectRow(counts, 0, {0.25, 0.25, 0.5, 0.0});
    EXPECT_EQ(counts.GetPseudoCountAt(0), 0.000001);

    PWM values(1, ValueRows{{2.0, 6.0, 0.0, 0.0}});
    ExpectRow(values, 0, {0.25, 0.75, 0.0, 0.0});
    EXPECT_EQ(values.GetPseudoCountAt(3), 0.0001);

    // Given pseudo-counts are added to values just as to counts: the total is 2 + 2 = 4, so the
    // cells are 1/4, 2/4, 1/4 and 0.
    PWM valuesWithPc(1, ValueRows{{0.5, 1.5, 0.0, 0.0}}, {0.5, 0.5, 1.0, 0.0});
    ExpectRow(valuesWithPc, 0, {0.25, 0.5, 0.25, 0.0});
}

TEST(PWMBuild, CountsTheSitesOfAnAlignmentOnTheirOwnStrand) {
    // The instances receive pointers to these sequences, so both are declared before the map and
    // outlive it.
    SequenceObject first("AACGTA"); // minus strand TACGTT
    SequenceObject second("TTNCGA");
    InstanceMap map;
    map.AddInstance(std::make_unique<Instance>(&first, plus_strand, 0, 3));  // AAC
    map.AddInstance(std::make_unique<Instance>(&first, minus_strand, 0, 3)); // TAC
    // Longer than the motif: only its first three codes count, and N not at all.
    map.AddInstance(std::make_unique<Instance>(&second, plus_strand, 1, 4)); // TNCG
    // No site at all: contributes nothing.
    map.AddInstance(std::make_unique<Instance>(&second, plus_strand, -1, 3));
    // The map also counts the instance without a site, so leaving that one out is up to the matrix
    // constructor.
    ASSERT_EQ(map.Size(), 4u);

    const std::array<double, 4> pc = {0.5, 0.5, 0.5, 0.5};
    PWM fromMap(map, pc, 3);
    // The same alignment counted by hand. Position 0 sees A, T, T; position 1 sees A, A and an N
    // that is not counted; position 2 sees C three times.
    PWM fromCounts(3, CountRows{{1, 0, 0, 2}, {2, 0, 0, 0}, {0, 3, 0, 0}}, pc);
    ASSERT_EQ(fromMap.Length(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(fromMap.GetValueAt(i, j), fromCounts.GetValueAt(i, j)) << i << "," << j;
    // The shares are 2.5/5 = 0.5 for T, 2.5/4 = 0.625 for A and 3.5/5 = 0.7 for C. Only the last
    // exceeds 0.66, and no runner-up in the first two rows exceeds 0.33.
    EXPECT_EQ(fromMap.GetConsensus(), "nnC");
    EXPECT_EQ(fromMap.GetPseudoCountAt(2), 0.5);

    InstanceMap empty;
    // Without sites the rows consist of pseudo-counts alone, 0.5/2 = 0.25 each, so there is no
    // division by zero.
    EXPECT_EQ(PWM(empty, pc, 2).GetConsensus(), "nn");
}

TEST(PWMBuild, OnlyTheFirstWRowsAreUsed) {
    PWM m(1, CountRows{{0, 4, 0, 0}, {4, 0, 0, 0}});
    EXPECT_EQ(m.Length(), 1);
    EXPECT_EQ(m.GetConsensus(), "C");
}

TEST(PWMBuild, LogarithmsFollowEveryCell) {
    PWM m(2, CountRows{{3, 1, 0, 0}, {0, 0, 1, 1}}, {0.5, 0.5, 0.5, 0.5});
    auto check = [&](const PWM& matrix) {
        for (int i = 0; i < matrix.Length(); ++i)
            for (int j = 0; j < 4; ++j) {
                // Natural logarithm, compared exactly. The next check fixes the flat layout: four
                // cells per position, so cell (1, 2) is element 6.
                EXPECT_EQ(matrix.GetLogValueAt(i, j), std::log(matrix.GetValueAt(i, j)));
                EXPECT_EQ(matrix.LogValues()[4 * i + j], matrix.GetLogValueAt(i, j));
            }
    };
    check(m);
    // The width grows from 2 to 3, so the logarithms must be resized and recomputed along with the
    // rows; stale ones would fail the check.
    m.RebuildMatrix(3, CountRows{{9, 0, 0, 0}, {0, 9, 0, 0}, {1, 1, 1, 1}}, kQuarter);
    check(m);
    check(PWM(m));

    // A cell that reads as the out-of-range value -1 scores as probability 0.001.
    PWM odd(1, ValueRows{{-1.0, 1.0, 0.5, 0.5}});
    // The four values sum to 1, so normalising leaves the -1 untouched and it can be mistaken for
    // the out-of-range answer.
    EXPECT_EQ(odd.GetValueAt(0, 0), -1.0);
    EXPECT_EQ(odd.GetLogValueAt(0, 0), std::log(0.001));
}

// --- Consensus ------------------------------------------------------------------------

struct ConsensusCase {
    std::array<double, 4> row;
    char letter;
};

class PWMConsensusLetter : public ::testing::TestWithParam<ConsensusCase> {};

TEST_P(PWMConsensusLetter, RowGivesLetter) {
    const ConsensusCase& c = GetParam();
    PWM m = FromRows({c.row});
    EXPECT_EQ(m.GetConsensusSymbolAt(0), c.letter)
        << c.row[0] << " " << c.row[1] << " " << c.row[2] << " " << c.row[3];
}

// Dominance is tested first, then the pair formed by the two largest cells. At exactly 0.66 the
// first test fails, but the runner-up 0.34 passes 0.33 and gives m. Capitals stand for one
// nucleotide, lower-case letters for a pair: m is A or C, r A or G, w A or T, s C or G, y C or T,
// k G or T.
INSTANTIATE_TEST_SUITE_P(
    Rows, PWMConsensusLetter,
    ::testing::Values(
        // one dominant nucleotide, strictly above 0.66
        ConsensusCase{{0.7, 0.1, 0.1, 0.1}, 'A'}, ConsensusCase{{0.1, 0.7, 0.1, 0.1}, 'C'},
        ConsensusCase{{0.1, 0.1, 0.7, 0.1}, 'G'}, ConsensusCase{{0.1, 0.1, 0.1, 0.7}, 'T'},
        ConsensusCase{{0.67, 0.33, 0, 0}, 'A'}, ConsensusCase{{0.66, 0.34, 0, 0}, 'm'},
        // every pair, the runner-up strictly above 0.33
        ConsensusCase{{0.4, 0.4, 0.1, 0.1}, 'm'}, ConsensusCase{{0.5, 0.1, 0.4, 0.0}, 'r'},
        ConsensusCase{{0.35, 0.1, 0.1, 0.45}, 'w'}, ConsensusCase{{0.2, 0.4, 0.4, 0}, 's'},
        ConsensusCase{{0.1, 0.45, 0.05, 0.4}, 'y'}, ConsensusCase{{0.0, 0.1, 0.5, 0.4}, 'k'},
        // ties go to the nucleotide met first
        ConsensusCase{{0.34, 0.34, 0.32, 0}, 'm'}, ConsensusCase{{0.1, 0.1, 0.4, 0.4}, 'k'},
        // neither threshold passed
        ConsensusCase{{0.5, 0.2, 0.2, 0.1}, 'n'}, ConsensusCase{{0.34, 0.33, 0.33, 0}, 'n'},
        ConsensusCase{{0.25, 0.25, 0.25, 0.25}, 'n'}));

TEST(PWMConsensus, PositionsOutsideTheMatrixReadAsN) {
    PWM m = FromRows({{1, 0, 0, 0}, {0, 1, 0, 0}});
    EXPECT_EQ(m.GetConsensusSymbolAt(-1), 'n');
    // An index equal to the width is the first one outside.
    EXPECT_EQ(m.GetConsensusSymbolAt(2), 'n');
    EXPECT_EQ(m.GetConsensusSymbolAt(1), 'C');
}

TEST(PWMConsensus, SetConsensusKeepsOnlyAStringOfTheMatrixWidth) {
    PWM m = FromRows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    // The width is the sole condition; the letters need not match the rows or even be nucleotide
    // codes.
    m.SetConsensus("xyz");
    EXPECT_EQ(m.GetConsensus(), "xyz");
    EXPECT_EQ(m.GetConsensusSymbolAt(1), 'y');

    // A string of the wrong width does not leave the previous "xyz" in place: the consensus goes
    // back to the one computed from the rows.
    m.SetConsensus("xy");
    EXPECT_EQ(m.GetConsensus(), "ACG");
    m.SetConsensus("wxyz");
    EXPECT_EQ(m.GetConsensus(), "ACG");
}

// --- Rebuilding and copying -----------------------------------------------------------

TEST(PWMRebuild, NewWidthGetsNewRowsAndConsensusButKeepsIdAndScore) {
    CountRows eight(8, {5, 0, 0, 0});
    PWM m(8, eight, kQuarter);
    m.SetID("motif_1").SetScore(-42.5);

    CountRows ten(10, {0, 0, 0, 7});
    // With pseudo-counts of 1 this row becomes 4, 4, 1, 2 over 11. A and C both have 0.364, above
    // 0.33, which gives the closing m.
    ten[9] = {3, 3, 0, 1};
    m.RebuildMatrix(10, ten, {1, 1, 1, 1});
    EXPECT_EQ(m.Length(), 10);
    EXPECT_EQ(m.GetConsensus(), "TTTTTTTTTm");
    ExpectRow(m, 9, {4.0 / 11, 4.0 / 11, 1.0 / 11, 2.0 / 11});
    EXPECT_EQ(m.GetPseudoCountAt(0), 1.0);
    ASSERT_NE(m.GetID(), nullptr);
    EXPECT_EQ(*m.GetID(), "motif_1");
    EXPECT_EQ(m.Score(), -42.5);

    // The forms without pseudo-counts leave the stored ones alone.
    m.RebuildMatrix(2, ValueRows{{0, 0, 3, 1}, {1, 1, 1, 1}});
    EXPECT_EQ(m.Length(), 2);
    // G shows that the stored pseudo-counts of 1 were not applied: 3/4 = 0.75 passes 0.66, whereas
    // (3 + 1) / 8 = 0.5 would have given n.
    EXPECT_EQ(m.GetConsensus(), "Gn");
    EXPECT_EQ(m.GetPseudoCountAt(3), 1.0);
    m.RebuildMatrix(2, CountRows{{0, 2, 0, 0}, {0, 0, 0, 2}});
    EXPECT_EQ(m.GetConsensus(), "CT");
    EXPECT_EQ(m.GetPseudoCountAt(3), 1.0);
}

TEST(PWMCopy, CopiesRowsPseudoCountsIdAndConsensusButNotTheScore) {
    PWM source(2, CountRows{{4, 1, 0, 0}, {0, 0, 2, 2}}, {0.1, 0.2, 0.3, 0.4});
    // No row can compute to "Ok", so finding it in the copy proves that the string was carried
    // over.
    source.SetID("m7").SetScore(12.5).SetConsensus("Ok");

    PWM copy(source);
    EXPECT_EQ(copy.Score(), 0.0);
    EXPECT_EQ(copy.Length(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectRow(copy, i,
                  {source.GetValueAt(i, 0), source.GetValueAt(i, 1), source.GetValueAt(i, 2),
                   source.GetValueAt(i, 3)});
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(copy.GetPseudoCountAt(j), source.GetPseudoCountAt(j));
    ASSERT_NE(copy.GetID(), nullptr);
    EXPECT_EQ(*copy.GetID(), "m7");
    EXPECT_NE(copy.GetID(), source.GetID()) << "the copy owns its own identifier";
    EXPECT_EQ(copy.GetConsensus(), "Ok") << "the stored consensus is copied, not recomputed";

    PWM anonymous(PWM(1, CountRows{{1, 0, 0, 0}}));
    EXPECT_EQ(anonymous.GetID(), nullptr);
}

// --- Quality figures ------------------------------------------------------------------

TEST(PWMFigures, UniformMatrixScoresZero) {
    PWM uniform(3, CountRows(3, {1, 1, 1, 1}));
    const double background[4] = {0.25, 0.25, 0.25, 0.25};
    EXPECT_EQ(uniform.ConsensusScore(), 0.0);
    EXPECT_EQ(uniform.InformationContent(background), 0.0);
    // Three rows with a largest cell of 0.25 each add up to 0.75.
    EXPECT_EQ(uniform.MaxScore(), 0.75);
}

TEST(PWMFigures, InformationContentAgainstBackground) {
    PWM m = FromRows({{0.7, 0.1, 0.1, 0.1}});
    const double background[4] = {0.3, 0.2, 0.2, 0.3};
    // Dividing by ln 2 turns natural logarithms into bits. C and G have the same share and
    // background, so their term is doubled.
    const double expected =
        (0.7 * std::log(0.7 / 0.3) + 0.1 * std::log(0.1 / 0.2) * 2 + 0.1 * std::log(0.1 / 0.3)) /
        std::log(2.0);
    EXPECT_NEAR(m.InformationContent(background), expected, 1e-12);
}

TEST(PWMFigures, ConsensusScoreIsTwoBitsMinusMeanEntropy) {
    PWM m = FromRows({{0.5, 0.5, 0, 0}, {0.25, 0.25, 0.25, 0.25}});
    // The zero cells yield 0 times minus infinity, which is NaN and spreads through the whole sum.
    // Matrices meant for this figure need positive cells, for instance through pseudo-counts.
    EXPECT_TRUE(std::isnan(m.ConsensusScore())) << "a zero probability is not skipped";

    PWM positive = FromRows({{0.5, 0.25, 0.125, 0.125}, {0.25, 0.25, 0.25, 0.25}});
    // Entropies 1.75 and 2 bits.
    EXPECT_NEAR(positive.ConsensusScore(), 2 - 3.75 / 2, 1e-12);
    const double background[4] = {0.25, 0.25, 0.25, 0.25};
    EXPECT_TRUE(std::isnan(m.InformationContent(background)));
    EXPECT_EQ(positive.MaxScore(), 0.75);
}

// --- Messages -------------------------------------------------------------------------

struct OutOfRangeCase {
    int i;
    int j;
    std::string message;
};

TEST(PWMMessages, ReadsOutsideTheMatrixReportAndReturnMinusOne) {
    PWM m(3, CountRows(3, {1, 1, 1, 1}));
    // Covers both ends of both indices: the first value past the end, 3 for rows and 4 for
    // columns, and -1 below the start.
    const OutOfRangeCase cases[] = {
        {3, 0, "Error\n PWM::GetValueAt() Trying to access index out of range: index = 3,0\n"},
        {0, 4, "Error\n PWM::GetValueAt() Trying to access index out of range: index = 0,4\n"},
        {-1, 2, "Error\n PWM::GetValueAt() Trying to access index out of range: index = -1,2\n"},
        {1, -1, "Error\n PWM::GetValueAt() Trying to access index out of range: index = 1,-1\n"},
    };
    for (const OutOfRangeCase& c : cases) {
        // A fresh capture per pass keeps the message of one case out of the comparison for the
        // next.
        CaptureStream err(std::cerr);
        EXPECT_EQ(m.GetValueAt(c.i, c.j), -1.0);
        EXPECT_EQ(err.Text(), c.message);
    }
    for (int j : {-1, 4}) {
        CaptureStream err(std::cerr);
        EXPECT_EQ(m.GetPseudoCountAt(j), -1.0);
        EXPECT_EQ(err.Text(),
                  "Error\n PWM::GetPseudoCountAt() Trying to access index out of range: index = " +
                      std::to_string(j) + "\n");
    }
}

TEST(PWMMessages, PrintsTransposedWithTabTerminatedValues) {
    PWM m = FromRows({{1, 0, 0, 0}, {0.5, 0.25, 0.125, 0.125}, {0.1, 0.2, 0.3, 0.4}});
    CaptureStream err(std::cerr);
    // Each printed line holds one nucleotide across all positions, so the first row of the matrix
    // appears as the first column. The last value on a line is followed by a tab too.
    m.StderrPrintMatrix();
    const std::string rule(32, '-');
    EXPECT_EQ(err.Text(), rule + "\n" +
                              "1\t0.5\t0.1\t\n"
                              "0\t0.25\t0.2\t\n"
                              "0\t0.125\t0.3\t\n"
                              "0\t0.125\t0.4\t\n" +
                              rule + "\n");
}

TEST(PWMMessages, PrintsSmallValuesInShortestNotation) {
    // The counts sum to 1000000, giving 0.999999 and 0.000001; the second is printed as 1e-06.
    // Searching with the newlines included makes sure the value fills its whole line.
    PWM m(1, CountRows{{999999, 1, 0, 0}});
    CaptureStream err(std::cerr);
    m.StderrPrintMatrix();
    EXPECT_NE(err.Text().find("\n1e-06\t\n"), std::string::npos) << err.Text();
    EXPECT_NE(err.Text().find("\n0.999999\t\n"), std::string::npos) << err.Text();
}
