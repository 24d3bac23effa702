#pragma once

#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "strand_modes.h"

class PWM;

namespace VELDARINE {

// --- Oligo indexing and background scoring --------------------------------------------

// Oligo index (first nucleotide most significant base-4 digit) of positions
// start..start+k-1 of a strand; -1 on an unknown nucleotide or past the end.
int Site2Index(const SequenceObject& sequence, strand_modes strand, int start, int k);
// Writes the k letters of an oligo index into the first k characters of text.
void Index2Site(std::string& text, int index, int k);
// Natural-log background likelihood of a whole strand.
double SequenceLogBackgroundScore(const SequenceObject& sequence, strand_modes strand,
                                  const BackgroundModel& model);
// Natural-log background likelihood of a stretch; 0 with a warning when out of range.
double SequenceLogBackgroundScore(const SequenceObject& sequence, int start, int n,
                                  strand_modes strand, const BackgroundModel& model);
// Background log-likelihood of the window of length W at every start of a strand.
// scores must hold at least L entries.
void SegmentLogBackgroundScore(std::vector<double>& scores, const SequenceObject& sequence,
                               strand_modes strand, const BackgroundModel& model, int W);

// --- Numeric helpers ------------------------------------------------------------------

double SumArray(const double* a, int start, int count);
double SumArray(std::vector<double>::const_iterator it, int start, int count);
double SumArray(const std::vector<double>& v, int start, int count);
double LogGamma(double x);
double LogNormDirichlet(const std::vector<double>& alpha);
double LogDirichlet(const std::vector<double>& alpha, const std::vector<double>& x);
int MaxIndex(const std::vector<double>& v);

// --- Motif window scores and the copy-number model ------------------------------------

// Motif log-likelihood of the window at every start 0..L-W of a strand.
void SegmentLogMatrixScore(std::vector<double>& scores, const SequenceObject& sequence,
                           strand_modes strand, const PWM& matrix);

// Reusable work space of ComputeNInstancesProbability, so that repeated calls allocate
// nothing once it has grown to the longest sequence.
struct CopyNumberScratch {
    std::vector<double> suffix;
    std::vector<double> weight;
};

// ln of the number of placements of n >= 1 non-overlapping sites of width W on a strand of
// length L, C(K - 1 + n, n) with K = L - nW + 1, accumulated term by term.
double LogPlacementCount(int L, int W, int n);

// ln R(n): the log of the mean, over every placement of n non-overlapping sites, of the
// product of their weights; -infinity when none fits or all weigh 0.
double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W);
double ComputeNInstancesProbability(const std::vector<double>& Wx, int n, int L, int W,
                                    CopyNumberScratch& scratch);
void ComputePriorDistribution(std::vector<double>& prior, int M, double p);
void ResetScoreVector(std::vector<double>& v);
void ResetScoreVector(std::vector<double>& v, int value);
void NormalizeScoreVector(std::vector<double>& v);

} // namespace VELDARINE
