#pragma once

#include <optional>

#include "PlovaneRun.h"

// The fixed schedule of one motif search on a run: 20 initialisation rounds, 70 core
// iterations with the alignment shifted by up to 3 letters before every 15th, and 10
// convergence iterations; every site count bounded by maxSites when it is given. The
// phases are announced on the log stream as they start.
enum class MotifSearchEnd {
    Stopped,     // the core phase left at most one site in at most one sequence
    TooFewSites, // the convergence phase did
    Reportable,  // more than one site in more than one sequence
};

MotifSearchEnd SearchOneMotif(PlovaneRun& run, std::optional<int> maxSites);
