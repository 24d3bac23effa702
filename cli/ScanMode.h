#pragma once

#include "Mode.h"

// Scanning known motifs (--scan): the sites of the motifs of a motif file are called in the
// sequences with p- and q-values, against a control. It reads one motif file, the sequences,
// the background and control, how sites are called (--fdr or --pvalue) and the outputs of
// sites; every option of the sampler's searches is refused rather than ignored.
const Mode& ScanMode();
