#pragma once

#include <span>
#include <vector>

// Is a motif over-represented in the input? Counted in sequences, not sites: a sequence has a
// site when its best window scores at least a threshold, and the test asks whether more input
// sequences than control sequences (given, or shuffled copies) have one. Composition that the
// input and the control share gives both the same counts, however many chance sites it makes,
// so it cannot pass for a motif; and the sets may differ in size.
//
// The threshold is chosen where the enrichment is greatest, which on the same sequences would
// flatter every motif. So the sequences are dealt into folds: for each fold the threshold is
// chosen on the other folds and the fold's own sequences are counted at it. Every sequence is
// counted once, at a threshold its own score did not choose, and the held-out counts of all
// folds, pooled, are tested with the one-sided Fisher exact test. Two folds serve large sets;
// small sets use more, so that each threshold is still chosen on most of the data.
//
// Sequence k of a set goes to fold k mod folds (control and input alike): deterministic, and
// no fold takes one end of a file sorted by, say, peak strength.

struct EnrichmentSettings {
    int folds = 0; // 0: FoldsFor(the smaller set)
    // Thresholds tried on the training folds: at every distinct score of a training input
    // sequence, unless fewer than this many training input sequences would pass it (a
    // threshold passed by one sequence enriches by chance alone).
    int minTrainingHits = 2;
};

struct EnrichmentTest {
    // The threshold chosen on all sequences (for calling sites and for the report), with the
    // sequences of each set that reach it. These counts chose the threshold: they describe,
    // the p-value below does not come from them.
    double threshold = 0.0;
    long long inputHits = 0;
    long long controlHits = 0;
    long long inputSize = 0;
    long long controlSize = 0;
    // The held-out counts, pooled over the folds, and ln p of their Fisher test.
    long long heldOutInputHits = 0;
    long long heldOutControlHits = 0;
    double logPValue = 0.0;
    int folds = 0;
};

// Folds for a set of this many sequences: 2 from 100 on, else up to 5 (at least 2 when
// there are 2 sequences or more; a single sequence cannot be held out: 1).
int FoldsFor(long long sequences);

// The test of the best scores of the input and control sequences (minus infinity for a
// sequence with no window: it never has a site). With no input sequence, or an input or
// control too small to be dealt into the folds, the test has nothing to hold out: the counts
// at the threshold chosen on all sequences are tested as they are, and `folds` is 1.
EnrichmentTest TestSequenceEnrichment(std::span<const double> inputScores,
                                      std::span<const double> controlScores,
                                      const EnrichmentSettings& settings = {});

// The threshold with the smallest Fisher p-value of these scores (ties: the higher threshold),
// among the distinct input scores that at least minHits input sequences reach; minus
// infinity when no score qualifies. Exposed for tests and for callers that choose on one set
// and count on another.
double BestThreshold(std::span<const double> inputScores, std::span<const double> controlScores,
                     int minHits);
