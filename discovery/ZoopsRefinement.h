#pragma once

#include "ScoringMatrix.h"
#include "SequenceSet.h"

// Refinement of a motif on every sequence and searched strand by expectation maximisation of
// a two-part mixture: a sequence holds no site (probability 1 - g), or one site in one of its
// open windows, each equally likely a priori (probability g). The posterior weight of every
// window gives the next matrix (weighted letter counts plus the background frequencies as
// pseudo-counts of total weight 1) and the posterior of holding a site the next g.
struct RefinedMotif {
    ProbabilityRows probabilities;
    ProbabilityRows counts; // posterior-weighted letter counts of the last round
    double fraction = 0.5;  // g
    // ln of the data's likelihood under the mixture over its likelihood under the
    // background alone; the figure restarts are ranked by.
    double logLikelihoodRatio = 0.0;
    int rounds = 0;
};

struct ZoopsSettings {
    int maxRounds = 10;
    double tolerance = 1e-4; // stop when no matrix cell moves by more
    double startFraction = 0.5;
    double minFraction = 0.02;
    double maxFraction = 0.98;
    // The sequences are scored on this many threads; the result never depends on how many.
    int threads = 1;
};

RefinedMotif RefineZoops(const SequenceSet& set, const ProbabilityRows& start,
                         const ZoopsSettings& settings = {});

// The log-likelihood ratio of the mixture with this matrix and fraction; when counts is
// given, the posterior-weighted letter counts are added to it and, when sequencesWithSite
// is given, the expected number of sequences holding a site is stored there. The sequences
// are scored on `threads` threads and added up in order: the same bits on any number.
double ZoopsLogLikelihoodRatio(const SequenceSet& set, const ScoringMatrix& matrix, double fraction,
                               ProbabilityRows* counts = nullptr,
                               double* sequencesWithSite = nullptr, int threads = 1);
