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
    // the input has beyond it: groups follow their best member by this excess, so that a
    // pattern the background model merely fits badly (which shuffles keep) cannot lead one.
    double controlLogLikelihoodRatio = 0.0;
    double excess = 0.0;
    // How well the refined motif tells the part's sequences from its control's, as the test
    // of a reported motif does: ln p of the one-sided Fisher test of the sequences whose best
    // window reaches the threshold that separates the two best (0 when none does). Measured
    // for each group's best member once the search has its candidates (not sent between
    // processes); the reported candidate is the one that separates best.
    double separation = 0.0;
    bool found = false; // the sampler reported a motif, or the word seeded one
    int group = -1;     // which motif (in order of first appearance) it refined to
};
