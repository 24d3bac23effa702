#include "SamplerFootprint.h"

namespace {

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

} // namespace

long long SamplerFootprint::SpecifiedSearchBytes(const SearchShape& shape) {
    const SequenceShape& input = shape.input;
    return kBaseBytes + input.letters * (kSequenceBytesPerLetter + kTableBytesPerLetter) +
           input.sequences * (kSequenceBytes + kTableBytesPerSequence) +
           input.longest * kScratchBytesPerLongestLetter + kScratchBytes;
}

double SamplerFootprint::Nanoseconds(const SearchShape& shape, double letters, double longest) {
    const double perIteration =
        letters * (kNanosecondsPerLetter + kNanosecondsPerLetterAndColumn * shape.width) +
        (shape.bothStrands ? 2.0 : 1.0) * kNanosecondsPerCopyAndLetter * letters * longest /
            kLettersPerSite;
    return kIterations * perIteration;
}
