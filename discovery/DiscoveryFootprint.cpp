#include "DiscoveryFootprint.h"

#include <algorithm>

#include "Discovery.h"
#include "SamplerFootprint.h"
#include "ShuffledControl.h"
#include "WidthFit.h"

namespace {

// The sampler's figures, which every restart's sampler takes.
constexpr long long kMegabyte = SamplerFootprint::kMegabyte;
constexpr long long kBaseBytes = SamplerFootprint::kBaseBytes;
constexpr long long kSequenceBytesPerLetter = SamplerFootprint::kSequenceBytesPerLetter;
constexpr long long kSequenceBytes = SamplerFootprint::kSequenceBytes;
constexpr long long kTableBytesPerLetter = SamplerFootprint::kTableBytesPerLetter;
constexpr long long kTableBytesPerSequence = SamplerFootprint::kTableBytesPerSequence;
constexpr long long kScratchBytes = SamplerFootprint::kScratchBytes;

// A thread of discovery's restarts: the same work space (40 measured), and what the thread's
// allocator keeps of the runs and refinements it freed. Tables under 32 MB come from the
// thread's own arena, which keeps their pages once they are freed; larger ones go back to
// the system. A thread took 108 and 100 bytes per letter of the longest sequence (1 and 2
// Mbp among short ones, two threads) and 63 at 5 Mbp, each with 20 for the subset's sequences
// and tables and 16 for refinement (counted apart): some 24 to 48 bytes a letter kept, up
// to 64 MB.
constexpr long long kThreadBytesPerLongestLetter = 48;
constexpr long long kKeptBytesPerLongestLetter = 48;
constexpr long long kMostKeptBytes = 64 * kMegabyte;

// Discovery's flat copy of a sequence set at one width: codes and letter triplets of both
// strands (1 byte each), window background scores (8 each) and open starts (1 each), per
// letter; offsets and lengths per sequence.
constexpr long long kSetBytesPerLetter = 22;
constexpr long long kSetBytesPerSequence = 32;
// Refinement scores the windows of both strands of a sequence at a time (8 bytes each).
constexpr long long kRefinementBytesPerLongestLetter = 16;
// Site calls by posterior: nine tables of doubles over the letters or windows of one
// sequence, the running sums and the taken letters, and the candidates (81 measured).
constexpr long long kCallBytesPerLongestLetter = 96;
// Word seeds count, for one shape of word at a time, which sequences of the input and of its
// control hold each word: a list entry per distinct word of a sequence (at most one a letter,
// 4 bytes, and 4 more for the words of the set while its lists are made), and four tables
// of 4 bytes a word (both sets' list starts, the last sequence each word was seen in, the
// next free entry of each list).
constexpr long long kWordSeedBytesPerLetter = 12;
constexpr long long kWordSeedBytesPerWord = 16;

// What Discovery does with the sizes of its input: how it tests it (a hold-out or folds,
// by the number of sequences), and the sample a width is fitted on.
constexpr long long kMinSequencesToHoldOut = Discovery::kMinSequencesToHoldOut;
constexpr long long kMinSequencesToTest = Discovery::kMinSequencesToTest;
constexpr long long kFolds = Discovery::kFolds;
constexpr long long kMaxHeldOutCopies = Discovery::kMaxHeldOutCopies;
constexpr long long kWidthFitLetters = kWidthFitSampleLetters;

// Discovery's refinements, controls and site calls: about 3.5 microseconds per letter of the
// input and its control (shuffled copies or control set) for a motif, measured with two
// restarts; 4 here.
constexpr double kNanosecondsPerDiscoveryLetter = 4000.0;

// Word seeds, one shape of word after another: the largest shape's tables and the lists of
// the input and its control.
long long WordSeedBytes(const SearchShape& shape, long long controlLetters) {
    const WordSeedSettings settings = DiscoverySettings().wordSeeds;
    int letters = 0;
    for (int k : settings.lengths)
        if (k >= 1 && k <= std::min(shape.width, 12))
            letters = std::max(letters, k);
    if (settings.gappedHalf >= 1 && 2 * settings.gappedHalf <= 12 &&
        2 * settings.gappedHalf + 1 <= shape.width)
        letters = std::max(letters, 2 * settings.gappedHalf);
    if (letters == 0)
        return 0;
    return (1LL << (2 * letters)) * kWordSeedBytesPerWord +
           (shape.input.letters + controlLetters) * kWordSeedBytesPerLetter;
}

} // namespace

long long DiscoveryFootprint::RestartThreads(const SearchShape& shape) {
    const int seeds = DiscoverySettings().wordSeeds.seeds;
    return std::max(1, std::min(shape.threads, shape.restarts + seeds));
}

long long DiscoveryFootprint::Bytes(const SearchShape& shape) {
    const SequenceShape& input = shape.input;
    const SequenceShape& control = shape.control;
    const DiscoverySettings defaults;
    const long long n = input.sequences;
    const long long N = input.letters;
    // The parts held: all of the input, and for testing one hold-out (learning part and
    // held-out part: the input twice) or five folds (six times), each with its control. So
    // the figure steps down at 50 sequences, where one hold-out replaces the five folds.
    const long long parts = n >= kMinSequencesToHoldOut ? 2
                            : n >= kMinSequencesToTest  ? 1 + kFolds
                                                        : 1;
    long long objectLetters = 0, objects = 0;
    if (shape.controlSet) {
        objectLetters = N + control.letters;
        objects = n + control.sequences;
    } else {
        // Shuffled copies of about 200,000 letters in all, 1 to 20 of them.
        const long long copies = ShuffledControl::Copies(N, ShuffledControl::kDiscovery);
        objectLetters = N * (1 + copies);
        objects = n * (1 + copies);
    }
    const long long controlLetters = objectLetters - N; // the control the word seeds count in
    long long setLetters = parts * objectLetters;
    long long sets = parts * objects;
    if (!shape.controlSet && n >= kMinSequencesToHoldOut) {
        // Further shuffled copies of the held-out fifth, of about a million letters: at most
        // half a million more (rounding the number of copies), and 50 copies of a fifth that
        // holds at most its share of sequences, each as long as the longest. How many
        // sequences that makes depends on the lengths of those held out: taken as average.
        const long long held = defaults.heldOutControlLetters;
        const long long heldOut = n / kFolds;
        const long long mostHeldOut = std::min(N, heldOut * input.longest);
        const long long letters = std::min(kMaxHeldOutCopies * mostHeldOut, held + held / 2);
        const long long heldOutLetters = std::max(1LL, N / kFolds);
        const long long wanted = (2 * held + heldOutLetters) / (2 * heldOutLetters);
        const long long copies = heldOut * std::min(wanted, kMaxHeldOutCopies);
        objectLetters += letters;
        setLetters += letters;
        objects += copies;
        sets += copies;
    }
    if (!shape.controlSet && n >= kMinSequencesToTest && n < kMinSequencesToHoldOut &&
        defaults.nullSearches > 0) {
        // A small input is also searched on shuffled copies of itself: all of them made at
        // once, each searched in turn as an input of its own with its shuffled control, held
        // once (no folds).
        const long long copies = ShuffledControl::Copies(N, ShuffledControl::kDiscovery);
        objectLetters += N * defaults.nullSearches + N * copies;
        objects += n * defaults.nullSearches + n * copies;
        setLetters += N * (1 + copies);
        sets += n * (1 + copies);
    }
    const long long held = kBaseBytes + objectLetters * kSequenceBytesPerLetter +
                           objects * kSequenceBytes + setLetters * kSetBytesPerLetter +
                           sets * kSetBytesPerSequence;

    // Phases that follow each other, each on top of what is held.
    const long long longest = std::max(input.longest, control.longest);
    // Each thread's restart searches a subset that stops once it holds enough letters, so it
    // may end with the longest sequence; then refines its candidate.
    const long long threads = RestartThreads(shape);
    const long long subset = std::min(N, defaults.restart.subsetLetters + input.longest);
    const long long subsetSequences = std::min(n, subset * n / std::max(N, 1LL) + 1);
    const long long perThread =
        subset * (kSequenceBytesPerLetter + kTableBytesPerLetter) +
        subsetSequences * (kSequenceBytes + kTableBytesPerSequence) +
        input.longest * kThreadBytesPerLongestLetter +
        std::min(input.longest * kKeptBytesPerLongestLetter, kMostKeptBytes) + kScratchBytes +
        longest * kRefinementBytesPerLongestLetter;
    long long phase = std::max({WordSeedBytes(shape, controlLetters), threads * perThread,
                                longest * kCallBytesPerLongestLetter});
    if (shape.widthFitted) {
        // The width is fitted on a sample of the sequences, which always holds the first.
        const long long sample = std::min(N, kWidthFitLetters + input.longest);
        phase = std::max(phase, sample * kSetBytesPerLetter +
                                    input.longest * (kRefinementBytesPerLongestLetter + 8));
    }
    return held + phase;
}

double DiscoveryFootprint::Nanoseconds(const SearchShape& shape) {
    const double N = static_cast<double>(shape.input.letters);
    const double longest = static_cast<double>(shape.input.longest);
    // The first motif: its restarts, in rounds of as many as there are threads, each over a
    // subset of the input, and the rest over the input and its control. Small inputs search
    // six times (the search and five folds), and once more on each shuffled copy.
    const double subset =
        std::min(N, static_cast<double>(DiscoverySettings().restart.subsetLetters) + longest);
    const int threads = std::max(1, std::min(shape.threads, shape.restarts));
    const int rounds = (shape.restarts + threads - 1) / threads;
    const long long n = shape.input.sequences;
    const bool small = n >= kMinSequencesToTest && n < kMinSequencesToHoldOut;
    // Without a control set, a small input is searched again on each of its shuffled copies.
    const int searches = !small             ? 1
                         : shape.controlSet ? 1 + kFolds
                                            : 1 + kFolds + DiscoverySettings().nullSearches;
    const double control =
        shape.controlSet
            ? static_cast<double>(shape.control.letters)
            : N * ShuffledControl::Copies(shape.input.letters, ShuffledControl::kDiscovery);
    return searches * (rounds * SamplerFootprint::Nanoseconds(shape, subset, longest) +
                       kNanosecondsPerDiscoveryLetter * (N + control));
}
