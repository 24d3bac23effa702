#include "MemoryEstimate.h"

#include <algorithm>
#include <initializer_list>

#include "Discovery.h"
#include "ShuffledControl.h"
#include "WidthFit.h"

namespace {

constexpr long long kMegabyte = 1LL << 20;

// The process before any input: code, libraries, streams, the allocator's first arenas
// (5 MB measured).
constexpr long long kBaseBytes = 8 * kMegabyte;

// A sequence in memory: a code per letter on each strand, and the object with its name and
// header (shuffled copies take less; counted alike).
constexpr long long kSequenceBytesPerLetter = 2;
constexpr long long kSequenceBytes = 256;

// The sampler's score tables: window background scores (8 bytes) and masks (1) on each
// strand, per letter; per sequence the tables' own objects, copy-number vectors and the
// run's maps (1.7 KB measured over 20,000 sequences of 50 letters).
constexpr long long kTableBytesPerLetter = 18;
constexpr long long kTableBytesPerSequence = 2048;
// The sampler's work space, sized by the longest sequence it scores: the weights of both
// strands, the placement sums of both strands, the log ratios of one and the weights of a
// draw (8 bytes each per letter), and the copy numbers' tables (38 measured).
constexpr long long kScratchBytesPerLongestLetter = 56;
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
// The kept rows of the copy-number priors (at most 1.1 MB) and the levels of short strands'
// placement sums swept together (at most 2 MB).
constexpr long long kScratchBytes = 4 * kMegabyte;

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
// A word seed holds its matrix (32 bytes a column), its word and its score, in a vector
// that doubles as it grows.
constexpr long long kWordSeedBytesPerColumn = 32;
constexpr long long kWordSeedBytes = 192;

// What Discovery does with the sizes of its input: how it tests it (a hold-out or folds,
// by the number of sequences), and the sample a width is fitted on.
constexpr long long kMinSequencesToHoldOut = Discovery::kMinSequencesToHoldOut;
constexpr long long kMinSequencesToTest = Discovery::kMinSequencesToTest;
constexpr long long kFolds = Discovery::kFolds;
constexpr long long kMaxHeldOutCopies = Discovery::kMaxHeldOutCopies;
constexpr long long kWidthFitLetters = kWidthFitSampleLetters;

// The sampler's schedule: 20 initialisation, 70 core and 10 convergence iterations.
constexpr double kIterations = 100.0;
// Nanoseconds per letter and iteration of the sampler, both strands: 26 to 44 measured at
// widths 8 to 30 (one long sequence among short ones is the slowest per letter), here about
// 40% above.
constexpr double kNanosecondsPerLetter = 24.0;
constexpr double kNanosecondsPerLetterAndColumn = 1.2;
// The copy numbers of a strand cost a sweep of the strand per copy it may hold (about 2 ns
// a letter measured, 2.5 here). A strand is taken to hold a site per 250,000 letters: a
// motif of 12 letters and 18 bits matches by chance about once per 130,000 windows of both
// strands, and a genome holds repeats besides. Nothing for short sequences; hours for one
// of tens of millions of letters.
constexpr double kNanosecondsPerCopyAndLetter = 2.5;
constexpr double kLettersPerSite = 250000.0;
// Discovery's refinements, controls and site calls: about 3.5 microseconds per letter of the
// input and its control (shuffled copies or control set) for a motif, measured with two
// restarts; 4 here.
constexpr double kNanosecondsPerDiscoveryLetter = 4000.0;

// Word seeds of lengths 6 and 8 made at once (all of them, before the best are kept): at
// most one word (or pair with its reverse complement) per five places, since each needs
// five occurrences.
long long WordSeedBytes(const SearchShape& shape) {
    long long bytes = 0;
    for (int k : DiscoverySettings().seedWordLengths) {
        if (k > shape.width || k < 1 || k > 12)
            continue;
        const long long words = 1LL << (2 * k);
        const long long palindromes = k % 2 == 0 ? 1LL << k : 0;
        const long long seeds = shape.bothStrands ? (words + palindromes) / 2 : words;
        bytes += std::min(seeds, shape.input.letters / 5) *
                 (kWordSeedBytesPerColumn * shape.width + kWordSeedBytes);
    }
    return bytes;
}

// Threads that run restarts (and word seeds, up to eight) at once.
long long RestartThreads(const SearchShape& shape) {
    const int seeds = static_cast<int>(DiscoverySettings().seedWordLengths.size()) *
                      DiscoverySettings().seedWordsPerLength;
    return std::max(1, std::min(shape.threads, shape.restarts + seeds));
}

long long DiscoveryBytes(const SearchShape& shape) {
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
    long long phase =
        std::max({WordSeedBytes(shape), threads * perThread, longest * kCallBytesPerLongestLetter});
    if (shape.widthFitted) {
        // The width is fitted on a sample of the sequences, which always holds the first.
        const long long sample = std::min(N, kWidthFitLetters + input.longest);
        phase = std::max(phase, sample * kSetBytesPerLetter +
                                    input.longest * (kRefinementBytesPerLongestLetter + 8));
    }
    return held + phase;
}

long long SpecifiedBytes(const SearchShape& shape) {
    const SequenceShape& input = shape.input;
    return kBaseBytes + input.letters * (kSequenceBytesPerLetter + kTableBytesPerLetter) +
           input.sequences * (kSequenceBytes + kTableBytesPerSequence) +
           input.longest * kScratchBytesPerLongestLetter + kScratchBytes;
}

// Nanoseconds of one motif search of the sampler over these letters.
double SamplerNanoseconds(const SearchShape& shape, double letters, double longest) {
    const double perIteration =
        letters * (kNanosecondsPerLetter + kNanosecondsPerLetterAndColumn * shape.width) +
        (shape.bothStrands ? 2.0 : 1.0) * kNanosecondsPerCopyAndLetter * letters * longest /
            kLettersPerSite;
    return kIterations * perIteration;
}

} // namespace

SequenceShape ShapeOf(const std::vector<std::unique_ptr<SequenceObject>>& sequences) {
    SequenceShape shape;
    for (const auto& sequence : sequences) {
        ++shape.sequences;
        shape.letters += sequence->Length();
        shape.longest = std::max<long long>(shape.longest, sequence->Length());
    }
    return shape;
}

SequenceShape ShapeReadSoFar(long long letters, long long longest) {
    SequenceShape shape;
    shape.letters = letters;
    shape.longest = std::max(1LL, longest);
    shape.sequences = std::max(1LL, (letters + shape.longest - 1) / shape.longest);
    return shape;
}

SearchShape ShapeOfSearch(const SearchRequest& request, bool discovery,
                          const SequenceShape& input) {
    SearchShape shape;
    shape.discovery = discovery;
    shape.input = input;
    shape.controlSet = discovery && request.controlFile.has_value();
    shape.bothStrands = request.strand == both_strands;
    shape.width = request.motifLength;
    if (discovery && !request.motifLengthGiven) {
        const DiscoverySettings defaults;
        const int low =
            request.widthRange ? request.widthRange->first : defaults.searchedWidths.min;
        const int high =
            request.widthRange ? request.widthRange->second : defaults.searchedWidths.max;
        shape.width = std::clamp(defaults.searchWidth, low, high);
        shape.widthFitted = true;
    }
    shape.threads = discovery ? ThreadsOf(request) : 1;
    shape.restarts = request.restartRange
                         ? request.restartRange->second - request.restartRange->first + 1
                         : RunsOf(request);
    shape.runs = RunsOf(request);
    shape.motifs = MotifsOf(request);
    return shape;
}

long long SearchMemoryBytes(const SearchShape& shape) {
    const long long needed = shape.discovery ? DiscoveryBytes(shape) : SpecifiedBytes(shape);
    return needed + needed / 4;
}

long long LeastSearchMemoryBytes(const SearchShape& shape) {
    // Within each range of sequence counts that is tested alike, the figure grows with the
    // count; so the least is at the smallest count of a range the input may still reach.
    long long least = SearchMemoryBytes(shape);
    for (long long sequences : {kMinSequencesToTest, kMinSequencesToHoldOut}) {
        if (sequences <= shape.input.sequences)
            continue;
        SearchShape more = shape;
        more.input.sequences = sequences;
        least = std::min(least, SearchMemoryBytes(more));
    }
    return least;
}

long long ThreadAddressSpaceBytes(const SearchShape& shape) {
    // One thread runs the restarts itself, on the program's own stack and arena.
    if (!shape.discovery || RestartThreads(shape) == 1)
        return 0;
    // An arena of the allocator reserves 64 MB, a thread's stack 8 MB. (Measured: two or
    // four threads on 100,000 letters failed under limits up to 140 or 220 MB, never above.)
    constexpr long long kThreadAddressSpace = (64 + 8) * kMegabyte;
    return RestartThreads(shape) * kThreadAddressSpace;
}

double SearchMinutes(const SearchShape& shape) {
    const double N = static_cast<double>(shape.input.letters);
    const double longest = static_cast<double>(shape.input.longest);
    double nanoseconds = 0.0;
    if (!shape.discovery) {
        nanoseconds = shape.runs * shape.motifs * SamplerNanoseconds(shape, N, longest);
    } else {
        // The first motif: its restarts, in rounds of as many as there are threads, each over
        // a subset of the input, and the rest over the input and its control. Small inputs
        // search six times (the search and five folds).
        const double subset =
            std::min(N, static_cast<double>(DiscoverySettings().restart.subsetLetters) + longest);
        const int threads = std::max(1, std::min(shape.threads, shape.restarts));
        const int rounds = (shape.restarts + threads - 1) / threads;
        const long long n = shape.input.sequences;
        const int searches = n >= kMinSequencesToTest && n < kMinSequencesToHoldOut ? 6 : 1;
        const double control =
            shape.controlSet
                ? static_cast<double>(shape.control.letters)
                : N * ShuffledControl::Copies(shape.input.letters, ShuffledControl::kDiscovery);
        nanoseconds = searches * (rounds * SamplerNanoseconds(shape, subset, longest) +
                                  kNanosecondsPerDiscoveryLetter * (N + control));
    }
    return nanoseconds / 6e10;
}
