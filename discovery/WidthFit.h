#pragma once

#include <array>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "ScoringMatrix.h"
#include "SequenceObject.h"
#include "SiteLocation.h"

// Fitting a motif's width when the user did not give one. Candidates are searched at one
// width inside the range; the best is then grown and trimmed: flat columns are added on both
// sides and the motif refined on the sequences, so that letters held at a fixed distance from
// the sites (the rest of a long motif, the other half of a palindrome) fill them, and edge
// columns that stay near the background's letters are cut off. Interior columns are never
// cut: the spacer of a palindrome belongs to it. Information per column is comparable across
// widths, so the same rule gives a short core and a long motif their own width.
// The widest range --width accepts: refinement costs time in proportion to the width.
constexpr int kMaxWidthSearched = 40;

struct WidthRange {
    int min = 6;
    int max = 20;
};

struct FittedWidth {
    ProbabilityRows probabilities; // within the range
    std::vector<int> widthsTried;  // in order, the search width first
    std::string reason;            // why this width, for the log
};

// Growth refines on an even sample of the sequences of about this many letters: it decides
// only where the motif ends, which a few hundred sites show as well as thousands.
constexpr long long kWidthFitSampleLetters = 300000;

// An edge column carrying less than this much information (bits, against the background's
// letter frequencies) is not part of the motif.
constexpr double kMinEdgeColumnBits = 0.4;

// Bits of one column against the background frequencies.
double ColumnInformation(const std::array<double, 4>& column,
                         const std::array<double, 4>& background);

// The bits a column of `sites` letters drawn from the background itself carries on average,
// estimated as refinement estimates a column (letter counts plus the background frequencies
// as pseudo-counts of total weight 1): the information of an estimate from n letters is
// biased upwards by about 3 / (2 n ln 2) bits, which a handful of sites makes large. The columns
// padded beyond a motif's edges hold letters that only chance aligns, so a motif of seven
// sites shows a quarter of a bit in each of them and, with the edge rule alone, grows into
// its flanks; a column is part of the motif only by what it carries beyond this. 0 without
// sites to count (a matrix given as probabilities alone).
double ChanceColumnInformation(double sites);

// The columns from the first to the last carrying at least kMinEdgeColumnBits beyond what
// `sites` random sites give by chance, keeping at least `keep` (around the most informative
// stretch) when fewer do.
ProbabilityRows TrimEdges(const ProbabilityRows& rows, const std::array<double, 4>& background,
                          int keep, double sites = 0.0);

// The contiguous `width` columns of most information.
ProbabilityRows MostInformative(const ProbabilityRows& rows,
                                const std::array<double, 4>& background, int width);

// sequences: those the motif was learnt from; closed: sites of earlier motifs in them (indices
// into sequences), which the refinement keeps clear of; startSites: the (posterior-weighted)
// number of sites behind start, 0 when not known. The refinements score the sequences on
// `threads` threads, with the same results on any number.
FittedWidth FitWidth(const std::vector<const SequenceObject*>& sequences,
                     const BackgroundModel& background, bool bothStrands,
                     const std::vector<SiteSpan>& closed, int overlap, const ProbabilityRows& start,
                     WidthRange range, double startSites = 0.0, int threads = 1);

// The posterior-weighted number of sites behind refined counts: the weight of a column.
double SitesCounted(const ProbabilityRows& counts);
