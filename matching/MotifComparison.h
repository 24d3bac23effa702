#pragma once

#include <array>
#include <vector>

#include "KnownMotif.h"

// Naming a found motif: it is compared with every motif of a database of known ones, and each
// comparison gets a p-value that means what it says: over unrelated pairs, p-values fall
// evenly between 0 and 1, so that p < 0.01 happens in about one unrelated pair in a hundred.
//
// Alignments. The query is laid against each database motif (the target), as it is and
// reverse-complemented, at every offset where at least min(minOverlap, query width, target
// width) columns face each other. Columns hanging over either end are not scored.
//
// Column score. Each column is seen as its departure from the background letter
// frequencies b, u = q - b and v = t - b, and their score is
//     s(q, t) = u.v / max(|u|^2, |v|^2),
// the cosine of the two departures times the ratio of the shorter to the longer: 1 only for
// identical columns, 0 when either column is the background, -1 for equally strong opposite
// preferences. A strong column is thus told apart from a weak one leaning the same way. Two
// near-background columns (the flanks of two unrelated motifs) are not rewarded for being
// alike, and against query columns leaning every way alike a column's mean score is zero
// however strong it is, so informative targets do not lift or sink all their alignments at
// once; both would make unrelated matches look significant. Smoothing the columns by mixing a
// fixed share of the background into them would shrink every departure by the same factor
// and leave every score as it is, so none is applied. An alignment's score is the sum over
// its facing columns.
//
// The null model. An unrelated target is taken as columns drawn independently from the pool
// of all the database's columns, in both orientations. A query column's score against such a
// column has a known distribution: the histogram of its scores against the pool. Scores are
// rounded to a grid of scoreStep, so the distribution of a sum over a run of query columns
// is the exact convolution of their histograms, computed once per query for every run an
// alignment can cover. An alignment's p-value is the probability that this sum reaches the
// observed one (rounded the same way, so rounding costs resolution, not validity).
//
// The pair's p-value. The best alignment of a pair is the one of smallest p-value, p_min. Had
// the n alignments tried been independent, 1 - (1 - p_min)^n would be uniform (Sidak). They
// are not quite: alignments at different offsets reuse the target's columns, so the
// effective number of independent alignments is smaller. It is measured, for each query and
// target width, on `nullTargets` random targets of pool columns: under the Sidak form,
// -ln(1 - p_min) times the effective number is exponential with mean 1, which gives that
// number by maximum likelihood (kept between 1 and n). The random targets come from a fixed
// seed, so a comparison is reproducible.
//
// Limits of the null: it does not know that a database holds families of motifs with like
// columns (AT-rich homeodomain sites, GC-rich zinc fingers). A query sharing a family's
// column composition, even in another order, scores better against its members than against
// random columns, and gets p-values a little smaller than its order alone would earn.
//
// E-value: p times the number of database motifs, the number of unrelated motifs expected to
// match the query as well. q-value: Benjamini-Hochberg over the query's p-values.

struct MotifComparisonSettings {
    int minOverlap = 5;      // columns facing each other, at least (or the narrower width)
    double scoreStep = 0.02; // grid of the column scores, which lie in [-1, 1]
    int nullTargets = 300;   // random targets per width measuring the effective alignments
};

struct MotifMatch {
    int target = 0;         // index of the database motif
    char orientation = '+'; // '-': the target reverse-complemented
    // The query column facing column 0 of the target (in its orientation); negative when the
    // target starts before the query.
    int offset = 0;
    int overlap = 0;     // columns facing each other
    double score = 0.0;  // sum of the column scores of the best alignment
    double pValue = 1.0; // of the pair, allowing for the alignments tried
    double eValue = 1.0; // pValue x number of database motifs
    double qValue = 1.0; // Benjamini-Hochberg over this query's p-values
};

// A database prepared once for any number of queries: its columns smoothed, in both
// orientations, pooled.
struct ComparisonDatabase {
    MotifComparisonSettings settings;
    std::array<double, 4> background{};
    std::vector<int> widths;       // per motif
    std::vector<int> forwardStart; // per motif: the pool index of its column 0
    std::vector<int> reverseStart; // per motif: that of column 0 of its reverse complement
    std::vector<std::array<double, 4>> departures; // per pool column: smoothed - background
    std::vector<double> squaredLengths;            // per pool column: |departure|^2
    std::vector<int> complementOf;                 // per pool column: its complement's index

    int Motifs() const { return static_cast<int>(widths.size()); }
};

// The background is normalised, and a letter below 0.001 (or not a number) raised to it: no
// letter is impossible in DNA. Rows are normalised to sum to 1, so counts may be given too;
// a row with no positive entry counts as the background.
ComparisonDatabase PrepareComparison(const std::vector<KnownMotif>& database,
                                     const std::array<double, 4>& background,
                                     const MotifComparisonSettings& settings = {});

// One match per database motif, sorted by E-value (ties: database order). Empty when the
// query or the database is. A target without columns gets p = 1 and no alignment.
std::vector<MotifMatch> CompareMotif(const std::vector<std::array<double, 4>>& query,
                                     const ComparisonDatabase& database);

std::vector<MotifMatch> CompareMotif(const std::vector<std::array<double, 4>>& query,
                                     const std::vector<KnownMotif>& database,
                                     const std::array<double, 4>& background,
                                     const MotifComparisonSettings& settings = {});
