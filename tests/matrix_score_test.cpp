/*
 * Compares SegmentLogMatrixScore with a plain reference that adds one logarithm per motif cell.
 * Both start from the same prefilled score vector, so the comparison covers the values written and
 * the entries left alone. Fixed seeds repeat the same matrices and sequences on each run. The
 * later tests cover codes outside the alphabet, sequences shorter than the motif and sequences of
 * unknown letters.
 */
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PWM.h"
#include "SequenceObject.h"
#include "TestSupport.h"
#include "utilities.h"

using namespace VELDARINE;

namespace {

// Window scores the plain way: a logarithm for every cell of every window.
std::vector<double> ScalarWindowScores(const SequenceObject& sequence, strand_modes strand,
                                       const PWM& matrix, std::vector<double> scores) {
    const int W = matrix.Length();
    const int L = sequence.Length();
    // There are L - W + 1 windows. When the sequence is shorter than the motif the bound is
    // negative, the loop does not run and the scores come back as given.
    for (int i = 0; i <= L - W; ++i) {
        double s = 0;
        for (int j = 0; j < W; ++j) {
            const int c = sequence.GetNucleotideAt(strand, i + j);
            double p = 0.001;
            if (c != -1) {
                p = matrix.GetValueAt(j, c);
                // A -1 from the matrix means it has no such cell. It gets the same 0.001 as an
                // unknown nucleotide; the logarithm of -1 would be NaN.
                if (p == -1)
                    p = 0.001;
            }
            // The order of addition matters: the tests compare with exact equality, and summing
            // the cells in another order could change the last bits.
            s = s + std::log(p);
        }
        scores[i] = s;
    }
    return scores;
}

PWM RandomMatrix(std::mt19937& random, int W) {
    std::uniform_real_distribution<double> value(0.01, 1.0);
    ValueRows rows(W);
    for (auto& row : rows)
        for (double& v : row)
            v = value(random);
    return PWM(W, rows);
}

TEST(SegmentLogMatrixScore, MatchesALogarithmPerCellComputation) {
    std::mt19937 random(4242);
    for (int trial = 0; trial < 400; ++trial) {
        const int W = 1 + static_cast<int>(random() % 9);
        const int L = static_cast<int>(random() % 31); // odd and even lengths, empty included
        std::string text;
        for (int i = 0; i < L; ++i)
            text += "ACGTacgtN"[random() % 9];
        const SequenceObject sequence(text);
        const PWM matrix = RandomMatrix(random, W);
        for (strand_modes strand : {plus_strand, minus_strand, both_strands}) {
            SCOPED_TRACE(testing::Message() << text << " W " << W << " strand " << strand);
            // Logarithms of values up to 1 never add up to a positive number, so 77 cannot be
            // mistaken for a score. The two extra entries leave something to check even at W = 1.
            std::vector<double> scores(L + 2, 77.0);
            const std::vector<double> expected =
                ScalarWindowScores(sequence, strand, matrix, scores);
            SegmentLogMatrixScore(scores, sequence, strand, matrix);
            EXPECT_EQ(scores, expected); // entries from L - W + 1 on keep 77
        }
    }
}

TEST(SegmentLogMatrixScore, RawCodesOutsideTheAlphabetReadAsMissingCells) {
    std::mt19937 random(3);
    const PWM matrix = RandomMatrix(random, 3);
    const SequenceObject sequence(std::vector<int>{0, 5, 2, -1, 1, 3});
    std::vector<double> scores(6, 77.0);
    std::string expectedMessages;
    std::vector<double> expected;
    {
        // This capture has its own scope so that it ends before the second one starts, keeping the
        // two sets of messages apart.
        testsupport::CaptureStream err(std::cerr);
        expected = ScalarWindowScores(sequence, plus_strand, matrix, scores);
        expectedMessages = err.Text();
    }
    ASSERT_NE(expectedMessages, ""); // the matrix reports the bad column
    testsupport::CaptureStream err(std::cerr);
    SegmentLogMatrixScore(scores, sequence, plus_strand, matrix);
    EXPECT_EQ(scores, expected);
    // Code 5 sits in windows 0 and 1, so equal text means the bad column is looked up as often as
    // in the reference.
    EXPECT_EQ(err.Text(), expectedMessages);
}

TEST(SegmentLogMatrixScore, OnlyWindowsThatFitAreWritten) {
    std::mt19937 random(1);
    const PWM matrix = RandomMatrix(random, 8);

    std::vector<double> scores(20, 77.0);
    SegmentLogMatrixScore(scores, SequenceObject(std::string("ACGTACGTACGTACGTACGT")), plus_strand,
                          matrix);
    // The last start that fits is 20 - 8 = 12, so entries 0 to 12 are written and 13 to 19 keep
    // 77.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(scores[i] == 77.0, i >= 13) << i;

    std::vector<double> shortScores(7, 77.0);
    SegmentLogMatrixScore(shortScores, SequenceObject(std::string("ACGTACG")), plus_strand, matrix);
    EXPECT_EQ(shortScores, std::vector<double>(7, 77.0));

    // Unrecognised nucleotides score 0.001 at whatever motif position they fall.
    std::vector<double> unknown(9, 77.0);
    SegmentLogMatrixScore(unknown, SequenceObject(std::string("NNNNNNNNN")), minus_strand, matrix);
    EXPECT_DOUBLE_EQ(unknown[0], 8 * std::log(0.001));
    EXPECT_EQ(unknown[1], unknown[0]);
}

} // namespace
