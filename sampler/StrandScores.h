#pragma once

// Log-likelihoods along one strand of a sequence: of the whole strand or a stretch under the
// background model, and of the window at every start under the background model or a motif
// matrix. The sampler's score tables are built from the window scores.

#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "strand_modes.h"

class PWM;

namespace VELDARINE {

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

// Motif log-likelihood of the window at every start 0..L-W of a strand.
void SegmentLogMatrixScore(std::vector<double>& scores, const SequenceObject& sequence,
                           strand_modes strand, const PWM& matrix);

} // namespace VELDARINE
