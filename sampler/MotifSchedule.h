#pragma once

#include <optional>

#include "PlovaneRun.h"

// A sampler that locked onto part of a motif holds its sites a few letters off. The schedule
// tries moving every site by up to this many letters either way and keeps the best-conserved
// phase; discovery mode adjusts the phase of its final sites over the same range.
inline constexpr int kMotifShiftRange = 3;

// The fixed schedule of one motif search on a run: 20 initialisation rounds, 70 core
// iterations with the alignment shifted by up to kMotifShiftRange letters before every 15th,
// and 10 convergence iterations; every site count bounded by maxSites when it is given. The
// phases are announced on the log stream as they start.
enum class MotifSearchEnd {
    Stopped,     // the core phase left at most one site in at most one sequence
    TooFewSites, // the convergence phase did
    Reportable,  // more than one site in more than one sequence
    GivenUp,     // the run's give-up check answered true (PlovaneRun::SetGiveUp)
};

MotifSearchEnd SearchOneMotif(PlovaneRun& run, std::optional<int> maxSites);
