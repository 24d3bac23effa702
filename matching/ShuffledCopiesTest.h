#pragma once

#include <span>

#include "SequenceEnrichment.h"

// The enrichment test of known motifs against shuffled copies of the input.
//
// Shuffled copies keep each sequence's short words and where its composition changes, but
// real DNA holds longer words that no shuffle keeps, and a motif made of them is more common
// in the sequences than in their copies whether or not a factor binds there: the GC boxes
// (GGGGCGGGG) and CpG-rich words of CpG islands, runs of G. On 600 human promoters with
// nothing planted, the Fisher test against the copies gave 30% of the 879 JASPAR vertebrate
// profiles p < 0.05 and 50 of them E < 0.05, and the GC-box family ranked above factors
// planted in the same promoters. No shuffle mends it: one that keeps those words (5-letter
// words, or windows of 12 letters) keeps planted sites as well; and the excess lies in the
// words, not in their letters (the same columns in another order are not more common in the
// promoters than in the copies).
//
// So the test grants every motif an unknown excess of real DNA over its copies: the odds of a
// sequence with a site in the input over those in the copies are compared on the log scale,
// with the spread of that excess added to the counting error. The spread is measured on the
// input, across the motifs scanned together: how much more their odds ratios scatter than
// counting explains, read robustly (from the median absolute deviation, so that the motifs
// truly enriched do not set it), and doubled, since the words real DNA holds most beyond its
// copies depart further than the typical motif. Sequences that are no real DNA (drawn from a
// Markov model, as in simulations) show no scatter and keep the full strength of the test.
// The copies are also credited with kCopySitesPerLetter more sites, so that a word the copies
// almost never hold (a CpG-rich word) cannot be certain from a handful of input sequences.
// Both choices were made on unplanted and planted human promoters.
//
// The p-value is never below that of the one-sided Fisher exact test of the same counts:
// where the counts are few, the exact test is the stricter.
//
// Against a control set, which is real DNA of its own, the plain Fisher test stays.

// Sites the copies are credited with, per letter: one in 30,000 letters, 0.8% of sequences of
// 250 letters.
constexpr double kCopySitesPerLetter = 1.0 / 30000.0;
// The excess's spread is measured from this many motifs with any held-out site on; fewer
// leave it at 0. Among a few dozen motifs the planted ones and those resembling them are too
// large a share for the median to ignore: on simulated sets (500 x 500 letters, 3 or 4
// profiles planted among 23) a spread measured from them halved the sites found.
constexpr int kFewestMotifsForSpread = 100;
// The spread measured on the bulk of the motifs is multiplied by this.
constexpr double kSpreadOfTheMostExcessive = 2.0;

// The held-out counts of one motif (TestSequenceEnrichment) as the allowance reads them.
struct CopiesCounts {
    long long inputHits = 0;
    long long inputSize = 0;
    long long controlHits = 0;
    long long controlSize = 0;
};
CopiesCounts HeldOutCounts(const EnrichmentTest& test);

// The spread (standard deviation of the natural log of the odds ratio) of real DNA's excess
// over its copies, measured across these motifs' counts against copies of controlLetters
// letters; 0 when nothing scatters beyond counting or too few motifs have sites.
double ShuffleExcessSpread(std::span<const CopiesCounts> motifs, long long controlLetters);

// ln p of more input sequences with a site than shuffled copies, at this spread.
double LogShuffledCopiesPValue(const CopiesCounts& counts, long long controlLetters, double spread);

// ln P(Z >= z) for a standard normal Z, without underflow far in the tail.
double LogNormalUpperTail(double z);
