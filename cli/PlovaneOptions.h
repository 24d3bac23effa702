#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "strand_modes.h"

// Everything the sampler's command line sets, with the values used when an option is
// absent.
struct PlovaneOptions {
    std::optional<std::string> fastaFile;
    std::optional<std::string> bgFile;
    std::optional<std::string> outputFile;
    std::optional<std::string> matrixFile;
    double prior = 0.5;
    strand_modes strand = both_strands;
    int motifLength = 8;
    int overlap = 0;
    int motifs = 1;
    // Runs of the specified search, or restarts per motif in discovery mode (-r); absent
    // means 1, or 8 in discovery mode.
    std::optional<int> runs;
    // Maximal number of sites per sequence and strand; absent = unbounded.
    std::optional<int> maxSites;
    // Seed for the random generator; absent = the clock reading taken at start-up.
    std::optional<std::int64_t> seed;

    // Discovery mode (--discover) and its settings.
    bool discover = false;
    std::optional<int> threads;      // absent: every core
    bool verbose = false;            // the sampler's full progress for every restart
    std::optional<double> fdrLevel;  // --fdr q: calls by q-value instead of posterior
    std::optional<double> posterior; // --posterior t: the posterior threshold
    bool earlyStop = true;           // --no-early-stop turns it off
    std::optional<double> maxEValue; // --evalue: report motifs up to this E-value

    // Exports in other formats, and the report.
    std::optional<std::string> memeFile;
    std::optional<std::string> jasparFile;
    std::optional<std::string> transfacFile;
    std::optional<std::string> homerFile;
    std::optional<std::string> gff3File;
    std::optional<std::string> bedFile;
    std::optional<std::string> htmlFile;
    std::optional<std::string> logoFolder;
    bool quiet = false; // -q: no progress on standard error

    // One search split over processes: restarts first..last written to a shard file; or
    // shard files merged into the result.
    std::optional<std::pair<int, int>> restartRange;
    std::optional<std::string> shardOut;
    std::vector<std::string> mergeFiles;
};
