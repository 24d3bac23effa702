#pragma once

#include <string>

#include "RestartSearch.h"
#include "ZoopsRefinement.h"

// One candidate motif after refinement: a restart's, or an over-represented word's.
struct RestartCandidate {
    RestartOutcome restart; // number 0 for a word seed
    std::string seedWord;   // the word, for a word seed
    int phaseShift = 0;
    RefinedMotif refined;
    // The refined model's log-likelihood ratio on the shuffled control, per copy, and what
    // the input has beyond it: candidates are ranked by this excess, so that a pattern the
    // background model merely fits badly (which shuffles keep) cannot outrank a motif.
    double controlLogLikelihoodRatio = 0.0;
    double excess = 0.0;
    bool found = false; // the sampler reported a motif, or the word seeded one
    int group = -1;     // which motif (in order of first appearance) it refined to
};
