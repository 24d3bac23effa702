// Site calls: the posteriors of the segmentation model against an enumeration of every
// segmentation of tiny sequences, two sites in one sequence, and the q-values of a
// hand-worked table.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BestWindowScores.h"
#include "SiteCalls.h"
#include "discovery_fixture.h"

namespace {

using discoveryfixture::OrderZero;
using discoveryfixture::Sequences;

// Every placement of non-overlapping sites (either strand) in a sequence of length L, each
// weighted as the model does: rate/2 * window ratio per site, 1 - rate per other letter.
// Returns the posterior of a site at each (leftmost, strand).
void Enumerate(int length, int width, double rate, const std::vector<double>& plusRatio,
               const std::vector<double>& minusRatio, std::vector<double>& plus,
               std::vector<double>& minus) {
    const int windows = length - width + 1;
    plus.assign(windows, 0.0);
    minus.assign(windows, 0.0);
    double total = 0.0;
    std::vector<std::pair<int, bool>> placed;
    std::function<void(int, double)> walk = [&](int position, double weight) {
        if (position == length) {
            total += weight;
            for (auto [q, forward] : placed)
                (forward ? plus : minus)[q] += weight;
            return;
        }
        walk(position + 1, weight * (1 - rate));
        if (position < windows) {
            for (bool forward : {true, false}) {
                placed.push_back({position, forward});
                walk(position + width,
                     weight * rate / 2 * (forward ? plusRatio : minusRatio)[position]);
                placed.pop_back();
            }
        }
    };
    walk(0, 1.0);
    for (double& p : plus)
        p /= total;
    for (double& p : minus)
        p /= total;
}

TEST(SiteCallsTest, PosteriorsMatchAnEnumerationOfEverySegmentation) {
    const ProbabilityRows motif = {
        {0.7, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.7}, {0.1, 0.5, 0.3, 0.1}};
    const BackgroundModel model = OrderZero();
    const Sequences sequences({"ATCGATNATC", "TTATGCATAT"});
    const SequenceSet set = sequences.Set(model, 3, true);
    const ScoringMatrix matrix(motif);
    SiteRates rates;
    rates.parts = {0.2};
    for (int i = 0; i < set.Size(); ++i) {
        const int length = set.Length(i);
        std::vector<double> plusRatio(set.Windows(i)), minusRatio(set.Windows(i));
        for (int q = 0; q < set.Windows(i); ++q) {
            plusRatio[q] = std::exp(matrix.ScoreWindow(set, i, true, q));
            minusRatio[q] = std::exp(matrix.ScoreWindow(set, i, false, length - q - 3));
        }
        std::vector<double> expectedPlus, expectedMinus, plus, minus;
        Enumerate(length, 3, 0.2, plusRatio, minusRatio, expectedPlus, expectedMinus);
        SitePosteriors(set, matrix, i, rates, plus, minus);
        ASSERT_EQ(plus.size(), expectedPlus.size());
        for (std::size_t q = 0; q < plus.size(); ++q) {
            EXPECT_NEAR(plus[q], expectedPlus[q], 1e-12) << i << " plus " << q;
            EXPECT_NEAR(minus[q], expectedMinus[q], 1e-12) << i << " minus " << q;
        }
    }
}

TEST(SiteCallsTest, TwoSitesInOneSequenceAreBothCalled) {
    const ProbabilityRows motif = {{0.97, 0.01, 0.01, 0.01}, {0.01, 0.97, 0.01, 0.01},
                                   {0.01, 0.01, 0.01, 0.97}, {0.01, 0.01, 0.97, 0.01},
                                   {0.97, 0.01, 0.01, 0.01}, {0.01, 0.97, 0.01, 0.01}};
    const BackgroundModel model = OrderZero();
    // ACTGAC on the input strand at 5, and its reverse complement GTCAGT at 30.
    const Sequences sequences(
        {"TTTTTACTGACTTTTTTTTTTTTTTTTTTTGTCAGTTTTTTT", "TTTTTTTTTTTTTTTTTTTT"});
    const SequenceSet set = sequences.Set(model, 6, true);
    SiteRates rates;
    rates.parts = {0.02};
    const std::vector<CalledSite> calls = CallByPosterior(set, ScoringMatrix(motif), rates, 0.6);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].location, (SiteLocation{0, true, 5}));
    // The second site lies on the reverse strand: leftmost input letter 30, so its start on
    // that strand is 42 - 30 - 6 = 6.
    EXPECT_EQ(calls[1].location, (SiteLocation{0, false, 6}));
    for (const CalledSite& call : calls)
        EXPECT_GT(call.posterior, 0.95);
}

// Two weak sites a reach apart on each side of a window: neither gathers the threshold with
// its neighbours, the window between them does (its neighbourhood holds both), and its own
// letters are half of one site and half of the other. The call is earned by the sites, so
// it is reported at the better of them, with its positive score, never at the window
// between them with a score below 0.
TEST(SiteCallsTest, AGroupEarnedByTwoWindowsIsCalledAtItsBestWindow) {
    const ProbabilityRows motif = {{0.85, 0.05, 0.05, 0.05},
                                   {0.85, 0.05, 0.05, 0.05},
                                   {0.05, 0.85, 0.05, 0.05},
                                   {0.05, 0.85, 0.05, 0.05}};
    const BackgroundModel model = OrderZero();
    // AACC at 6 and at 10 (one a little weaker, ATCC), reach 2: the window at 8 reads CCAT.
    const Sequences sequences({"GTGTGTAACCATCCGTGTGT", "GTGTGTGTGTGTGTGTGTGT"});
    const SequenceSet set = sequences.Set(model, 4, true);
    const ScoringMatrix matrix(motif);
    SiteRates rates;
    rates.parts = {0.004};
    std::vector<double> plus, minus;
    SitePosteriors(set, matrix, 0, rates, plus, minus);
    auto around = [&](int q) {
        double sum = 0.0;
        for (int k = std::max(q - 2, 0); k <= std::min(q + 2, set.Windows(0) - 1); ++k)
            sum += plus[k] + minus[k];
        return sum;
    };
    // The arrangement the test is about: only the windows between the sites reach the
    // threshold with their neighbours.
    const double threshold = around(8);
    for (int q = 0; q < set.Windows(0); ++q) {
        if (q != 8) {
            ASSERT_LT(around(q), threshold) << q;
        }
    }
    ASSERT_LT(matrix.ScoreWindow(set, 0, true, 8), 0.0);
    const std::vector<CalledSite> calls = CallByPosterior(set, matrix, rates, threshold);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].location, (SiteLocation{0, true, 6}));
    EXPECT_DOUBLE_EQ(calls[0].score, matrix.ScoreWindow(set, 0, true, 6));
    EXPECT_GT(calls[0].score, 0.0);
    EXPECT_DOUBLE_EQ(calls[0].posterior, std::min(around(8), 1.0));
}

// Spread over threads, the rates and calls must be those of one thread to the last bit and
// in the same order: runs of sequences are computed side by side but summed and joined in
// sequence order. Sequences of uneven lengths, some too short for a window, a planted word
// in some; more threads than sequences too.
TEST(SiteCallsTest, RatesAndCallsOnThreadsAreThoseOfOneThread) {
    const ProbabilityRows motif = {{0.85, 0.05, 0.05, 0.05}, {0.05, 0.85, 0.05, 0.05},
                                   {0.05, 0.05, 0.05, 0.85}, {0.05, 0.05, 0.85, 0.05},
                                   {0.85, 0.05, 0.05, 0.05}, {0.05, 0.85, 0.05, 0.05}};
    std::vector<std::string> texts, controlTexts;
    for (unsigned k = 0; k < 37; ++k) {
        std::string text = discoveryfixture::RandomLetters(k % 5 == 4 ? 4 : 60 + 23 * (k % 9), k);
        if (k % 3 == 0 && text.size() > 30)
            text.replace(10 + k % 7, 6, "ACTGAC");
        texts.push_back(text);
        controlTexts.push_back(discoveryfixture::RandomLetters(150, 1000 + k));
    }
    const BackgroundModel model = OrderZero();
    const Sequences sequences(texts), controls(controlTexts);
    const SequenceSet set = sequences.Set(model, 6, true);
    const SequenceSet control = controls.Set(model, 6, true);
    const ScoringMatrix matrix(motif);

    const SiteRates rates = FitSiteRates(set, matrix, 0.004, 4, 5);
    const CallSummary calls = CallByPosteriorWithControl(set, control, 1.0, matrix, rates, 0.5);
    ASSERT_GT(calls.sites.size(), 5u); // the planted words are called
    for (int threads : {2, 3, 8, 64}) {
        const SiteRates spread = FitSiteRates(set, matrix, 0.004, 4, 5, kRateShrinkSites, threads);
        EXPECT_EQ(spread.parts, rates.parts) << threads << " threads";
        const CallSummary spreadCalls =
            CallByPosteriorWithControl(set, control, 1.0, matrix, rates, 0.5, threads);
        ASSERT_EQ(spreadCalls.sites.size(), calls.sites.size()) << threads << " threads";
        for (std::size_t k = 0; k < calls.sites.size(); ++k) {
            EXPECT_EQ(spreadCalls.sites[k].location, calls.sites[k].location);
            EXPECT_EQ(spreadCalls.sites[k].score, calls.sites[k].score);
            EXPECT_EQ(spreadCalls.sites[k].posterior, calls.sites[k].posterior);
        }
        EXPECT_EQ(spreadCalls.controlCalls, calls.controlCalls);
    }
}

TEST(SiteCallsTest, AnUnplantedInputGetsNoCalls) {
    const ProbabilityRows motif = {{0.97, 0.01, 0.01, 0.01},
                                   {0.01, 0.97, 0.01, 0.01},
                                   {0.01, 0.01, 0.01, 0.97},
                                   {0.01, 0.01, 0.97, 0.01}};
    const BackgroundModel model = OrderZero();
    const Sequences sequences({"TTTTTTTTTTGGGGGGGGGGTTTT", "CCCCCCCCCCCCCCCC"});
    const SequenceSet set = sequences.Set(model, 4, true);
    SiteRates rates;
    rates.parts = {0.01};
    EXPECT_TRUE(CallByPosterior(set, ScoringMatrix(motif), rates, 0.5).empty());
}

// A two-letter motif strongly for "AC" on a uniform order-0 background: a window scores
// ln(0.9 * 0.9 / 0.0625) = 2.5619 for AC, ln(0.9 * 0.0333 / 0.0625) = -0.7340 for one
// letter right, far below 0 otherwise. Only AC windows have positive scores.
TEST(SiteCallsTest, QValuesFollowAHandWorkedTable) {
    const double o = 0.1 / 3;
    const ProbabilityRows motif = {{0.9, o, o, o}, {o, 0.9, o, o}};
    const BackgroundModel model = OrderZero();
    // Input: 6 AC words in three sequences; a GT in the second is the reverse complement of AC
    // (a window of the other strand), so it is one more candidate.
    const Sequences input({"ACTTACTTAC", "TTACTTGTTT", "ACTTTTTACT"});
    // Control, 2 copies: 2 AC words in all.
    const Sequences control(
        {"TTTTTTTTTT", "TTACTTTTTT", "TTTTTTTTTT", "TTTTTTTTTT", "TTTTTTACTT", "TTTTTTTTTT"});
    const SequenceSet set = input.Set(model, 2, true);
    const SequenceSet shuffled = control.Set(model, 2, true);
    // All 7 input candidates tie with the 2 control ones: rate (2 / 2) / 7 = 0.1429.
    const CallSummary strict = CallByQValue(set, shuffled, 2, ScoringMatrix(motif), 0.1);
    EXPECT_TRUE(strict.sites.empty());
    EXPECT_DOUBLE_EQ(strict.fdr, 1.0);
    const CallSummary loose = CallByQValue(set, shuffled, 2, ScoringMatrix(motif), 0.15);
    ASSERT_EQ(loose.sites.size(), 7u);
    EXPECT_NEAR(loose.fdr, 1.0 / 7.0, 1e-12);
    EXPECT_EQ(loose.controlCalls, 2);
    // The GT at 6 of the second sequence is an AC of the reverse strand, which starts there
    // at 10 - 6 - 2 = 2.
    EXPECT_EQ(loose.sites[4].location, (SiteLocation{1, false, 2}));
}

TEST(SiteCallsTest, PoissonUpperTailAgainstKnownValues) {
    struct Case {
        int observed;
        double mean, expected;
    };
    const Case cases[] = {
        {0, 3.0, 1.0},
        {1, 1.0, 1 - std::exp(-1.0)},
        {3, 1.0, 1 - std::exp(-1.0) * (1 + 1 + 0.5)},
        {20, 2.0, 6.44373e-14}, // dominated by e^-2 2^20 / 20!
        {5, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PoissonUpperTail(c.observed, c.mean) / std::max(c.expected, 1e-300),
                    c.expected > 0 ? 1.0 : 0.0, 1e-3)
            << c.observed << " " << c.mean;
}

// What a sequence counts by in the sequence-level test: its best open window, on the strands
// searched, and minus infinity without one. Motif AAC held at 0.97 per letter on an even
// background: a window scores ln(0.97/0.25) per letter it shares with AAC, ln(0.01/0.25) per
// other letter.
TEST(BestWindowScoresTest, TheBestOpenWindowOnTheStrandsSearched) {
    const double hit = std::log(0.97 / 0.25), miss = std::log(0.01 / 0.25);
    const ProbabilityRows aac = {
        {0.97, 0.01, 0.01, 0.01}, {0.97, 0.01, 0.01, 0.01}, {0.01, 0.97, 0.01, 0.01}};
    const ScoringMatrix matrix(aac);
    const BackgroundModel model = OrderZero();
    // AAC on the input strand; AAC on the reverse strand only (GTT read backwards); no window.
    const Sequences sequences({"GGAACGG", "GGGTTCC", "AC"});
    const double none = -std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool bothStrands;
        bool closeFirstSite;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"both strands", true, false, {3 * hit, 3 * hit, none}},
        {"the input strand", false, false, {3 * hit, hit + 2 * miss, none}},
        // Closed for an earlier motif, the site no longer counts: the next best window does.
        {"a closed site", true, true, {hit + 2 * miss, 3 * hit, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceSet set = sequences.Set(model, 3, c.bothStrands);
        if (c.closeFirstSite)
            set.Close(0, true, 2, 1);
        const std::vector<double> best = BestWindowScores(set, matrix);
        ASSERT_EQ(best.size(), c.expected.size());
        for (std::size_t i = 0; i < best.size(); ++i) {
            if (c.expected[i] == none)
                EXPECT_EQ(best[i], none) << i;
            else
                EXPECT_NEAR(best[i], c.expected[i], 1e-12) << i;
        }
    }
}

} // namespace
