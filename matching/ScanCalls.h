#pragma once

#include <array>
#include <vector>

#include "MotifScanner.h"
#include "ScanSequences.h"

// Calling the sites of a known motif in new sequences, and what the calls are worth.
//
// Every window is scored by the log-odds of the motif's probabilities (a little of the
// background's letter frequencies mixed in, so that a letter the matrix never saw costs much
// but not everything) against the background's letter frequencies. Its p-value is the share
// of windows of the background, letters drawn independently at those frequencies, that score
// at least as well: exact, from the distribution of the score (ScoreDistribution).
//
// Windows of one motif that overlap, on either strand, are one location: the best of them
// stays and the others go, the best first (so a window is dropped only for a better one, and
// the sites kept at a stricter threshold are the sites kept at a looser one that pass it).
// A palindromic site is reported once, on the strand that reads it best, and a run of
// repeated letters or words gives one site, not one per shift.
//
// A site's q-value is measured, not modelled: the same motif scans a control (shuffled copies
// of the input that keep its dinucleotides, or a control set), the same overlaps are resolved
// there, and at each score threshold the false sites expected in the input are the control's
// sites above it, and one more, scaled by the ratio of input windows to control windows (the
// one more: a control that holds nothing above the best window of a motif that is not there
// must not make that window certain). A site's q-value is the smallest ratio of expected
// false sites to input sites over the thresholds that keep it.
// It corrects what the order-0 p-value cannot see: real DNA is no string of independent
// letters, and repeats and skewed words make chance windows score higher than p suggests.
//
// Sites are called by q-value (the default) or by p-value alone.

// How sites are called: q-value at most `level`, or p-value at most `level`.
struct ScanRule {
    enum class By { QValue, PValue };
    By by = By::QValue;
    double level = 0.05;
};

// When no rule is given, a motif's sites are called at the score of its greatest enrichment,
// or at that of kDefaultScanWindowPValue where it is lower, when its E-value
// (KnownMotifEnrichment's held-out p-value times the motifs scanned) is at most this, and not
// at all otherwise.
constexpr double kDefaultScanEValue = 0.05;
// An enriched motif's sites are called down to windows of this p-value at least, where the
// score of its greatest enrichment is stricter: that score is chosen to tell input from
// control sequences, and a motif judged present has sites below it too.
constexpr double kDefaultScanWindowPValue = 1e-4;
// Windows with a p-value up to this are weighed for q-values (more when the calls reach it).
constexpr double kScanCandidatePValue = 1e-3;
// Share of the background's frequencies mixed into a motif's probabilities.
constexpr double kScanPseudoWeight = 0.01;

// What a scan reads: the input, its control, and the letter frequencies the scores are
// weighed against.
struct ScanInput {
    const ScanSequences* sequences = nullptr;
    const ScanSequences* control = nullptr;
    std::array<double, 4> frequencies{0.25, 0.25, 0.25, 0.25};
    bool bothStrands = true;
};

struct ScanSite {
    ScanHit hit;
    double pValue = 1.0;
    double qValue = 1.0;
};

// One motif's calls and the enrichment of its sites in the input over the control.
struct MotifScanCalls {
    std::vector<ScanSite> sites; // by sequence, then position
    int sequencesWithSite = 0;
    int controlSequencesWithSite = 0;
    // One-sided Fisher exact test: how likely as many input sequences with a site, or more,
    // were the input and the control sequences alike.
    double enrichmentPValue = 1.0;
};

// The probabilities a motif is scored with, and the log-odds rows of those against the
// frequencies.
std::vector<std::array<double, 4>>
ScanProbabilities(const std::vector<std::array<double, 4>>& probabilities,
                  const std::array<double, 4>& frequencies);

// Of overlapping hits (hits by sequence, then leftmost position), the best, as described
// above; the hits kept stay in order.
void KeepBestOfOverlaps(std::vector<ScanHit>& hits, int width);

// q-values of sites scoring `scores`, given the scores of the control's sites and the ratio
// of input windows to control windows; in the order of `scores`. Sites of equal scores
// share their q-value.
std::vector<double> QValues(const std::vector<double>& scores, std::vector<double> control,
                            double windowRatio);

// P(X >= withSite) for X the input sequences with a site when withSite + controlWithSite
// sequences with a site are drawn from the input's `sequences` and the control's
// `controlSequences` together (hypergeometric upper tail).
double FisherUpperTail(int withSite, int sequences, int controlWithSite, int controlSequences);

// Scans one motif (rows of probabilities of A, C, G, T) in the input and its control and
// calls its sites by the rule.
MotifScanCalls ScanMotif(const std::vector<std::array<double, 4>>& probabilities,
                         const ScanInput& input, const ScanRule& rule);

// Calls the sites of one motif at a score: every window scoring at least minScore, the best of
// overlapping ones kept, each with its p-value and its q-value against the control (measured
// over the thresholds at or above minScore). The threshold a motif's enrichment chose
// (KnownMotifEnrichment) is the score this is called with by default; minus infinity calls
// nothing. The enrichment p-value is that of the sequences with a site at minScore (a caller
// that chose minScore on these sequences replaces it with its held-out test).
MotifScanCalls ScanMotifAtScore(const std::vector<std::array<double, 4>>& probabilities,
                                const ScanInput& input, double minScore);
