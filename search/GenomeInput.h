#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MemoryEstimate.h"
#include "SearchRequest.h"
#include "SequenceObject.h"
#include "WindowPlanner.h"

// Sequences cut from a genome FASTA (--genome) around the peaks of a peaks file (--peaks):
// BED or narrowPeak lines become windows (--size letters on the summit or the middle, or the
// intervals as given), read through the genome's index and named chrom:start-end, so that
// every site the search reports can be placed back on the genome. Without a control file,
// discovery and scans take their control from the same genome: windows matched in GC to the
// peaks, or the regions of --control-peaks.

// Letters of a window when --size is not given: what a summit-centred window of a
// transcription factor's peak needs (the motif and some flanks) without the flanks'
// composition outweighing it.
inline constexpr long long kDefaultWindowLetters = 200;

// Windows and the sequences cut from them, in peak order.
struct GenomeSequences {
    std::vector<GenomeWindow> windows;
    std::vector<std::unique_ptr<SequenceObject>> sequences;
};

// The control of a search on genome windows, and the name it goes by in messages and the
// report.
struct GenomeControl {
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    std::string name;
};

// Whether the sequences come from a genome (--peaks with --genome) rather than a file (-f).
bool InputFromGenome(const SearchRequest& request);

// The genome options checked together: -f and --peaks are two inputs; --peaks and --genome
// need each other; --size and --control-peaks need --peaks; --control and --control-peaks
// are two controls. False, with a message naming the options, when refused.
bool CheckGenomeOptions(const SearchRequest& request);

// The windows of the peaks file at `peaksPath` (`role` names it in messages: "peaks",
// "control peaks") cut from the genome, with every problem of the reading and the plan as a
// warning and one note of what was cut. `fits` is asked with the letters and longest window
// before anything is read (false: refused, having said why). Absent, with a message, when
// the genome or the peaks are refused or no window remains. `echo`: the specified search's
// announcement of every record, as its file reading makes it.
std::optional<GenomeSequences>
CutGenomeWindows(const SearchRequest& request, const std::string& peaksPath,
                 const std::function<bool(long long letters, long long longest)>& fits,
                 bool echo = false);

// The control of discovery or a scan on genome windows: the regions of --control-peaks, or
// control windows drawn from the genome away from the peak windows, matched in GC, seeded.
// What was drawn is said on the log. Absent, with a message, when none can be had.
std::optional<GenomeControl> GenomeControlSet(const SearchRequest& request,
                                              const std::vector<GenomeWindow>& peaks,
                                              std::uint64_t seed);

// The shape of the input (or of the --control-peaks regions) planned without reading a
// letter, for --estimate; absent, with a message, when refused.
std::optional<SequenceShape> GenomeWindowsShape(const SearchRequest& request,
                                                const std::string& peaksPath);

// Controls drawn per peak window when the genome gives the control.
int DrawnControlsPerPeak();
