#pragma once

#include <string>
#include <vector>

#include "ScoringMatrix.h"
#include "SequenceSet.h"
#include "SiteLocation.h"

// Deciding which windows are sites of a motif, and what the calls are worth.
//
// Posterior rule (the default): every sequence is a succession of background letters and
// motif sites on either strand, any number of them, never overlapping; a site starts at each
// position with a small probability (the site rate, fitted by expectation maximisation).
// Forward and backward sums over all such segmentations give the posterior probability that
// a site starts at each position; a position whose posterior (both strands together) reaches
// the threshold is called, on its more probable strand.
//
// q-value rule: the best non-overlapping windows of every sequence and strand, scored by
// log-odds, against the same windows of shuffled copies of the sequences; a window's
// q-value is the smallest estimated false-discovery rate of any score threshold that keeps
// it; windows at or below the chosen level are called.
//
// Both report a false-discovery rate estimated from the shuffled copies: the calls the same
// rule makes there, per copy, over the calls in the input.

struct CalledSite {
    SiteLocation location;
    double score = 0.0;     // log-odds of the window
    double posterior = 0.0; // posterior rule only
};

struct CallSummary {
    std::vector<CalledSite> sites; // by sequence, then position
    double threshold = 0.0;        // the posterior threshold, or the q-value level
    double fdr = 0.0;              // estimated from the shuffled copies
    int controlCalls = 0;          // calls made in all shuffled copies together
    double controlCopies = 0;      // how many times the input the control is
    double pValue = 1.0;           // of as many calls as in the input, given the shuffled copies
    // The rule and its threshold as the result file prints them after "threshold: "
    // ("posterior>=0.70", "q<=0.05"); set by the rule that made the calls.
    std::string label;
};

// The site rate of the posterior rule: sites per position, in each of a number of equal
// parts of a sequence (by where a window's centre falls relative to the sequence length).
// Peaks of a binding assay hold their sites near the centre; a rate learned per part lets
// the calls use that, and stays flat where sites lie anywhere.
struct SiteRates {
    std::vector<double> parts{0.0};

    int PartOf(int leftmost, int length, int width) const;
    double At(int leftmost, int length, int width) const;
    // Sites per position over the whole of a typical sequence.
    double Mean() const;
};

// How many sites' weight draws a part's site rate towards the overall rate by default.
inline constexpr double kRateShrinkSites = 3.0;

// Fits the site rates from a flat start by expectation maximisation (on every sequence, or
// an even sample of about 200,000 letters of a larger set); every part's rate is drawn
// towards the overall rate by as much weight as `shrinkSites` sites would carry, so that a
// part holding a handful of chance sites gets no rate of its own.
SiteRates FitSiteRates(const SequenceSet& set, const ScoringMatrix& matrix, double startRate,
                       int parts, int rounds, double shrinkSites = kRateShrinkSites,
                       int threads = 1);

// Posterior probability, under the segmentation model, that a site starts at each window
// of sequence i: plus[q] for the input-strand window whose leftmost letter is q, minus[q]
// for the reverse-strand window with the same leftmost letter. Returns the sequence's
// log-likelihood ratio against the background alone.
double SitePosteriors(const SequenceSet& set, const ScoringMatrix& matrix, int i,
                      const SiteRates& rates, std::vector<double>& plus,
                      std::vector<double>& minus);

// Calls by posterior in a set (no control figures). With threads, runs of sequences are
// called side by side; the calls, in sequence order, are the same on any number.
std::vector<CalledSite> CallByPosterior(const SequenceSet& set, const ScoringMatrix& matrix,
                                        const SiteRates& rates, double threshold, int threads = 1);

CallSummary CallByPosteriorWithControl(const SequenceSet& set, const SequenceSet& control,
                                       double copies, const ScoringMatrix& matrix,
                                       const SiteRates& rates, double threshold, int threads = 1);

CallSummary CallByQValue(const SequenceSet& set, const SequenceSet& control, double copies,
                         const ScoringMatrix& matrix, double level);

// P(X >= observed) for X Poisson with the given mean.
double PoissonUpperTail(int observed, double mean);
