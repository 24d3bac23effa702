#pragma once

#include "InstanceMap.h"

// Whether a motif reaches beyond its sites: the letters next to the sites of an alignment are
// examined column by column, outwards, and the motif may be widened by as many columns as
// stay conserved (InstanceMap::ExtendLeft/ExtendRight then widen every site).

// Walks outwards from the sites of the alignment, one distance d at a time, while the column
// at distance d (windowSize 0) or the mean of the windowSize columns from d on is conserved
// beyond the threshold, in bits, with 0.05 added to every letter count. Returns the last
// conserved distance: d - 1 at the first column that fails, that some site cannot reach
// (an entry without a sequence reaches none), or that holds an unknown letter; 0 without
// sites. windowSize -1 stands for a window of no columns.
int ConservedDistance(const InstanceMap* alignment, double threshold, int windowSize,
                      bool toTheLeft);
