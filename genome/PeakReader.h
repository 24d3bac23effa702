#pragma once

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostic.h"

// One peak of a peaks file: a 0-based, end-exclusive interval as BED writes it.
struct Peak {
    std::string chromosome;
    long long start = 0;
    long long end = 0;
    // '+' or '-' from column 6 of a BED6 or narrowPeak line; '.' when the line has no
    // strand (BED3 to BED5) or says '.'.
    char strand = '.';
    // The summit as a genome position (start + the offset in column 10 of a narrowPeak
    // line); absent for BED and for a narrowPeak offset of -1.
    std::optional<long long> summit;
    std::string name; // column 4, empty when absent
    int line = 0;     // 1-based line of the file
};

// What was wrong with the lines that gave no peak, one entry per kind: how many lines, and
// the first of them (its number and text) so that a user can find it.
enum class PeakProblem {
    TooFewColumns, // fewer than three columns
    BadCoordinate, // start or end not a whole number, or negative
    EmptyInterval, // start not before end (swapped or empty)
    BadStrand,     // column 6 neither '+', '-' nor '.'
    BadSummit,     // column 10 not -1 and not an offset inside the interval
    Duplicate,     // the same chromosome, start, end, strand and summit as an earlier line
};
inline constexpr int kPeakProblemKinds = 6;

struct PeakProblemCount {
    long long lines = 0;
    int firstLine = 0;
    std::string firstText;
};

struct PeakReading {
    std::vector<Peak> peaks; // in file order
    std::array<PeakProblemCount, kPeakProblemKinds> problems{};
    bool narrowPeak = false; // every peak line had ten columns (summits were read)
    // Set when the whole input is refused (a FASTA file, nothing usable); then peaks is
    // empty.
    Status refused;

    const PeakProblemCount& Problem(PeakProblem kind) const {
        return problems[static_cast<int>(kind)];
    }
    long long SkippedLines() const;
};

// Reads a peaks file: BED3 and more columns, BED6 (strand in column 6) and narrowPeak
// (ten columns, the summit's offset from the start in column 10, -1 for none). Blank lines,
// comments (#), track and browser lines, and a column-name header before the first peak are
// skipped. Fields are tab-separated; a line without a tab is split at blanks.
//
// A line that gives no peak is counted under its kind of problem, the first one kept; the
// caller decides whether to refuse them or go on without them (Problems describes them).
// The input is refused outright when it is a FASTA file (first byte '>': sequences given
// where peaks were asked for) or when no line gives a peak.
class PeakReader {
  public:
    // `name` is how messages name the input (its path).
    static PeakReading Read(std::istream& input, const std::string& name);
    // Reads the file at a path (plain or gzip-compressed, "-" for standard input); refused
    // when it cannot be opened or read.
    static PeakReading ReadFile(const std::string& path);

    // One warning per kind of problem found, naming the count and the first line:
    //   peaks.bed: skipped 2 lines with start not before end: first: line 7: chr1 500 100
    static std::vector<Diagnostic> Problems(const PeakReading& reading, const std::string& name);
    // A few words for a kind ("start not before end").
    static const char* ProblemWords(PeakProblem kind);
};
