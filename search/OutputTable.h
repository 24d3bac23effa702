#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SearchReport.h"

// Every file a search can write, one row each: the option that names it, how messages name
// it, how it is written and its line in the usage text. The command line reads its output
// options from these rows, and the search opens, checks, writes and commits its outputs from
// them, so an output that has a row has all of that: a new format is its writer and one row.

// How an output is written. Outputs are opened, and finished, in this order: a matrix file
// that cannot be written is refused before the result file's header reaches standard output.
enum class OutputUse {
    Matrix, // the motifs' matrices, each written as the search reports the motif
    Result, // the result file (standard output when none is named), likewise motif by motif
    Report, // one format of the whole report, written once the search has completed
    Logos,  // a folder of logo files, written once the search has completed
    Shard,  // the restarts of a search split over processes
};

// Where the usage text lists an output.
enum class UsageSection { Discovery, Scanning, Formats, Results };

// Writes a whole report in one format; false (with a message) for a report the format
// cannot hold, or when the stream failed.
using ReportFormat = bool (*)(const SearchReport& report, std::ostream& out);

// What a format of the whole report reads of it, so that a search keeps no more of its motifs
// to the end than its outputs read.
enum class ReportReads {
    EverySite,  // every motif with every site
    FirstSites, // every motif's figures and first sites, with where all its sites lie
    Ranking,    // the ranking of known motifs only
    // Nothing at the end: written motif by motif as the search reports them (motifFormat).
    MotifByMotif,
};

// A format written motif by motif: the start of the file, then each motif as the search
// reports it; false (with a message) for a motif the format cannot hold.
struct MotifFormat {
    void (*begin)(std::ostream& out);
    bool (*motif)(const SearchReport& report, const SearchReport::Motif& motif, std::ostream& out);
};

struct OutputRow {
    char shortOption;       // 'o' for -o, or 0
    const char* longOption; // "meme" for --meme, or null
    const char* role;       // how messages name the output: "result file (-o)"
    OutputUse use;
    UsageSection section;
    const char* usage;       // its line(s) of the usage text; null: on the line of the row before
    ReportFormat format;     // OutputUse::Report only
    ReportReads reads;       // OutputUse::Report only
    MotifFormat motifFormat; // ReportReads::MotifByMotif only
};

std::span<const OutputRow> OutputRows();

// The row a short option letter stands for; null when none does.
const OutputRow* OutputRowOfShortOption(int letter);

// The usage lines of the outputs listed in a section, in table order.
void PrintOutputUsage(UsageSection section, std::ostream& out);

// The path given for each row of the table; absent where the output is not asked for.
class OutputPaths {
  public:
    OutputPaths();

    const std::optional<std::string>& operator[](const OutputRow& row) const {
        return _paths[Index(row)];
    }
    void Set(const OutputRow& row, std::string path) { _paths[Index(row)] = std::move(path); }
    void Reset(const OutputRow& row) { _paths[Index(row)].reset(); }
    // The path of the row of a use only one row has (the result, matrix, logo folder or
    // shard).
    const std::optional<std::string>& Of(OutputUse use) const;

  private:
    static std::size_t Index(const OutputRow& row) {
        return static_cast<std::size_t>(&row - OutputRows().data());
    }
    std::vector<std::optional<std::string>> _paths;
};

// A file the outputs must leave alone, and how messages name it: "sequence file (-f)".
struct NamedFile {
    std::string path;
    std::string role;
};

// An output that names one of the inputs, or another output, would destroy it. False, with
// a message naming both, at the first output (in table order) that does. A character device
// (/dev/null) is never the same file as anything.
bool OutputsAreSeparate(const OutputPaths& outputs, const std::vector<NamedFile>& inputs);
