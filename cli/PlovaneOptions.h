#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SearchRequest.h"

struct Mode;

// Everything the sampler's command line sets: the search it asks for, and how the program
// runs it.
struct PlovaneOptions : SearchRequest {
    // Seed for the random generator; absent = the clock reading taken at start-up.
    std::optional<std::int64_t> seed;
    bool quiet = false; // -q: no progress on standard error
    // Every option given, as its table names it ("-w", "--width"), in command-line order:
    // the mode asked for is decided from them, and refuses those it does not read.
    std::vector<std::string> given;
    // The values of --scan, in command-line order (scanning reads one motif file).
    std::vector<std::string> scanFiles;
    // The mode the command line asks for, decided once every option is read (a row of
    // Modes()).
    const Mode* mode = nullptr;
};
