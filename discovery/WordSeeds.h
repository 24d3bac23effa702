#pragma once

#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "ScoringMatrix.h"
#include "SequenceSet.h"

// Starting points for refinement taken from the words (k-mers) the input holds more often
// than the background model expects. A sampler restart can settle on a pattern the
// background explains poorly; an over-represented word seldom misses a motif whose sites
// share it. Each word of length k is turned into a matrix of the motif width, the word in
// the middle (its letter at 0.7, the others at 0.1) and the background frequencies around.
struct WordSeed {
    std::string word;
    double zScore = 0.0; // (observed - expected) / sqrt(expected)
    ProbabilityRows start;
};

// The `count` most over-represented words of each length in `lengths` (longer than the
// width are skipped), both strands counted together when the set searches both. Words
// overlapping a closed window are not counted. With a control set, words are over-represented
// against their count there rather than against the background model's expectation: the
// words of what input and control share (a promoter's GC boxes) are then not seeds.
std::vector<WordSeed> OverRepresentedWords(const SequenceSet& set,
                                           const BackgroundModel& background,
                                           const std::vector<int>& lengths, int count,
                                           const SequenceSet* control = nullptr);
