#pragma once

#include <optional>

#include "PlovaneOptions.h"

// The sampler's command line read into its options, left to right as the search has always
// read it: every value is checked as it comes, and the first faulty one (or -v, --help,
// --version) ends the program. Returns the exit status when the program must stop.
std::optional<int> ReadPlovaneOptions(int argc, char** argv, PlovaneOptions& options);

// The usage text and the version banner on standard output.
void PlovaneUsage();
void PlovaneVersion();
