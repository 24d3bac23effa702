#pragma once

#include <array>
#include <optional>
#include <vector>

#include "CentralEnrichment.h"
#include "ScanSequences.h"

// Is a motif's binding central in sequences cut around peak summits? Each sequence counts by
// its best window of the motif (either strand when asked), when that window scores at least
// minScore; where those best windows lie is tested against a uniform position
// (CentralEnrichment). The best window, not the called sites, is what is placed: which
// windows a search calls depends on the evidence of the rest of the sequence, where a
// sequence's best window does not. Absent when the sequences are not all of one length.
//
// scores: the motif's log-odds rows against the searched letter frequencies.
std::optional<CentralEnrichmentTest>
MotifCentrality(const std::vector<std::array<double, 4>>& scores, bool bothStrands,
                const ScanSequences& sequences, double minScore);
