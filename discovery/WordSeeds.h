#pragma once

#include <string>
#include <vector>

#include "ScoringMatrix.h"
#include "SequenceSet.h"

// Starting points for refinement taken from the words the input holds more often than its
// control. A sampler restart can settle on a pattern the background explains poorly; a word
// held by many more input sequences than control sequences seldom misses a motif whose sites
// share it.
//
// Words are ranked by a test on sequence counts, not on occurrences: how many input
// sequences hold the word (either strand when both are searched) against how many control
// sequences do, by the one-sided Fisher exact test, so that sets of different sizes compare
// fairly. A word present in few sequences cannot win by its ratio alone, and a word of what
// input and control share (a promoter's GC boxes, a repeat many times in a few sequences)
// does not win by its count. Words of a larger space (longer, gapped, degenerate) reach small
// p-values by chance more easily, in small sets above all: each is ranked by its p-value times
// the number of words of its form searched. Words are exact words of a few lengths, gapped words
// (two halves with a run of any letters between), and the best of those with one or two letters
// made degenerate (a two-letter code or N) where that separates the sets better.
struct WordSeedSettings {
    std::vector<int> lengths{6, 8}; // exact words of these lengths
    int gappedHalf = 4;             // gapped words: halves of this many letters,
    int longestGap = 6;             // with gaps of 1 to this many letters
    int seeds = 8;                  // seeds in all
    // The best exact and gapped words of each shape kept before the seeds are chosen, and how
    // many of them are tried with degenerate letters.
    int keptPerShape = 4;
    int degeneratedPerShape = 2;
    int mostDegenerateLetters = 2;
};

struct WordSeed {
    std::string word;       // IUPAC letters (N: any letter)
    double logPValue = 0.0; // ln p of the test of input against control sequences
    int inputSequences = 0; // input sequences holding the word
    int controlSequences = 0;
    ProbabilityRows start; // the seed matrix, of the set's width
};

// The seeds of `set` against `control` (both held at the same width and strands), best
// first, none alike (a seed that lies along one chosen already, on either strand, is left
// out). Words longer than the width are not tried. Each seed's matrix holds its word in the
// middle of the motif width, a letter at 0.7 and the others at 0.1, a degenerate letter's
// share split among its letters, and the set's letter frequencies around and in its gap.
// The words of each shape are counted on up to `threads` threads; the seeds never depend on
// how many.
std::vector<WordSeed> OverRepresentedWords(const SequenceSet& set, const SequenceSet& control,
                                           const WordSeedSettings& settings = {}, int threads = 1);

// Whether two IUPAC words lie along each other: at some offset, on either strand, every pair
// of letters facing each other may be the same letter, and such pairs cover all but two of the
// letters the shorter fixes (at least four).
bool WordsOverlap(const std::string& a, const std::string& b);
