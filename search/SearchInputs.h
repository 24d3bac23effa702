#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "FastaIO.h"
#include "MemoryEstimate.h"
#include "SearchRequest.h"
#include "SequenceObject.h"
#include "WindowPlanner.h"

// The input of a search, read and checked the same way in every mode: the sequences first,
// then the control set (discovery and scans), then the background model (a file, or
// estimated from the control set or the input) and the words that say where it came from.
// The specified search keeps its classic messages; discovery and scans speak in the one
// voice (Diagnostic.h). Every check prints its own message, once, when it refuses.

enum class SearchMode { Specified, Discovery };

// The sequences of a search, in file order, and the settings brought within what they can
// use (EffectiveSettings).
struct SearchSequences {
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    SearchRequest settings;
    // The genome windows the sequences were cut from (--peaks), in their order; else empty.
    std::vector<GenomeWindow> windows;
};

// Reads the sequence file and checks that it can be searched: more than one sequence, a
// motif that fits in one, tables that fit in memory. The specified search announces the
// file and every record on the log stream as they are read; discovery mode says how many
// sequences and letters it read. Absent, with a message, when the input is refused.
std::optional<SearchSequences> ReadSearchSequences(const SearchRequest& request, SearchMode mode);

// Reads a file of sequences for discovery or a scan, silently, within the limits: absent when
// it is refused, a message having said why; a file that cannot be opened or breaks off says so
// in one line ("Error: cannot open x.fa: no such file or directory").
std::optional<std::vector<std::unique_ptr<SequenceObject>>> LoadSequences(const std::string& path,
                                                                          ReadingLimits limits);

// The input of a search: the sequence file (-f), read by LoadSequences (echo: the specified
// search's announcement of every record), or the windows cut from the genome around the
// peaks (--genome, --peaks), whose windows go to `windows`. Absent, with a message, when
// refused.
std::optional<std::vector<std::unique_ptr<SequenceObject>>>
LoadInput(const SearchRequest& request, ReadingLimits limits, bool echo,
          std::vector<GenomeWindow>& windows);

// Whether discovery or a scan searches against a control set rather than shuffled copies:
// one is given (--control), or the input is cut from a genome, which gives it (GenomeInput.h).
bool HasControlSet(const SearchRequest& request);

// The control set of discovery or a scan when HasControlSet: the file of --control (read by
// ReadControlSet), or the genome's control for input windows (`windows`; `seed` draws them),
// with the name messages and the report give it. Absent, with a message, when refused.
struct ControlSet {
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    std::string name;
};
std::optional<ControlSet>
ReadSearchControl(const SearchRequest& request, const std::vector<GenomeWindow>& windows,
                  std::uint64_t seed, ReadingLimits limits,
                  const std::function<bool(const SequenceShape&)>& fitsWhole);

// The control set of a discovery or a scan (--control), read as LoadSequences reads: absent,
// with a message, when it is refused, holds no sequence, or would not fit (`fitsWhole`, asked
// with its shape once it is read; it says why itself). "Read N control sequences" on the log.
std::optional<std::vector<std::unique_ptr<SequenceObject>>>
ReadControlSet(const std::string& path, ReadingLimits limits,
               const std::function<bool(const SequenceShape&)>& fitsWhole = {});

// False, with a message, when the control cannot test a motif of this width: it holds no
// window that wide (every sequence is shorter). A control with far fewer windows than the
// input is taken, with a warning that its figures are rough. `name`: the file, for messages.
bool ControlCanTest(const std::vector<const SequenceObject*>& control, const std::string& name,
                    int width, const std::vector<const SequenceObject*>& input);

// The control a search uses with `input`, said on the log where it differs from the control
// set as read: unless the request asks for the control as it is, a control of much longer
// sequences is cut into pieces of the input's length (ControlPieces), and one whose GC content
// plainly differs from the input's is thinned to follow it (GcMatchedControl). `control`
// points into the control set as read, or into `pieces`.
struct FittedControl {
    std::vector<std::unique_ptr<SequenceObject>> pieces;
    std::vector<const SequenceObject*> control;
    // What was done, for the report: "its 150 sequences cut into 750 pieces of about 205
    // letters, the input's length; 200 of them kept, drawn to follow the input's GC content
    // (51.8% on average; the input's 51.6%, the control's 60.2%)"; empty when nothing was.
    std::string description;
};
FittedControl FitControlToInput(const SearchRequest& request,
                                const std::vector<const SequenceObject*>& input,
                                const std::vector<const SequenceObject*>& control);

// A warning where the input's sequences are on average more than 1.5 times longer or shorter
// than the control's: a motif is judged by the sequences holding a site, and a longer sequence
// holds one by chance more often.
void WarnOfControlLengths(const std::vector<const SequenceObject*>& input,
                          const std::vector<const SequenceObject*>& control,
                          const std::string& name);

// Windows of this width in the sequences, on one strand.
long long WindowsOfWidth(const std::vector<const SequenceObject*>& sequences, int width);

// "Too few sequences" on standard error.
void ReportTooFewSequences();

// False, with a message, when a motif of this length fits in no sequence.
bool MotifFits(int motifLength, int longestSequence);

// Memory this process may still take: the kernel's estimate of available memory, bounded
// by the address-space limit (ulimit -v) less what the process already maps and the
// address space set aside for other things (threads' stacks and allocator arenas). -1 when
// neither can be read.
long long AvailableMemoryBytes(long long addressSpaceAside = 0);

// False, with a message giving the estimate and the memory available, when a search that
// needs `needed` bytes for this many letters would not fit; true when it fits or nothing is
// known of the memory (available < 0). Asked before the tables are made, so that a search
// too large for the machine stops at once instead of being killed, or swapping, part way
// through. A search on several threads is told that fewer would need less. readSoFar: the
// letters are those read so far of a file still being read ("at least" that many).
// reservedBytes: address space the threads reserve under an address-space limit, already
// taken out of `available`; the message names it, as the reason so little is left.
bool TablesFitInMemory(long long letters, long long needed, long long available, int threads = 1,
                       bool readSoFar = false, long long reservedBytes = 0);

// The same for a search of this shape (MemoryEstimate), whose estimate goes to the log
// when verbose.
bool SearchFitsInMemory(const SearchShape& shape, long long available, bool verbose,
                        long long reservedBytes = 0);

// The same against the memory this process may still take, with what the search's
// threads reserve under an address-space limit.
bool SearchFitsInMemory(const SearchShape& shape, bool verbose);

// One line on standard error, before a search that will take more than a few minutes,
// saying about how long; when verbose, the estimate of any search goes to the log.
void NoteLongSearch(const SearchShape& shape, bool verbose);

// Values past what the sequences can use brought down to the smallest value with the same
// effect, so huge numbers cost neither memory nor integer overflow: every overlap beyond the
// motif length masks nothing, like one position beyond it; no strand holds more sites than
// it has positions.
SearchRequest EffectiveSettings(const SearchRequest& request, int longestSequence);

// Reads the background model, announcing it as the search does; null, with a message, when
// it cannot be read, declares no model, or gives some nucleotide probability 0.
std::unique_ptr<BackgroundModel> LoadSearchBackground(const std::string& path);

// A background model estimated from sequences in memory, at the order their amount of data
// supports, and a description of it for the log and the report.
struct EstimatedBackground {
    std::unique_ptr<BackgroundModel> model; // null, with a message, when it cannot be made
    std::string description;
};
EstimatedBackground EstimateSearchBackground(const std::vector<const SequenceObject*>& sequences,
                                             const std::string& source);

// The background of a discovery or a scan: the model file (-b) when given, else estimated
// from the control set when there is one, else from the input; null, with a message, when it
// cannot be had. `source` describes an estimated model, for the log and the report.
struct SearchBackground {
    std::unique_ptr<BackgroundModel> model;
    std::optional<std::string> source;
};
SearchBackground PrepareBackground(const SearchRequest& request,
                                   const std::vector<const SequenceObject*>& input,
                                   const std::vector<const SequenceObject*>& control);
