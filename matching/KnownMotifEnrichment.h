#pragma once

#include <array>
#include <limits>
#include <vector>

#include "CentralEnrichment.h"
#include "ScanCalls.h"
#include "SequenceEnrichment.h"

// Which known motif is enriched in the input? For each motif of a database, every sequence
// of the input and of the control (a control set, or shuffled copies) is given the score of
// its best window on either strand; the motif is then judged by how many more input than
// control sequences hold a window at a threshold chosen where that difference is greatest,
// the threshold chosen on other sequences than those it is tested on (SequenceEnrichment).
// The p-value is therefore honest, and compositional biases that the control shares count
// for nothing. Shuffled copies share less with real DNA than a control set does: against them
// the scan tests the same held-out counts again once every motif is measured, with the
// allowance for real DNA's excess over its copies (ShuffledCopiesTest).
//
// Windows are weighed from a window p-value of kScanCandidatePValue down: a looser threshold
// would hand a window to nearly every sequence of a few hundred letters by chance.
//
// With centred sequences (one length, cut around peak summits), the best sites of the input
// sequences that reach the threshold are tested for a pile-up at the centre
// (CentralEnrichment).

struct KnownMotifEnrichment {
    EnrichmentTest test;
    // The window p-value of the chosen threshold (1 when no sequence reached the weighed
    // windows).
    double thresholdPValue = 1.0;
    // The score the motif's sites are called at by default when it is enriched: the chosen
    // threshold, or the score of a window p-value of kDefaultScanWindowPValue where that is
    // lower (minus infinity when no sequence reached the weighed windows).
    double callScore = -std::numeric_limits<double>::infinity();
    bool centred = false; // the central test was made: every input sequence has one length
    CentralEnrichmentTest central;
};

// The best window score of every sequence (minus infinity where no window reaches minScore),
// and the input-strand start of that window (-1 where none).
struct BestWindows {
    std::vector<double> scores;
    std::vector<int> starts;
};
BestWindows BestWindowsOf(const MotifScanner& scanner, const ScanSequences& set, double minScore);

// Measures one motif (rows of probabilities of A, C, G, T) in the input against its control.
KnownMotifEnrichment
MeasureKnownMotifEnrichment(const std::vector<std::array<double, 4>>& probabilities,
                            const ScanInput& input);
