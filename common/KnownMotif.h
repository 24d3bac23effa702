#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// A motif read from a motif file: a database of known factors to name what a search found,
// or the motifs to look for in new sequences. Plain data; readers fill it, the comparison
// and the scanner take it.
struct KnownMotif {
    std::string id;   // the file's identifier of the motif, e.g. MA0139.1
    std::string name; // the factor's name when the file gives one (CTCF), else the id
    // W rows of probabilities of A, C, G, T, each row summing to 1.
    std::vector<std::array<double, 4>> probabilities;
    // How many sites the matrix was built from, when the file says (counts, nsites=).
    std::optional<double> sites;
    // The detection threshold the file gives for a window's score, when it gives one.
    std::optional<double> threshold;
    std::string file; // where it was read, for messages
    int line = 0;     // the line its record starts on

    int Width() const { return static_cast<int>(probabilities.size()); }
};
