#pragma once

#include "ScoringMatrix.h"

// How alike two motif matrices are, for deciding whether two restarts found the same motif:
// the best, over both orientations of b and every offset where at least minOverlap columns
// face each other, of the sum of the Pearson correlations of the facing columns divided by
// the longer width. 1 for identical matrices; a column without preference (all four
// probabilities equal) correlates with nothing and counts 0.
double MotifSimilarity(const ProbabilityRows& a, const ProbabilityRows& b, int minOverlap);

// The restarts' usual threshold: at least half the columns overlapping, similarity 0.6.
constexpr double kSameMotifSimilarity = 0.6;
bool SameMotif(const ProbabilityRows& a, const ProbabilityRows& b);
