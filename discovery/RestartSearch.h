#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "SiteLocation.h"
#include "strand_modes.h"

// One restart of discovery: the sampler's own search for one motif (initialisation, core
// Gibbs sampling with shifting, convergence), from a seed of its own, on all sequences or,
// for a large input, on a random subset of them. It runs on whichever thread calls it and
// touches nothing shared: the sampler's generator and log stream are per thread.
struct RestartSettings {
    int width = 8;
    strand_modes strand = both_strands;
    double prior = 0.5;
    std::optional<int> maxSites;
    int overlap = 0;
    // Search a random subset of about this many letters when the input is larger; 0: all.
    long long subsetLetters = 0;
    bool keepLog = false; // keep the sampler's progress lines (--verbose)
};

struct RestartOutcome {
    int number = 0; // 1-based
    std::int64_t seed = 0;
    int sequencesSearched = 0;
    std::vector<SiteLocation> sites; // the final alignment, global sequence indices
    std::string log;
};

// The seed of restart `number` of a search seeded with `seed`: depends on nothing else, so
// however restarts are spread over threads or machines, each draws the same numbers.
std::int64_t RestartSeed(std::int64_t seed, int number);

// closedSites: sites of motifs reported before, with their motifs' widths; the starts around
// them are closed on both strands, as the sampler closes them between the motifs of a run.
// giveUp, when given, is asked after every sampling iteration: once it answers true the
// restart ends at once, without sites (for a restart whose result will be dropped).
RestartOutcome RunRestart(const std::vector<const SequenceObject*>& sequences,
                          const BackgroundModel& background,
                          const std::vector<SiteSpan>& closedSites, const RestartSettings& settings,
                          int number, std::int64_t seed, const std::function<bool()>& giveUp = {});
