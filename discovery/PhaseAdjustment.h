#pragma once

#include <vector>

#include "MotifSchedule.h"
#include "ScoringMatrix.h"
#include "SequenceSet.h"
#include "SiteLocation.h"

// A sampler that locked onto part of a motif leaves its sites a few letters off. Every site
// is moved by the same distance d (-range..range) along its own strand; the matrix of the
// moved sites (background frequencies as pseudo-counts of weight 1) is scored by its total
// information content, and the best d is kept. A move that pushes more than a fifth of the
// sites off the sequence ends is not considered.
struct PhasedSites {
    std::vector<SiteLocation> sites;
    int shift = 0;
};

PhasedSites AdjustPhase(const SequenceSet& set, const std::vector<SiteLocation>& sites,
                        int range = kMotifShiftRange);
