#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SearchRequest.h"

// Everything the sampler's command line sets: the search it asks for, and how the program
// runs it.
struct PlovaneOptions : SearchRequest {
    // Seed for the random generator; absent = the clock reading taken at start-up.
    std::optional<std::int64_t> seed;
    bool quiet = false; // -q: no progress on standard error
    // Options given that only discovery mode reads (as typed, e.g. "--fdr"): refused
    // without --discover rather than ignored.
    std::vector<std::string> discoveryOnly;
    // Every option given, as its table names it ("-w", "--width"), in command-line order:
    // scanning refuses those it does not read.
    std::vector<std::string> given;
};
