/*
 * Checks how DNA sequences are scored against a background model, as sums of natural-log
 * probabilities per position. Two rules are compared throughout: the one for strands and stretches
 * (SequenceLogBackgroundScore) and the one for sliding windows (SegmentLogBackgroundScore), which
 * differ in what they fall back on when a context or a table value is missing. The index
 * conversions come first, because a context of k letters picks its transition row through its
 * base-4 index. Fixed cases then pin each rule and its edges, and a randomised test compares both
 * rules with a simple reference. Most comparisons are exact, so the expected sums add their terms
 * in position order.
 */
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "TestSupport.h"
#include "utilities.h"

using namespace VELDARINE;

namespace {

using Rows = std::vector<std::array<double, 4>>;

// The score of a position about which nothing is known, about -1.386: each of the four letters is
// taken as equally likely.
const double kLogQuarter = std::log(0.25);

// The oligo frequencies are simply uniform, as no expected score in these tests draws on them.
BackgroundModel MakeModel(int order, const Rows& transition, const std::array<double, 4>& snf) {
    return BackgroundModel(order, transition,
                           std::vector<double>(transition.size(), 1.0 / transition.size()), snf);
}

// An order-1 model whose every value is distinguishable.
const std::array<double, 4> kSnf = {0.1, 0.2, 0.3, 0.4};
// The row is the letter before and the column the letter itself, so the probability of C after A
// is row 0, column 1, which is 0.3.
const Rows kOrder1Rows = {
    {0.4, 0.3, 0.2, 0.1},
    {0.15, 0.35, 0.3, 0.2},
    {0.05, 0.25, 0.45, 0.25},
    {0.3, 0.2, 0.1, 0.4},
};
// The values serve as column numbers and as base-4 digits, so their order must stay A, C, G, T.
enum { A, C, G, T };

// Log-probability of each position under the sequence rule, one stretch of length 1 each.
std::vector<double> SequenceTerms(const SequenceObject& sequence, strand_modes strand,
                                  const BackgroundModel& model) {
    // Each position is a call of its own, so its context has to come from letters outside the
    // stretch. With order 0 each call also prints to std::cerr, which is why such callers capture
    // the stream.
    std::vector<double> terms;
    for (int m = 0; m < sequence.Length(); ++m)
        terms.push_back(SequenceLogBackgroundScore(sequence, m, 1, strand, model));
    return terms;
}

// Log-probability of each position under the window rule: the scores of windows of length 1.
std::vector<double> WindowTerms(const SequenceObject& sequence, strand_modes strand,
                                const BackgroundModel& model) {
    // No logarithm of a probability is positive, so a 99 left in the result betrays a start that
    // was never written.
    std::vector<double> scores(sequence.Length(), 99.0);
    SegmentLogBackgroundScore(scores, sequence, strand, model, 1);
    return scores;
}

// Lets expected values be listed as probabilities. Taking std::log of the same doubles that are in
// the model is what makes exact comparison possible.
std::vector<double> Logs(const std::vector<double>& probabilities) {
    std::vector<double> logs;
    for (double p : probabilities)
        logs.push_back(std::log(p));
    return logs;
}

// The first letter is the most significant digit: ACGT is 0 * 64 + 1 * 16 + 2 * 4 + 3 = 27.
TEST(Site2Index, ReadsTheOligoAsABase4Number) {
    const SequenceObject acgt(std::string("ACGT"));
    const SequenceObject withN(std::string("ACNGT"));
    struct Case {
        const SequenceObject* sequence;
        strand_modes strand;
        int start;
        int k;
        int expected;
    };
    // An index of -1 stands for a site that has no number: it runs past the end, contains an N, or
    // is asked for on both strands at once. An empty site is valid and has index 0. CG gives 1 * 4
    // + 2 = 6 and GT gives 2 * 4 + 3 = 11.
    const Case cases[] = {
        {&acgt, plus_strand, 0, 4, 27},  {&acgt, minus_strand, 0, 4, 27}, // ACGT is its own RC
        {&acgt, plus_strand, 0, 0, 0},   {&acgt, plus_strand, 1, 2, 6},   // CG
        {&acgt, plus_strand, 2, 3, -1},  {&acgt, plus_strand, 4, 1, -1},  // past the end
        {&withN, plus_strand, 1, 2, -1}, {&withN, plus_strand, 3, 2, 11}, // GT
        {&withN, minus_strand, 0, 2, 1}, // the minus strand reads ACNGT as ACNGT
        {&acgt, both_strands, 0, 1, -1},
    };
    testsupport::CaptureStream err(std::cerr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " k " << c.k);
        EXPECT_EQ(Site2Index(*c.sequence, c.strand, c.start, c.k), c.expected);
    }
    // These -1 answers are silent, as contexts with an N are ordinary input; only negative
    // arguments print a message.
    EXPECT_EQ(err.Text(), "");
}

TEST(Site2Index, NegativeOrderOrStartIsReported) {
    const SequenceObject acgt(std::string("ACGT"));
    {
        testsupport::CaptureStream err(std::cerr);
        EXPECT_EQ(Site2Index(acgt, plus_strand, 0, -1), -1);
        EXPECT_EQ(err.Text(),
                  "Error: Site2index   order set to value smaller than 0, returning -1.\n");
    }
    {
        testsupport::CaptureStream err(std::cerr);
        EXPECT_EQ(Site2Index(acgt, plus_strand, -1, 2), -1);
        EXPECT_EQ(err.Text(),
                  "Error: Site2index   start set to value smaller than 0, returning -1.\n");
    }
}

// Writes k letters over the front of the text. Index 15 with three letters is 0 * 16 + 3 * 4 + 3,
// so ATT. An index of -1 gives lower-case n's, and k = 0 leaves the text as it was.
TEST(Index2Site, WritesTheLettersOfAnIndex) {
    struct Case {
        std::string text;
        int index;
        int k;
        std::string expected;
    };
    // The largest index for two letters is 15 and for one letter 3; the larger indices 16 and 17
    // still give only T's and do not lengthen the text.
    const Case cases[] = {
        {"", 27, 4, "ACGT"}, {"", -1, 2, "nn"},
        {"", 0, 3, "AAA"},   {"xyzuvw", 1, 2, "ACzuvw"}, // replaces, keeps the rest
        {"x", 15, 3, "ATT"},                             // lengthens a short text
        {"", 16, 2, "TT"},                               // surplus goes into the leading letter
        {"", 17, 1, "T"},    {"abc", 5, 0, "abc"},
    };
    // Copied on purpose: Index2Site changes the text in place, and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " k " << c.k);
        Index2Site(c.text, c.index, c.k);
        EXPECT_EQ(c.text, c.expected);
    }
}

// Three letters have 4 * 4 * 4 = 64 indices, so the loop covers them all. The text is reused, so
// each round must also overwrite the letters of the round before.
TEST(Index2Site, RoundTripsEveryTrimer) {
    std::string text;
    for (int index = 0; index < 64; ++index) {
        Index2Site(text, index, 3);
        EXPECT_EQ(Site2Index(SequenceObject(text), plus_strand, 0, 3), index) << text;
    }
}

// With all tables at a quarter, the known letters, the N's and the positions without context all
// score the same, so a result can go wrong only through the number of terms.
TEST(BackgroundScores, UniformModelScoresEveryPositionAQuarter) {
    const BackgroundModel uniform =
        MakeModel(1, Rows(4, {0.25, 0.25, 0.25, 0.25}), {0.25, 0.25, 0.25, 0.25});
    const SequenceObject sequence(std::string("ACGTTGCANNACGTACCA"));
    const int L = sequence.Length();
    for (strand_modes strand : {plus_strand, minus_strand}) {
        // Adding 18 terms may round differently from one multiplication, hence the comparison with
        // a small tolerance.
        EXPECT_DOUBLE_EQ(SequenceLogBackgroundScore(sequence, strand, uniform), L * kLogQuarter);
        for (int W : {1, 4, 7}) {
            std::vector<double> scores(L, 0.0);
            SegmentLogBackgroundScore(scores, sequence, strand, uniform, W);
            // Starts too close to the end for a whole window count as well: with W = 7 and 18
            // letters, starts 12 to 17 still get 7 times the log of a quarter.
            for (int s = 0; s < L; ++s)
                EXPECT_DOUBLE_EQ(scores[s], W * kLogQuarter) << "W " << W << " s " << s;
        }
    }
}

TEST(BackgroundScores, UnknownContextScoresSnfForStrandsAndAQuarterForWindows) {
    const BackgroundModel model = MakeModel(1, kOrder1Rows, kSnf);
    const SequenceObject sequence(std::string("ACNGT"));
    // Position 0 has no context, position 2 is unknown, position 3 (G after N) has an
    // unusable context.
    const std::vector<double> sequenceRule =
        Logs({kSnf[A], kOrder1Rows[A][C], 0.25, kSnf[G], kOrder1Rows[G][T]});
    // Differs from the sequence rule only at position 3, the G after N: a quarter here, the
    // single-letter frequency 0.3 there.
    const std::vector<double> windowRule =
        Logs({kSnf[A], kOrder1Rows[A][C], 0.25, 0.25, kOrder1Rows[G][T]});
    EXPECT_EQ(SequenceTerms(sequence, plus_strand, model), sequenceRule);
    EXPECT_EQ(WindowTerms(sequence, plus_strand, model), windowRule);

    double strand = 0.0;
    for (double term : sequenceRule)
        strand += term;
    EXPECT_EQ(SequenceLogBackgroundScore(sequence, plus_strand, model), strand);

    // Windows of 2 sum their terms in position order; the last start does not fit.
    std::vector<double> scores(5, 99.0);
    // Five letters with W = 2 leave start 4 without room, so it gets the score of two unknown
    // positions instead of keeping its 99.
    SegmentLogBackgroundScore(scores, sequence, plus_strand, model, 2);
    const std::vector<double> expected = {
        0.0 + windowRule[0] + windowRule[1], 0.0 + windowRule[1] + windowRule[2],
        0.0 + windowRule[2] + windowRule[3], 0.0 + windowRule[3] + windowRule[4], 2 * kLogQuarter};
    EXPECT_EQ(scores, expected);
}

// With order 0 the two rules read different tables: strands use the single-letter frequencies,
// windows row 0 of the transition matrix. The other rows hold only 1 and 0, so reading one of them
// would give 0 or minus infinity.
TEST(BackgroundScores, OrderZeroWindowsUseTransitionRowZero) {
    const Rows rows = {{0.2, 0.3, 0.3, 0.2}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    const BackgroundModel model = MakeModel(0, rows, kSnf);
    const SequenceObject sequence(std::string("GATC"));
    testsupport::CaptureStream err(std::cerr);
    EXPECT_EQ(SequenceTerms(sequence, plus_strand, model),
              Logs({kSnf[G], kSnf[A], kSnf[T], kSnf[C]}));
    EXPECT_EQ(WindowTerms(sequence, plus_strand, model),
              Logs({rows[0][G], rows[0][A], rows[0][T], rows[0][C]}));
}

// A stretch scored with order 0 prints its running sum after each position, ended by a carriage
// return. Here that is log 0.4 for the T at position 1, then the sum with log 0.3 for the G.
TEST(BackgroundScores, OrderZeroStretchReportsItsRunningSum) {
    const BackgroundModel model = MakeModel(0, Rows(4, {0.25, 0.25, 0.25, 0.25}), kSnf);
    const SequenceObject sequence(std::string("TTGA"));
    testsupport::CaptureStream err(std::cerr);
    const double score = SequenceLogBackgroundScore(sequence, 1, 2, plus_strand, model);
    const double first = std::log(kSnf[T]);
    EXPECT_EQ(score, first + std::log(kSnf[G]));
    // Formatting the expected numbers through a stream gives them the same default precision as
    // the printed ones.
    std::ostringstream expected;
    expected << "logP0 " << first << '\r' << "logP0 " << score << '\r';
    EXPECT_EQ(err.Text(), expected.str());

    // Higher orders and whole strands stay silent.
    testsupport::CaptureStream quiet(std::cerr);
    SequenceLogBackgroundScore(sequence, plus_strand, model);
    SequenceLogBackgroundScore(sequence, 1, 2, plus_strand, MakeModel(1, kOrder1Rows, kSnf));
    EXPECT_EQ(quiet.Text(), "");
}

TEST(BackgroundScores, StretchReadsItsContextFromBeforeTheStretch) {
    Rows rows(16);
    // Scaling each row by r + 1 makes a wrong row visible: row 6, column T is 0.28 and row 11,
    // column A is 0.12. The rows need not add up to 1 for this.
    for (int r = 0; r < 16; ++r)
        rows[r] = {0.01 * (r + 1), 0.02 * (r + 1), 0.03 * (r + 1), 0.04 * (r + 1)};
    const BackgroundModel model = MakeModel(2, rows, kSnf);
    const SequenceObject sequence(std::string("ACGTAC"));
    // The context of position 3 (T) is CG (row 6), positions 1 and 2, before the stretch;
    // position 4 (A) follows GT (row 11).
    EXPECT_EQ(SequenceLogBackgroundScore(sequence, 3, 2, plus_strand, model),
              0.0 + std::log(rows[6][T]) + std::log(rows[11][A]));
    // Positions inside the first k of the strand have no context.
    EXPECT_EQ(SequenceLogBackgroundScore(sequence, 1, 1, plus_strand, model), std::log(kSnf[C]));
    // A start equal to the length is allowed when the stretch is empty; a sum of no terms is 0.
    EXPECT_EQ(SequenceLogBackgroundScore(sequence, 6, 0, plus_strand, model), 0.0);
}

// The three pairs leave the five letters in different ways: 3 + 3 runs past the end, -1 starts
// before the beginning, and 6 letters from 0 are one too many. As 0 is also the score of an empty
// stretch, only the warning marks the error.
TEST(BackgroundScores, StretchOutsideTheSequenceWarnsAndScoresZero) {
    const BackgroundModel model = MakeModel(1, kOrder1Rows, kSnf);
    const SequenceObject sequence(std::string("ACGTA"));
    for (auto [start, n] : {std::pair{3, 3}, std::pair{-1, 2}, std::pair{0, 6}}) {
        testsupport::CaptureStream err(std::cerr);
        EXPECT_EQ(SequenceLogBackgroundScore(sequence, start, n, plus_strand, model), 0.0);
        EXPECT_EQ(err.Text(), "--Warning-- Veldarine::SequenceLogBackgroundScore(): index out "
                              "of bounds, returning 0\n");
    }
}

// Scoring needs one definite strand. With both_strands no position has a letter to look up, so
// each counts as unknown; an empty sequence has no terms and scores 0.
TEST(BackgroundScores, NoStrandAndEmptySequence) {
    const BackgroundModel model = MakeModel(1, kOrder1Rows, kSnf);
    const SequenceObject sequence(std::string("ACGTA"));
    EXPECT_DOUBLE_EQ(SequenceLogBackgroundScore(sequence, both_strands, model), 5 * kLogQuarter);
    EXPECT_EQ(WindowTerms(sequence, both_strands, model), std::vector<double>(5, kLogQuarter));
    EXPECT_EQ(SequenceLogBackgroundScore(SequenceObject(std::string()), plus_strand, model), 0.0);
}

// Eight letters do not fit into seven at any start, and then nothing is written: the caller's old
// values stay, here the marker 42.
TEST(BackgroundScores, OnlyAWindowLongerThanTheSequenceLeavesTheVectorAlone) {
    const SequenceObject sequence(std::string("ACGTACG"));
    const BackgroundModel model = MakeModel(1, kOrder1Rows, kSnf);
    std::vector<double> scores(7, 42.0);
    SegmentLogBackgroundScore(scores, sequence, plus_strand, model, 8);
    EXPECT_EQ(scores, std::vector<double>(7, 42.0));
}

TEST(BackgroundScores, WindowsShorterThanTheOrderAreScoredLikeAnyOther) {
    // Each position takes its probability from the k letters before it, or the
    // single-nucleotide frequencies where there are not k of them, whatever the window
    // length; a window is the sum of its positions' terms (positions past the end of a
    // window starting within the first k count as unknown).
    const SequenceObject sequence(std::string("ACGTACG"));
    const int codes[] = {A, C, G, T, A, C, G};
    struct Case {
        int order;
        int W;
    };
    // Windows shorter than the order, as long as the order, and a strand no longer than it.
    const Case cases[] = {{3, 2}, {5, 4}, {4, 4}, {7, 7}, {7, 3}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " W " << c.W);
        // All rows are equal, so the expected value needs no context index, only whether a
        // position has k letters before it. Order 9 already takes 262144 rows.
        const int rows = static_cast<int>(std::pow(4.0, c.order));
        const std::array<double, 4> row = {0.15, 0.25, 0.35, 0.25};
        const BackgroundModel model = MakeModel(c.order, Rows(rows, row), kSnf);
        const int L = sequence.Length();
        std::vector<double> terms;
        for (int m = 0; m < L; ++m)
            terms.push_back(std::log(m < c.order ? kSnf[codes[m]] : row[codes[m]]));
        std::vector<double> expected(L);
        for (int start = 0; start < L; ++start) {
            // A start is summed if it lies within the first k positions or if its window fits.
            // With order 5, W = 4 and 7 letters, starts 0 to 4 are summed, start 4 covering 4 to 7
            // with position 7 unknown; starts 5 and 6 get the flat score.
            if (start < c.order || start <= L - c.W) {
                double sum = 0.0;
                // Starts from 0.0 and adds in position order, because floating-point sums depend
                // on the order and the comparison below is exact.
                for (int m = start; m < start + c.W; ++m)
                    sum += m < L ? terms[m] : kLogQuarter;
                expected[start] = sum;
            } else {
                expected[start] = c.W * kLogQuarter;
            }
        }
        std::vector<double> scores(L, 42.0);
        SegmentLogBackgroundScore(scores, sequence, plus_strand, model, c.W);
        EXPECT_EQ(scores, expected);
    }
}

TEST(BackgroundScores, EarlyWindowsRunningPastTheEndCountUnknownPositions) {
    // Order 3, L = 5, W = 4: start 2 is inside the first k positions and covers 2..5.
    const BackgroundModel model = MakeModel(3, Rows(64, {0.1, 0.2, 0.3, 0.4}), kSnf);
    const SequenceObject sequence(std::string("ACGTA"));
    // Position 3 is the first with three letters before it: T after ACG has 0.4, and A after CGT
    // has 0.1.
    const std::vector<double> terms = Logs({kSnf[A], kSnf[C], kSnf[G], 0.4, 0.1});

    // Two slots longer than the sequence, to show that the function writes one score per position
    // and leaves the rest of the vector alone.
    std::vector<double> scores(7, 42.0);
    SegmentLogBackgroundScore(scores, sequence, plus_strand, model, 4);
    const std::vector<double> expected = {
        0.0 + terms[0] + terms[1] + terms[2] + terms[3],
        0.0 + terms[1] + terms[2] + terms[3] + terms[4],
        0.0 + terms[2] + terms[3] + terms[4] + kLogQuarter,
        4 * kLogQuarter,
        4 * kLogQuarter,
        42.0,
        42.0,
    };
    EXPECT_EQ(scores, expected);
}

TEST(BackgroundScores, MissingValuesFallBackAsEachRuleSays) {
    // -1.0 marks a value the model does not have: transition A->C and C->G, snf(G).
    Rows rows = kOrder1Rows;
    // The lookups give the same -1.0 for an index outside the table, so a stored -1.0 takes the
    // same path as a value that does not exist.
    rows[A][C] = -1.0;
    rows[C][G] = -1.0;
    const BackgroundModel model = MakeModel(1, rows, {0.1, 0.2, -1.0, 0.4});
    struct Case {
        std::vector<int> codes;
        std::vector<double> sequenceRule;
        std::vector<double> windowRule;
    };
    // In the first case C follows A, whose transition is missing: the sequence rule takes 0.25 and
    // the window rule the frequency of C, 0.2. In the second case the frequency of G is missing
    // too, so both end at 0.25.
    const Case cases[] = {
        // The sequence rule goes straight to a quarter, the window rule tries snf first.
        {{A, C}, {0.1, 0.25}, {0.1, 0.2}},
        {{C, G}, {0.2, 0.25}, {0.2, 0.25}},
        {{G, A}, {0.25, rows[G][A]}, {0.25, rows[G][A]}},
        // A raw code outside the alphabet is no nucleotide and no usable context: its own
        // lookups answer -1.0, and the context index 5 names no row of the table.
        {{5, C}, {0.25, 0.25}, {0.25, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "codes " << c.codes[0] << " " << c.codes[1]);
        // Built from number codes instead of letters, which is how the value 5 can get into the
        // sequence.
        const SequenceObject sequence(c.codes);
        EXPECT_EQ(SequenceTerms(sequence, plus_strand, model), Logs(c.sequenceRule));
        EXPECT_EQ(WindowTerms(sequence, plus_strand, model), Logs(c.windowRule));
    }

    // Order 0 windows fall back from a missing row-0 value to snf.
    const BackgroundModel order0 =
        MakeModel(0, {{-1.0, 0.3, 0.3, 0.4}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, kSnf);
    testsupport::CaptureStream err(std::cerr);
    EXPECT_EQ(WindowTerms(SequenceObject(std::string("AC")), plus_strand, order0),
              Logs({kSnf[A], 0.3}));
}

// An empty model is usable without a check beforehand: strands, stretches and windows all score as
// if each letter were unknown, including windows that do not fit.
TEST(BackgroundScores, EmptyModelScoresEveryPositionAQuarter) {
    // Building a model with a negative order prints an error, which would otherwise end up in the
    // test output.
    testsupport::CaptureStream err(std::cerr);
    const BackgroundModel empty(-1, {}, {}, {});
    ASSERT_TRUE(empty.IsEmpty());
    const SequenceObject sequence(std::string("ACGNTTA"));
    EXPECT_DOUBLE_EQ(SequenceLogBackgroundScore(sequence, plus_strand, empty), 7 * kLogQuarter);
    EXPECT_DOUBLE_EQ(SequenceLogBackgroundScore(sequence, 2, 3, minus_strand, empty),
                     3 * kLogQuarter);
    std::vector<double> scores(7, 42.0);
    SegmentLogBackgroundScore(scores, sequence, plus_strand, empty, 3);
    for (double score : scores)
        EXPECT_DOUBLE_EQ(score, 3 * kLogQuarter);
}

// Straightforward per-position probabilities, reading every context with Site2Index.
double ReferenceProbability(const SequenceObject& sequence, strand_modes strand,
                            const BackgroundModel& model, int m, bool windowRule) {
    // The checks build on each other: an unknown letter is sorted out before its code is used as a
    // column, and positions with fewer than k letters before them are gone before m - k is formed,
    // so the start passed to Site2Index is never negative. There is no fallback for -1.0 values,
    // so the model must have every table entry.
    const int c = sequence.GetNucleotideAt(strand, m);
    const int k = model.GetOrder();
    if (c == -1)
        return 0.25;
    if (k == 0)
        return windowRule ? model.GetTransitionMatrixValueAt(0, c) : model.GetSnfValueAt(c);
    if (m < k)
        return model.GetSnfValueAt(c);
    const int row = Site2Index(sequence, strand, m - k, k);
    if (row == -1)
        return windowRule ? 0.25 : model.GetSnfValueAt(c);
    return model.GetTransitionMatrixValueAt(row, c);
}

// The fixed seed makes a failing trial repeatable, and the trace prints the text, order and window
// length needed to rebuild it as a fixed case.
TEST(BackgroundScores, AgreeWithAPositionByPositionReadingOnRandomSequences) {
    std::mt19937 random(20240611);
    // The lower bound keeps every logarithm finite and every value clear of the -1.0 mark, which
    // the reference does not handle. The rows do not add up to 1, which the scoring does not need.
    std::uniform_real_distribution<double> value(0.05, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        const int order = static_cast<int>(random() % 4);
        const int rowCount = order == 0 ? 4 : static_cast<int>(std::pow(4.0, order));
        Rows rows(rowCount);
        for (auto& row : rows)
            for (double& p : row)
                p = value(random);
        const BackgroundModel model =
            MakeModel(order, rows, {value(random), value(random), value(random), value(random)});

        const int L = static_cast<int>(random() % 40);
        std::string text;
        // One of the 13 characters is N, so unknown letters and contexts spoiled by them turn up
        // regularly.
        for (int i = 0; i < L; ++i)
            text += "ACGTACGTACGTN"[random() % 13];
        const SequenceObject sequence(text);
        const int W = static_cast<int>(random() % 9);
        SCOPED_TRACE(testing::Message() << text << " order " << order << " W " << W);

        for (strand_modes strand : {plus_strand, minus_strand}) {
            // Window terms past the end of the strand count as unknown positions.
            std::vector<double> sequenceRule(L), windowTerm(L + W, kLogQuarter);
            for (int m = 0; m < L; ++m) {
                sequenceRule[m] = std::log(ReferenceProbability(sequence, strand, model, m, false));
                windowTerm[m] = std::log(ReferenceProbability(sequence, strand, model, m, true));
            }

            double strandScore = 0.0;
            for (int m = 0; m < L; ++m)
                strandScore += sequenceRule[m];
            EXPECT_EQ(SequenceLogBackgroundScore(sequence, strand, model), strandScore);

            if (L > 0) {
                const int start = static_cast<int>(random() % L);
                // Limits the stretch to what is left after start, so the out-of-bounds warning is
                // never triggered: with 10 letters and start 7, n is 0 to 3. Empty stretches are
                // included.
                const int n = static_cast<int>(random() % (L - start + 1));
                double stretch = 0.0;
                for (int m = start; m < start + n; ++m)
                    stretch += sequenceRule[m];
                testsupport::CaptureStream err(std::cerr);
                EXPECT_EQ(SequenceLogBackgroundScore(sequence, start, n, strand, model), stretch);
            }

            // Sequences no longer than the order, windows longer than the sequence and windows
            // shorter than the order are left to the fixed cases above.
            if (order >= L || L < W || W < order)
                continue;
            std::vector<double> scores(L, 0.0);
            SegmentLogBackgroundScore(scores, sequence, strand, model, W);
            for (int s = 0; s < L; ++s) {
                double expected = W * kLogQuarter;
                // With 9 letters, order 3 and W = 8, starts 0 and 1 fit, start 2 is summed with
                // position 9 as unknown, and from start 3 on the flat score applies.
                if (s < order || s <= L - W) {
                    expected = 0.0;
                    for (int m = s; m < s + W; ++m)
                        expected += windowTerm[m];
                }
                EXPECT_EQ(scores[s], expected) << "strand " << strand << " s " << s;
            }
        }
    }
}

} // namespace
