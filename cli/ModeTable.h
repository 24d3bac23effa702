#pragma once

#include <span>
#include <string>
#include <vector>

#include "Mode.h"
#include "PlovaneOptions.h"

// The table of modes, the one place that knows them all: the option reader asks it which
// mode a command line wants and whether its options fit that mode. The rows themselves know
// only the row type (Mode.h), so a mode's file never depends on the others'.

// The modes, from the plainest: the command line runs the last whose option (or one of whose
// askedForBy) it gives, the specified search when none.
std::span<const Mode* const> Modes();

// The mode the options given (in command-line order, as the option table names them) ask for.
const Mode& ModeAskedFor(const std::vector<std::string>& given);

// Refuses the first option given that the mode does not read, with one line made from the
// rows: two modes asked for at once, the mode's own doesNotApply, or the askFor of the first
// mode that reads the option; then the mode's own check. False when refused.
bool CheckOptionsOfMode(const Mode& mode, const PlovaneOptions& options);
