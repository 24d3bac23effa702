// Scanning known motifs: the window scores and p-values of a scan checked against brute
// force, the resolution of overlapping hits, q-values, the enrichment test, and calls on a
// small planted set.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "MotifScanner.h"
#include "ScanCalls.h"
#include "ScanSequences.h"
#include "SequenceObject.h"

namespace {

using Rows = std::vector<std::array<double, 4>>;

int Code(char letter) {
    return NucleotideCode(static_cast<unsigned char>(letter));
}

std::string ReverseComplement(const std::string& text) {
    std::string out(text.rbegin(), text.rend());
    for (char& c : out)
        c = Code(c) < 0 ? 'N' : "TGCA"[Code(c)];
    return out;
}

// Log-odds rows with every letter's score distinct, so that no two windows tie by accident.
Rows Scores(int width) {
    Rows rows(static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k)
        for (int c = 0; c < 4; ++c)
            rows[k][c] = std::sin(1.0 + 7.0 * k + 1.7 * c) * 2.0 + 0.01 * c;
    return rows;
}

struct Window {
    int sequence;
    int leftmost;
    bool forward;
    double score;
};

// Every window without an unknown letter, scored column by column from its letters read on
// its own strand.
std::vector<Window> BruteForce(const std::vector<std::string>& texts, const Rows& scores,
                               bool bothStrands) {
    const int width = static_cast<int>(scores.size());
    std::vector<Window> windows;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        const int length = static_cast<int>(texts[i].size());
        for (int q = 0; q + width <= length; ++q) {
            const std::string forward = texts[i].substr(q, width);
            if (std::any_of(forward.begin(), forward.end(), [](char c) { return Code(c) < 0; }))
                continue;
            for (const bool strand : {true, false}) {
                if (!strand && !bothStrands)
                    continue;
                const std::string letters = strand ? forward : ReverseComplement(forward);
                double score = 0.0;
                for (int k = 0; k < width; ++k)
                    score += scores[k][Code(letters[k])];
                windows.push_back({i, q, strand, score});
            }
        }
    }
    return windows;
}

struct Set {
    std::vector<std::unique_ptr<SequenceObject>> owned;
    std::unique_ptr<ScanSequences> scan;
};

Set MakeSet(const std::vector<std::string>& texts) {
    Set set;
    std::vector<const SequenceObject*> view;
    for (const std::string& text : texts) {
        set.owned.push_back(std::make_unique<SequenceObject>(text));
        view.push_back(set.owned.back().get());
    }
    set.scan = std::make_unique<ScanSequences>(view);
    return set;
}

// Lower and upper case, unknown letters at the ends, inside and in runs, a sequence shorter
// than some widths, an empty one.
const std::vector<std::string> kTexts = {
    "ACGTTGCAACGNTTAGGCATCGGATCCA", "acgtACgtTT", "NNNNACGTACGTAAGGNCCATGRYTGCA", "A", "",
    "TTTTTTTTTTTTTTTTTTTTGGGGGGGG"};

class ScanWindows : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(ScanWindows, ScoresEveryKnownWindowOfTheStrandsAsked) {
    const auto [width, bothStrands] = GetParam();
    const Rows scores = Scores(width);
    const Set set = MakeSet(kTexts);
    const MotifScanner scanner(scores, bothStrands);
    const std::vector<Window> expected = BruteForce(kTexts, scores, bothStrands);

    std::vector<ScanHit> hits;
    scanner.Scan(*set.scan, -std::numeric_limits<double>::infinity(), hits);
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t k = 0; k < hits.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "window " << k);
        EXPECT_EQ(hits[k].sequence, expected[k].sequence);
        EXPECT_EQ(hits[k].leftmost, expected[k].leftmost);
        EXPECT_EQ(hits[k].forward, expected[k].forward);
        EXPECT_NEAR(hits[k].score, expected[k].score, 1e-9);
        EXPECT_NEAR(
            scanner.WindowScore(*set.scan, hits[k].sequence, hits[k].leftmost, hits[k].forward),
            expected[k].score, 1e-9);
    }
    long long known = 0;
    for (const Window& window : expected)
        known += window.forward;
    EXPECT_EQ(set.scan->KnownWindows(width), known);

    // A threshold between two scores keeps exactly the windows above it.
    std::vector<double> sorted;
    for (const Window& window : expected)
        sorted.push_back(window.score);
    std::sort(sorted.begin(), sorted.end());
    // (Windows of a run of one letter tie: the threshold lies between two different scores.)
    std::size_t middle = sorted.size() / 2;
    while (middle + 1 < sorted.size() && sorted[middle] - sorted[middle - 1] < 1e-6)
        ++middle;
    const double threshold = (sorted[middle - 1] + sorted[middle]) / 2.0;
    hits.clear();
    scanner.Scan(*set.scan, threshold, hits);
    std::size_t k = 0;
    for (const Window& window : expected) {
        if (window.score < threshold)
            continue;
        ASSERT_LT(k, hits.size());
        EXPECT_EQ(hits[k].sequence, window.sequence);
        EXPECT_EQ(hits[k].leftmost, window.leftmost);
        EXPECT_EQ(hits[k].forward, window.forward);
        ++k;
    }
    EXPECT_EQ(k, hits.size());
}

// Widths without a whole block of three, with blocks only, with a rest of one and two.
INSTANTIATE_TEST_SUITE_P(WidthsAndStrands, ScanWindows,
                         testing::Combine(testing::Values(1, 2, 3, 4, 5, 7, 9, 12),
                                          testing::Bool()));

// The share of all words of the motif's width, letters drawn at the frequencies, that score
// at least `score` under the rows.
double ExactPValue(const Rows& scores, const std::array<double, 4>& frequencies, double score) {
    const int width = static_cast<int>(scores.size());
    double share = 0.0;
    for (int word = 0; word < (1 << (2 * width)); ++word) {
        double wordScore = 0.0;
        double probability = 1.0;
        for (int k = 0; k < width; ++k) {
            const int c = (word >> (2 * k)) & 3;
            wordScore += scores[k][c];
            probability *= frequencies[c];
        }
        if (wordScore >= score)
            share += probability;
    }
    return share;
}

TEST(ScanMotifTest, SitesHaveTheLogOddsScoreAndExactPValueOfTheirLetters) {
    const Rows probabilities = {{0.7, 0.1, 0.1, 0.1},
                                {0.0, 0.0, 1.0, 0.0},
                                {0.25, 0.25, 0.25, 0.25},
                                {0.1, 0.6, 0.2, 0.1},
                                {0.05, 0.05, 0.1, 0.8}};
    const std::array<double, 4> frequencies = {0.3, 0.2, 0.2, 0.3};
    const std::vector<std::string> texts = {"AGGCTTTAGACTAGNAGCTCCAAGCGT", "CCAGTCTAGCTGGGATCA"};
    const Set set = MakeSet(texts);
    const Set control = MakeSet({"ACGTACGTACGTACGTAGCTAGCTAG"});
    // Every window a candidate: called at p <= 1.
    const ScanRule rule{ScanRule::By::PValue, 1.0};
    for (const bool bothStrands : {true, false}) {
        SCOPED_TRACE(bothStrands ? "both strands" : "input strand");
        const MotifScanCalls calls = ScanMotif(
            probabilities, {set.scan.get(), control.scan.get(), frequencies, bothStrands}, rule);
        // The rows a user's matrix is scored with: a little of the frequencies mixed in.
        Rows scores(probabilities.size());
        for (std::size_t k = 0; k < probabilities.size(); ++k)
            for (int c = 0; c < 4; ++c)
                scores[k][c] =
                    std::log((0.99 * probabilities[k][c] + 0.01 * frequencies[c]) / frequencies[c]);
        const std::vector<Window> windows = BruteForce(texts, scores, bothStrands);
        ASSERT_FALSE(calls.sites.empty());
        for (const ScanSite& site : calls.sites) {
            const auto window = std::find_if(windows.begin(), windows.end(), [&](const Window& w) {
                return w.sequence == site.hit.sequence && w.leftmost == site.hit.leftmost &&
                       w.forward == site.hit.forward;
            });
            ASSERT_NE(window, windows.end());
            EXPECT_NEAR(site.hit.score, window->score, 1e-9);
            // Exact up to the distribution's grid: never below the true p-value, at most that
            // of a score (W + 1) grid steps lower.
            EXPECT_GE(site.pValue, ExactPValue(scores, frequencies, window->score) - 1e-12);
            EXPECT_LE(site.pValue, ExactPValue(scores, frequencies, window->score - 0.006) + 1e-12);
            if (!bothStrands) {
                EXPECT_TRUE(site.hit.forward);
            }
        }
    }
}

TEST(KeepBestOfOverlapsTest, KeepsTheBestOfOverlappingHitsOnEitherStrand) {
    struct Case {
        const char* name;
        std::vector<ScanHit> hits;
        std::vector<int> kept; // indices into hits
    };
    const int width = 4;
    const std::vector<Case> cases = {
        {"apart", {{0, 0, true, 1.0}, {0, 4, true, 2.0}}, {0, 1}},
        {"a chain: the best takes its neighbours, the far end stays",
         {{0, 0, true, 3.0}, {0, 3, true, 2.0}, {0, 5, true, 1.0}},
         {0, 2}},
        {"the same chain the other way round",
         {{0, 0, true, 1.0}, {0, 3, true, 2.0}, {0, 5, true, 3.0}},
         {0, 2}},
        {"one place read on both strands: the better strand",
         {{0, 2, true, 1.0}, {0, 2, false, 1.5}},
         {1}},
        {"equal scores: the first", {{0, 2, true, 1.0}, {0, 3, false, 1.0}}, {0}},
        {"other sequences never overlap", {{0, 6, true, 1.0}, {1, 6, true, 2.0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScanHit> hits = c.hits;
        KeepBestOfOverlaps(hits, width);
        ASSERT_EQ(hits.size(), c.kept.size());
        for (std::size_t k = 0; k < hits.size(); ++k) {
            EXPECT_EQ(hits[k].sequence, c.hits[c.kept[k]].sequence);
            EXPECT_EQ(hits[k].leftmost, c.hits[c.kept[k]].leftmost);
            EXPECT_EQ(hits[k].forward, c.hits[c.kept[k]].forward);
        }
    }
}

TEST(QValuesTest, SmallestFalseOverTrueRatioOfTheThresholdsKeepingASite) {
    struct Case {
        const char* name;
        std::vector<double> scores;
        std::vector<double> control;
        double ratio;
        std::vector<double> q;
    };
    const std::vector<Case> cases = {
        // Control sites above, plus one, a tenth each, over sites above: from the top 0.1/1,
        // 0.2/2, 0.2/3, 0.3/4, 0.6/5; each site takes the least at or below it.
        {"running minimum",
         {10, 9, 8, 7, 6},
         {9.5, 7.5, 6.5, 6.2, 6.1},
         0.1,
         {0.2 / 3, 0.2 / 3, 0.2 / 3, 0.075, 0.12}},
        {"in the order given",
         {7, 10, 8, 9, 6},
         {9.5, 7.5, 6.5, 6.2, 6.1},
         0.1,
         {0.075, 0.2 / 3, 0.2 / 3, 0.2 / 3, 0.12}},
        // The control the size of the input: each of its sites counts whole.
        {"scaled by windows", {10, 9, 8, 7}, {9.5, 7.5}, 1.0, {2.0 / 3, 2.0 / 3, 2.0 / 3, 0.75}},
        // A tie counts whole and shares its rate; a control site at a site's score counts.
        {"ties", {9, 9, 8}, {9, 1}, 0.1, {0.2 / 3, 0.2 / 3, 0.2 / 3}},
        {"no control site", {3, 2}, {}, 0.1, {0.05, 0.05}},
        {"capped at 1", {3}, {4, 5, 6}, 1.0, {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> q = QValues(c.scores, c.control, c.ratio);
        ASSERT_EQ(q.size(), c.q.size());
        for (std::size_t k = 0; k < q.size(); ++k)
            EXPECT_NEAR(q[k], c.q[k], 1e-12) << "site " << k;
    }
}

TEST(FisherUpperTailTest, HypergeometricUpperTail) {
    struct Case {
        int withSite, sequences, controlWithSite, controlSequences;
        double p;
    };
    const std::vector<Case> cases = {
        // (C(4,3) C(4,1) + C(4,4)) / C(8,4)
        {3, 4, 1, 4, 17.0 / 70.0},
        {4, 4, 0, 4, 1.0 / 70.0},
        {10, 10, 0, 10, 1.0 / 184756.0},
        // No more sequences with a site than the smallest possible number: certain.
        {0, 10, 5, 10, 1.0},
        {5, 10, 15, 10, 1.0},
        // Fewer in the input than expected: the upper tail is most of the distribution.
        {1, 10, 9, 10, 1.0 - 1.0 / 184756.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FisherUpperTail(c.withSite, c.sequences, c.controlWithSite, c.controlSequences),
                    c.p, 1e-9 * c.p + 1e-15)
            << c.withSite << "/" << c.sequences << " against " << c.controlWithSite << "/"
            << c.controlSequences;
    // Far in the tail it stays a small positive number.
    const double tiny = FisherUpperTail(60, 100, 50, 1000);
    EXPECT_GT(tiny, 0.0);
    EXPECT_LT(tiny, 1e-20);
}

std::string RandomLetters(std::mt19937& random, int length) {
    std::string text;
    for (int k = 0; k < length; ++k)
        text.push_back("ACGT"[random() % 4]);
    return text;
}

TEST(ScanMotifTest, CallsPlantedSitesAndNotAnAbsentMotif) {
    const std::string consensus = "TTGACGTCAGGC";
    Rows motif;
    for (char letter : consensus) {
        std::array<double, 4> row = {0.04, 0.04, 0.04, 0.04};
        row[Code(letter)] = 0.88;
        motif.push_back(row);
    }
    std::mt19937 random(7);
    std::vector<std::string> texts;
    std::vector<std::tuple<int, int, bool>> planted;
    for (int i = 0; i < 60; ++i) {
        std::string text = RandomLetters(random, 300);
        if (i % 2 == 0) {
            const int at = static_cast<int>(random() % 280);
            const bool forward = random() % 2 == 0;
            text.replace(at, consensus.size(), forward ? consensus : ReverseComplement(consensus));
            planted.emplace_back(i, at, forward);
        }
        texts.push_back(text);
    }
    std::vector<std::string> controlTexts;
    for (int i = 0; i < 600; ++i)
        controlTexts.push_back(RandomLetters(random, 300));
    const Set set = MakeSet(texts);
    const Set control = MakeSet(controlTexts);
    const ScanInput input{set.scan.get(), control.scan.get(), {0.25, 0.25, 0.25, 0.25}, true};

    const MotifScanCalls calls = ScanMotif(motif, input, ScanRule{});
    for (const auto& [sequence, at, forward] : planted) {
        const auto found =
            std::find_if(calls.sites.begin(), calls.sites.end(), [&](const ScanSite& site) {
                return site.hit.sequence == sequence && site.hit.leftmost == at;
            });
        ASSERT_NE(found, calls.sites.end()) << "sequence " << sequence << " at " << at;
        EXPECT_EQ(found->hit.forward, forward);
        EXPECT_LE(found->qValue, ScanRule{}.level);
        EXPECT_LT(found->pValue, 1e-6);
    }
    EXPECT_LE(calls.sites.size(), planted.size() + 2);
    EXPECT_EQ(calls.sequencesWithSite, static_cast<int>(calls.sites.size()));
    EXPECT_LT(calls.enrichmentPValue, 1e-20);

    // A motif of no site there: nothing passes the q-value, however low its best p-values.
    Rows absent(motif.rbegin(), motif.rend());
    std::rotate(absent.begin(), absent.begin() + 5, absent.end());
    const MotifScanCalls none = ScanMotif(absent, input, ScanRule{});
    EXPECT_TRUE(none.sites.empty());
    EXPECT_EQ(none.enrichmentPValue, 1.0);
}

} // namespace
