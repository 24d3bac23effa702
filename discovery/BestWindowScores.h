#pragma once

#include <vector>

#include "ScoringMatrix.h"
#include "SequenceSet.h"

// The log-odds score of the best open window of every sequence of a set, on the strands the
// set holds: what a sequence-level test of a motif counts a sequence by (it holds a site when
// its best window reaches a threshold). Windows closed for the sites of earlier motifs do not
// count, as they do not for the calls; a sequence with no open window scores minus infinity.
std::vector<double> BestWindowScores(const SequenceSet& set, const ScoringMatrix& matrix);
