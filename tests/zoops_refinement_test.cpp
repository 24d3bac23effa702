// Refinement by expectation maximisation, checked against the mixture likelihood and the
// posterior-weighted counts worked out window by window on tiny inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FastExp.h"
#include "ZoopsRefinement.h"
#include "discovery_fixture.h"

namespace {

using discoveryfixture::OrderZero;
using discoveryfixture::Sequences;

// Walks the text backwards and swaps each letter for its pair, so CATTAG becomes CTAATG. An N
// stays N, which keeps the length and leaves an unknown letter unknown on both strands.
std::string ReverseComplement(const std::string& text) {
    std::string reversed;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        switch (*it) {
        case 'A':
            reversed += 'T';
            break;
        case 'C':
            reversed += 'G';
            break;
        case 'G':
            reversed += 'C';
            break;
        case 'T':
            reversed += 'A';
            break;
        default:
            reversed += 'N';
        }
    }
    return reversed;
}

// The index follows the column order A, C, G, T of the motif rows and background arrays. Any other
// letter gives -1, so callers must test the sign before indexing unless the text is known to hold
// only those four.
int Code(char c) {
    const std::string letters = "ACGT";
    const std::size_t at = letters.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Likelihood ratio of one window read plainly from its letters: motif probabilities (0.001
// for an unknown letter) over background frequencies (0.25 for an unknown letter).
double WindowRatio(const std::string& window, const ProbabilityRows& motif,
                   const std::array<double, 4>& background) {
    double ratio = 1.0;
    for (std::size_t k = 0; k < window.size(); ++k) {
        const int c = Code(window[k]);
        // With the first test's background, ACGT under kMotif gives 0.7/0.3 * 0.6/0.2 * 0.8/0.2 *
        // 0.25/0.3, about 23.3. An unknown letter multiplies the ratio by 0.001/0.25 = 0.004
        // instead.
        ratio *= (c < 0 ? 0.001 : motif[k][c]) / (c < 0 ? 0.25 : background[c]);
    }
    return ratio;
}

// Totals over all sequences: summed log likelihood ratios, posterior-weighted letter counts per
// motif column, and the expected number of sequences that hold a site.
struct Worked {
    double logLikelihoodRatio = 0.0;
    ProbabilityRows counts;
    double sequencesWithSite = 0.0;
};

// Each sequence is a mixture: no site with probability 1 - g, or one site with probability g
// spread evenly over the windows of both strands.
Worked BruteForce(const std::vector<std::string>& texts, const ProbabilityRows& motif,
                  const std::array<double, 4>& background, double g) {
    const std::size_t width = motif.size();
    Worked worked;
    worked.counts.assign(width, {0.0, 0.0, 0.0, 0.0});
    for (const std::string& text : texts) {
        // A sequence without windows must be left out here, as dividing by a window count of zero
        // below would turn the totals into NaN.
        if (text.size() < width)
            continue;
        std::vector<std::string> windows;
        // Reverse-strand windows are read from the complemented text, so their letters are counted
        // in the motif's own orientation.
        for (const std::string& strand : {text, ReverseComplement(text)})
            for (std::size_t j = 0; j + width <= strand.size(); ++j)
                windows.push_back(strand.substr(j, width));
        double sum = 0.0;
        for (const std::string& w : windows)
            sum += WindowRatio(w, motif, background);
        // With 10 windows, g = 0.3 and ratios summing to 30, this is 0.7 + 0.03 * 30 = 1.6, and
        // the sequence adds 0.9 / 1.6 = 0.5625 to sequencesWithSite.
        const double likelihood = (1 - g) + g / windows.size() * sum;
        worked.logLikelihoodRatio += std::log(likelihood);
        const double perWindow = g / windows.size() / likelihood;
        worked.sequencesWithSite += perWindow * sum;
        for (const std::string& w : windows) {
            const double z = perWindow * WindowRatio(w, motif, background);
            for (std::size_t k = 0; k < width; ++k)
                if (Code(w[k]) >= 0)
                    worked.counts[k][Code(w[k])] += z;
        }
    }
    return worked;
}

// The second text has an N inside, and the third is shorter than the four-column motif and so has
// no windows.
const std::vector<std::string> kTexts = {"ACGTTGCA", "TTGACNGCATAC", "GGG", "ACGTACGTAAC"};
const ProbabilityRows kMotif = {
    {0.7, 0.1, 0.1, 0.1}, {0.1, 0.6, 0.2, 0.1}, {0.05, 0.05, 0.8, 0.1}, {0.25, 0.25, 0.25, 0.25}};

TEST(ZoopsRefinementTest, LikelihoodAndWeightedCountsMatchAWindowByWindowSum) {
    const std::array<double, 4> background = {0.3, 0.2, 0.2, 0.3};
    const BackgroundModel model = OrderZero(background);
    const Sequences sequences(kTexts);
    const SequenceSet set = sequences.Set(model, 4, true);
    for (double g : {0.02, 0.3, 0.9}) {
        SCOPED_TRACE(g);
        const Worked expected = BruteForce(kTexts, kMotif, background, g);
        // Sized and zeroed before the call, with one row per motif column.
        ProbabilityRows counts(4, {0.0, 0.0, 0.0, 0.0});
        double withSite = 0.0;
        const double llr =
            ZoopsLogLikelihoodRatio(set, ScoringMatrix(kMotif), g, &counts, &withSite);
        EXPECT_NEAR(llr, expected.logLikelihoodRatio, 1e-9);
        EXPECT_NEAR(withSite, expected.sequencesWithSite, 1e-9);
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(counts[k][c], expected.counts[k][c], 1e-7) << k << "," << c;
    }
}

// The window scores that refinement and the site calls are built on: every window of both
// strands, for widths shorter than a block of three columns and with each rest after the last
// block, up to and past the widest with a loop of its own, against the plain product of its
// letters' ratios.
TEST(ZoopsRefinementTest, EveryWindowOfBothStrandsScoresThePlainLogRatio) {
    const std::array<double, 4> background = {0.3, 0.2, 0.2, 0.3};
    const BackgroundModel model = OrderZero(background);
    const std::vector<std::string> texts = {
        "ACGTTGCAACGNTTAGGCATC", "NACGTAGGN", "GG",
        "TTGACCTAGGCATNNACGTACGTTGCAAGGCTTAACGGATCCATGCAGTCAGTTCAGGA"};
    const Sequences sequences(texts);
    for (int width : {1, 2, 3, 4, 5, 7, 12, 20, 39, 40, 41}) {
        ProbabilityRows motif(static_cast<std::size_t>(width));
        for (int k = 0; k < width; ++k)
            for (int c = 0; c < 4; ++c)
                motif[k][c] = 0.1 * (1 + (k + c) % 4);
        const SequenceSet set = sequences.Set(model, width, true);
        const ScoringMatrix matrix(motif);
        for (int i = 0; i < set.Size(); ++i) {
            for (const bool forward : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "width " << width << ", sequence " << i << (forward ? " +" : " -"));
                const std::string strand = forward ? texts[i] : ReverseComplement(texts[i]);
                std::vector<double> scores(static_cast<std::size_t>(set.Windows(i)));
                matrix.ScoreStrand(set, i, forward, scores.data());
                ASSERT_EQ(static_cast<int>(scores.size()),
                          std::max(static_cast<int>(strand.size()) - width + 1, 0));
                for (int j = 0; j < set.Windows(i); ++j) {
                    const double plain =
                        std::log(WindowRatio(strand.substr(j, width), motif, background));
                    EXPECT_NEAR(scores[j], plain, 1e-12) << j;
                    EXPECT_EQ(matrix.ScoreWindow(set, i, forward, j), scores[j]) << j;
                }
            }
        }
    }
}

TEST(ZoopsRefinementTest, OneRoundGivesTheWeightedCountsPlusTheBackgroundAsPseudoCounts) {
    const std::array<double, 4> background = {0.25, 0.25, 0.25, 0.25};
    const BackgroundModel model = OrderZero(background);
    const Sequences sequences(kTexts);
    const SequenceSet set = sequences.Set(model, 4, true);
    ZoopsSettings once;
    // A single round lets the result be compared with one BruteForce pass over kMotif at the same
    // fraction, 0.4.
    once.maxRounds = 1;
    once.startFraction = 0.4;
    const RefinedMotif refined = RefineZoops(set, kMotif, once);
    const Worked expected = BruteForce(kTexts, kMotif, background, 0.4);
    for (int k = 0; k < 4; ++k) {
        // Starts at 1 because the four pseudo-counts of 0.25 add up to 1. Counts of 0.5, 0.2, 0.1
        // and 0.2 give a total of 2, and the first probability is 0.75 / 2 = 0.375.
        double total = 1.0;
        for (int c = 0; c < 4; ++c)
            total += expected.counts[k][c];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(refined.probabilities[k][c], (expected.counts[k][c] + 0.25) / total, 1e-9);
    }
    // Three sequences can hold a site (the third is shorter than the motif).
    EXPECT_NEAR(refined.fraction, std::clamp(expected.sequencesWithSite / 3, 0.02, 0.98), 1e-9);
}

TEST(ZoopsRefinementTest, RefinementRecoversAPlantedWordFromARoughStart) {
    // CATTAG planted in 8 of 10 random sequences, on either strand.
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) {
        std::string text = discoveryfixture::RandomLetters(40, i + 1);
        if (i < 8) {
            // Odd sequences carry the word itself and even ones its reverse complement, so
            // recovering it needs both strands to be scanned.
            const std::string site = i % 2 ? "CATTAG" : ReverseComplement("CATTAG");
            text.insert(5 + i, site);
        }
        texts.push_back(text);
    }
    const BackgroundModel model = OrderZero();
    const Sequences sequences(texts);
    const SequenceSet set = sequences.Set(model, 6, true);
    // Start from a blurred version of the word.
    ProbabilityRows start(6, {0.2, 0.2, 0.2, 0.2});
    const std::string word = "CATTAG";
    for (int k = 0; k < 6; ++k)
        start[k][Code(word[k])] = 0.4;
    // Baseline for the rough start at a fixed fraction of 0.5, which the refined likelihood has to
    // beat.
    const double before = ZoopsLogLikelihoodRatio(set, ScoringMatrix(start), 0.5);
    const RefinedMotif refined = RefineZoops(set, start);
    EXPECT_GT(refined.logLikelihoodRatio, before);
    for (int k = 0; k < 6; ++k) {
        const auto& row = refined.probabilities[k];
        const double best = *std::max_element(row.begin(), row.end());
        // Exact comparison works because best is copied from this same row.
        EXPECT_EQ(row[Code(word[k])], best) << k;
        EXPECT_GT(best, 0.7) << k;
    }
    // The word was planted in 8 of 10 sequences, a share of 0.8, so the bound leaves room for
    // error in the estimate.
    EXPECT_GT(refined.fraction, 0.6);
}

// The sequences are scored on threads a few dozen at a time and added up in order: every bit
// of the refinement is that of one thread. 101 sequences leave a last item part full; some
// are shorter than the motif, one has every window closed, and a width of 7 leaves a column
// outside the blocks of three.
TEST(ZoopsRefinementTest, RefinementOnThreadsIsTheBitsOfOneThread) {
    std::vector<std::string> texts;
    for (int i = 0; i < 101; ++i) {
        std::string text = discoveryfixture::RandomLetters(i % 17 == 5 ? 4 : 30 + i % 23, i + 7);
        if (i % 3 == 0 && text.size() > 12)
            text.replace(3 + i % 5, 7, i % 2 ? "GATTACA" : ReverseComplement("GATTACA"));
        texts.push_back(text);
    }
    const BackgroundModel model = OrderZero({0.3, 0.2, 0.2, 0.3});
    const Sequences sequences(texts);
    ProbabilityRows start(7, {0.2, 0.2, 0.2, 0.2});
    for (int k = 0; k < 7; ++k)
        start[k][Code("GATTACA"[k])] = 0.4;
    for (bool bothStrands : {true, false}) {
        SCOPED_TRACE(bothStrands ? "both strands" : "one strand");
        SequenceSet set = sequences.Set(model, 7, bothStrands);
        set.Close(1, true, 0, set.Windows(1));
        set.Close(1, false, 0, set.Windows(1));
        const RefinedMotif one = RefineZoops(set, start);
        ASSERT_GT(one.rounds, 1);
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            ZoopsSettings settings;
            settings.threads = threads;
            const RefinedMotif more = RefineZoops(set, start, settings);
            EXPECT_EQ(more.probabilities, one.probabilities);
            EXPECT_EQ(more.counts, one.counts);
            EXPECT_EQ(more.fraction, one.fraction);
            EXPECT_EQ(more.logLikelihoodRatio, one.logLikelihoodRatio);
            EXPECT_EQ(more.rounds, one.rounds);
        }
    }
}

} // namespace

// The window weights taken two at a time must be the bits of the one-at-a-time exponential,
// and their sum that of adding them one by one in order: the refinement's sums, and every
// figure printed from them, hang on it. Exponents across
// the range, at and around the cut-off of -708, a closed window that scores above the shift
// (its value would overflow the exponent trick), and odd counts that leave a last window to
// the plain loop.
TEST(ZoopsRefinementTest, WindowWeightsTwoAtATimeAreTheBitsOfOneAtATime) {
    const double shift = 3.25;
    std::vector<double> scores;
    std::vector<std::uint8_t> open;
    const std::vector<double> exponents = {0.0,     -0.0,     -1e-300, -1e-17,  -0.3465735902799727,
                                           -0.5,    -1.0,     -2.5,    -10.0,   -37.123456789,
                                           -300.0,  -707.999, -708.0,  -708.01, -745.2,
                                           -1000.0, -1e300};
    for (double x : exponents) {
        scores.push_back(x + shift);
        open.push_back(1);
    }
    scores.push_back(shift + 2000.0); // closed, above the shift
    open.push_back(0);
    scores.push_back(shift - 1.0); // closed
    open.push_back(0);
    for (int k = 0; k < 200; ++k) { // a sweep of ordinary exponents
        scores.push_back(shift - 0.0371 * k * k);
        open.push_back(k % 7 != 3);
    }
    for (std::size_t count : {scores.size(), scores.size() - 1, std::size_t{1}, std::size_t{0}}) {
        std::vector<double> batch(scores.begin(), scores.begin() + count);
        const double sum =
            MaskedExpOfNonPositive(batch.data(), open.data(), static_cast<int>(count), shift, 0.25);
        double expectedSum = 0.25;
        for (std::size_t j = 0; j < count; ++j) {
            const double expected = open[j] ? ExpOfNonPositive(scores[j] - shift) : 0.0;
            expectedSum += expected;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(batch[j]),
                      std::bit_cast<std::uint64_t>(expected))
                << "window " << j << " of " << count << ", exponent " << scores[j] - shift;
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(expectedSum))
            << count << " windows";
    }
}
