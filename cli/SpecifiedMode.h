#pragma once

#include "Mode.h"

// The specified search, the sampler's classic mode: -r runs of the Gibbs sampler over the
// sequences against the background model given (-b), each searching -n motifs of width -w.
// It runs when the command line asks for no other mode, and reads the classic options, the
// outputs and the progress options.
const Mode& SpecifiedMode();
