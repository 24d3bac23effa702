#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutputTable.h"
#include "SiteCallRules.h"
#include "strand_modes.h"

// The specified search runs once unless -r asks for more.
constexpr int kSpecifiedRuns = 1;

// What a search is asked to do: its input, settings and outputs. The member initialisers are
// the specified search's defaults (the only place they are written); settings that are
// absent take the default of the engine that runs them (discovery's are DiscoverySettings).
struct SearchRequest {
    std::optional<std::string> fastaFile;
    // --genome G.fa --peaks P [--size N|given]: the sequences cut from a genome around peaks
    // in place of -f (GenomeInput.h); --control-peaks: the control as regions of that genome.
    std::optional<std::string> genomeFile;
    std::optional<std::string> peaksFile;
    std::optional<std::string> windowSize; // checked when read: letters, or "given"
    std::optional<std::string> controlPeaksFile;
    std::optional<std::string> bgFile;
    double prior = 0.5;
    strand_modes strand = both_strands;
    int motifLength = 8;
    bool motifLengthGiven = false; // -w; without it discovery searches a range of widths
    int overlap = 0;
    int motifs = 1;
    bool motifsGiven = false; // -n; discovery reports up to its own number without it
    // Runs of the specified search, or restarts per motif in discovery mode (-r).
    std::optional<int> runs;
    // Maximal number of sites per sequence and strand; absent = unbounded.
    std::optional<int> maxSites;

    // The sampler's discovery engine runs (discovery mode, a shard, a merge): set from the mode
    // the command line asks for. Its settings follow.
    bool discover = false;
    std::optional<int> threads; // absent: every core
    bool verbose = false;       // the sampler's full progress for every restart
    // The site-calling rule and its value (--posterior t, --fdr q); absent: the default.
    std::optional<SiteCallChoice> calls;
    bool earlyStop = true;           // --no-early-stop turns it off
    std::optional<double> maxEValue; // --evalue: report motifs up to this E-value
    // --stop-after: not significant candidates in a row that end the search (absent: default).
    std::optional<int> stopAfter;
    // --width MIN-MAX: the widths discovery searches when -w is not given (absent: its own).
    std::optional<std::pair<int, int>> widthRange;
    // --control: sequences in place of the shuffled copies of the input.
    std::optional<std::string> controlFile;
    // --control-fit as-is: the control set used as given; by default a control of much longer
    // sequences is cut to the input's length and one of other GC content thinned to follow
    // the input's (ControlPieces, GcMatchedControl).
    bool fitControl = true;
    // --no-genome-coordinates: browser exports keep positions relative to each sequence
    // even when its name is a genome interval.
    bool genomeCoordinates = true;
    // --compare: motif databases every reported motif is compared with, in the order given.
    std::vector<std::string> compareFiles;

    // One search split over processes: restarts first..last written to a shard file (the
    // shard row of the outputs); or shard files merged into the result.
    std::optional<std::pair<int, int>> restartRange;
    std::vector<std::string> mergeFiles;

    // --scan: the sites of the motifs of this file are called in the sequences, a mode of its
    // own; --pvalue calls them by p-value alone (else by q-value, the level of --fdr).
    std::optional<std::string> scanFile;
    std::optional<double> scanPValue;

    OutputPaths outputs;

    // --estimate: print the memory and time the search would take, and search nothing.
    bool estimateOnly = false;
};

// Runs of the specified search, or restarts per motif in discovery mode: as given, or the
// mode's default (1 run; discovery's own number of restarts).
int RunsOf(const SearchRequest& request);
// Motifs to search: as given (-n), or the mode's default (1; discovery reports up to 5).
int MotifsOf(const SearchRequest& request);
// Threads discovery runs its restarts on: as given (--threads), or one per core.
int ThreadsOf(const SearchRequest& request);
