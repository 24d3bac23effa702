/*
 * Ranks the short words of a sequence set by how far their counts exceed expectation and turns the
 * best of each length into starting matrices. A word is handled as a number of two bits per
 * letter, first letter highest, which serves directly as its index in the count tables. For each
 * length, words are counted in one pass over the input strand, scored against the background chain
 * or a control set, and sorted; the seeds come out grouped by length, not ranked across lengths.
 */
#include "WordSeeds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BackgroundChain.h"

namespace {

// One letter at 0.7 and three at 0.1 add up to one, and no letter starts at zero, where its
// log-odds would not be finite.
constexpr double kSeedLetter = 0.7;
constexpr double kOtherLetter = 0.1;
// Words seen fewer times than this make no seed, however rare the background thinks them.
constexpr double kMinOccurrences = 5.0;

// Takes letters from the low end, complements each as 3 - code and appends it, which reverses the
// order too. With k = 3, ACG is 6 and becomes 1, then 6, then 27, which is CGT.
int ReverseComplementIndex(int index, int k) {
    int reversed = 0;
    for (int i = 0; i < k; ++i) {
        reversed = reversed * 4 + (3 - (index & 3));
        index >>= 2;
    }
    return reversed;
}

ProbabilityRows SeedMatrix(int index, int k, int width, const std::array<double, 4>& background) {
    ProbabilityRows rows(static_cast<std::size_t>(width), background);
    // Needs k <= width, which the caller ensures. An odd remainder goes to the right: a 5-letter
    // word in width 10 starts at column 2 and leaves three background columns after it.
    const int offset = (width - k) / 2;
    for (int i = k - 1, x = index; i >= 0; --i, x >>= 2) {
        std::array<double, 4>& row = rows[offset + i];
        row = {kOtherLetter, kOtherLetter, kOtherLetter, kOtherLetter};
        row[x & 3] = kSeedLetter;
    }
    return rows;
}

std::string WordText(int index, int k) {
    static constexpr char kLetters[] = "ACGT";
    std::string text(static_cast<std::size_t>(k), 'A');
    for (int i = k - 1; i >= 0; --i, index >>= 2)
        text[i] = kLetters[index & 3];
    return text;
}

// Counts the k-letter words inside open windows of the motif width; returns the places.
double CountWords(const SequenceSet& set, int k, std::vector<double>& observed) {
    const int mask = (1 << (2 * k)) - 1;
    double places = 0.0;
    for (int i = 0; i < set.Size(); ++i) {
        const std::uint8_t* codes = set.Codes(i, true);
        const std::uint8_t* open = set.Open(i, true);
        const int length = set.Length(i);
        int index = 0, known = 0;
        for (int p = 0; p < length; ++p) {
            // An unknown letter restarts the run. The old bits in index need no clearing, since k
            // further letters push them out through the mask before a word is counted again.
            if (codes[p] > 3) {
                known = 0;
                continue;
            }
            index = ((index << 2) | codes[p]) & mask;
            if (++known < k)
                continue;
            // Only words inside an open window of the motif width count.
            const int start = p - k + 1;
            // The window starting at the word is tested, or the last window when the word lies too
            // near the end to start one. With 11 windows of width 10 over 20 letters, a word at 14
            // is judged by window 10. A sequence with no windows gives -1 and counts nothing.
            const int window = std::min(start, set.Windows(i) - 1);
            if (window < 0 || !open[window])
                continue;
            observed[index] += 1.0;
            places += 1.0;
        }
    }
    return places;
}

} // namespace

std::vector<WordSeed> OverRepresentedWords(const SequenceSet& set,
                                           const BackgroundModel& background,
                                           const std::vector<int>& lengths, int count,
                                           const SequenceSet* control) {
    std::vector<WordSeed> seeds;
    const BackgroundChain chain(background);
    const int width = set.Width();
    for (int k : lengths) {
        // The tables hold 4^k doubles, already 128 MiB each at k = 12, and a control set needs a
        // second one.
        if (k > width || k < 1 || k > 12)
            continue;
        const int words = 1 << (2 * k);
        std::vector<double> observed(static_cast<std::size_t>(words), 0.0);
        const double places = CountWords(set, k, observed);
        std::vector<double> inControl;
        double scale = 0.0; // input places per control place
        if (control != nullptr) {
            inControl.assign(static_cast<std::size_t>(words), 0.0);
            const double controlPlaces = CountWords(*control, k, inControl);
            // A control without a single countable word leaves the scale at 0, so every
            // expectation is 0 and this length yields no seeds.
            scale = controlPlaces > 0.0 ? places / controlPlaces : 0.0;
        }
        std::vector<WordSeed> ofLength;
        for (int w = 0; w < words; ++w) {
            const int reverse = ReverseComplementIndex(w, k);
            if (set.BothStrands() && reverse < w)
                continue; // counted with its reverse complement
            // Only the input strand was counted, so a word's count on both strands is its own plus
            // its reverse complement's. A word that is its own reverse complement, such as ACGT,
            // is added once, in the expectation as well.
            const bool pair = set.BothStrands() && reverse != w;
            double seen = observed[w];
            if (pair)
                seen += observed[reverse];
            double z = 0.0;
            if (control == nullptr) {
                double expected = places * chain.WordProbability(w, k);
                if (pair)
                    expected += places * chain.WordProbability(reverse, k);
                if (seen < kMinOccurrences || expected <= 0.0)
                    continue;
                z = (seen - expected) / std::sqrt(expected);
            } else {
                // Against a control set: its count, scaled to the input's size, with one
                // occurrence added so that a word the control lacks is not infinitely rare;
                // the variance counts the control's own chance as well as the input's.
                double controlSeen = inControl[w] + 1.0;
                if (pair)
                    controlSeen += inControl[reverse];
                const double expected = scale * controlSeen;
                if (seen < kMinOccurrences || expected <= 0.0)
                    continue;
                // The input count varies by about expected, and the scaled control count by scale
                // * expected. With scale 0.25, 30 seen and a control count of 64 after the added
                // one, expected is 16 and z is 14 / sqrt(20), about 3.13.
                z = (seen - expected) / std::sqrt(expected * (1.0 + scale));
            }
            ofLength.push_back({WordText(w, k), z, SeedMatrix(w, k, width, set.Frequencies())});
        }
        const std::size_t keep =
            std::min<std::size_t>(static_cast<std::size_t>(count), ofLength.size());
        // Breaking ties by the word gives a total order, so the seeds kept do not depend on how
        // the sort treats equal scores.
        std::partial_sort(ofLength.begin(), ofLength.begin() + static_cast<std::ptrdiff_t>(keep),
                          ofLength.end(), [](const WordSeed& a, const WordSeed& b) {
                              return a.zScore > b.zScore ||
                                     (a.zScore == b.zScore && a.word < b.word);
                          });
        seeds.insert(seeds.end(), ofLength.begin(),
                     ofLength.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    return seeds;
}
