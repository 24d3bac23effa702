#pragma once

#include <array>

#include "ScoringMatrix.h"

// Patterns the background explains are not motifs, however over-represented their sites are:
// runs of one letter or a short repeat (poly-A, CCG repeats) come from how the sequences were
// made, and a handful of weakly held letters (GnnGnT) is what any set offers a search that
// looks hard enough. Such a pattern is also the one that differs from one seed to the next.

// Below this total information (bits) a matrix holds too little to be told from chance.
constexpr double kMinMotifBits = 6.0;
// A consensus repeating itself at a period of 1 to 3 letters at this share of its columns
// is a repeat.
constexpr double kRepeatShare = 0.8;

// True when the motif is a repeat or holds too little information; `why` says which.
bool IsLowComplexity(const ProbabilityRows& probabilities, const std::array<double, 4>& background,
                     const char** why = nullptr);
