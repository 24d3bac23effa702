#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SequenceSet.h"
#include "TripletTable.h"

using ProbabilityRows = std::vector<std::array<double, 4>>;

// A motif matrix prepared for scoring windows: the natural logarithm of every cell, and
// ln 0.001 for a letter other than A, C, G, T, which is how the sampler scores an unknown
// letter. A window's log-odds score is its motif log-likelihood minus its background
// log-likelihood, the logarithm of the weight the sampler gives a site there.
class ScoringMatrix {
  public:
    explicit ScoringMatrix(const ProbabilityRows& probabilities);

    int Width() const { return _width; }
    const ProbabilityRows& Probabilities() const { return _probabilities; }

    // Log-odds score of every window of one strand of sequence i into out[0..Windows(i)-1].
    void ScoreStrand(const SequenceSet& set, int i, bool forward, double* out) const;
    // Log-odds score of one window.
    double ScoreWindow(const SequenceSet& set, int i, bool forward, int start) const;

  private:
    int _width;
    ProbabilityRows _probabilities;
    // The natural logarithm of every cell, rows of A, C, G, T and unknown, summed three
    // columns at a time.
    TripletTable<double> _table;
};

// Rows of letter counts (plus pseudo-counts) made into probabilities.
ProbabilityRows RowsFromCounts(const ProbabilityRows& counts,
                               const std::array<double, 4>& pseudoCounts);
// Letter counts of the W-long sites at the given locations (unknown letters not counted).
ProbabilityRows CountSites(const SequenceSet& set, const std::vector<SiteLocation>& sites);
// Sum over the columns of the relative entropy of each column against the background
// frequencies, in bits: the total information content of a motif.
double TotalInformation(const ProbabilityRows& probabilities,
                        const std::array<double, 4>& background);
// The motif of the opposite strand: columns reversed, letters complemented.
ProbabilityRows ReverseComplement(const ProbabilityRows& probabilities);
