#pragma once

#include <array>

#include "InstanceMap.h"
#include "PWM.h"

// A sampler that locked onto part of a motif holds its sites a few letters off. Moving every
// site by the same distance along its own strand, and keeping the distance whose sites make
// the best-conserved motif, puts the alignment in phase with the motif.

// The distance d in -range..range (0 excluded) whose moved sites (those still inside their
// sequence) give the motif of largest information content, with the pseudo-counts and the
// background frequencies snf; 0 when none beats `unshifted`, the information of the sites
// as they are. The first of equal distances wins. Each distance's figures go to the log.
// counts (W rows) is the work space and ends with the letters of the last distance tried.
int BestAlignmentShift(const InstanceMap& alignment, int W, double unshifted, int range,
                       const std::array<double, 4>& pseudoCounts, const double* snf,
                       CountRows& counts);

// shifted (emptied first) becomes the alignment with every site moved by `shift`; a site
// moved off its sequence is dropped with a warning. Entries without a sequence are skipped.
void ShiftAlignment(const InstanceMap& alignment, int shift, int W, InstanceMap& shifted);
