#include "PeakReader.h"

#include "ByteSource.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace {

// Columns of a line: split at tabs, or at runs of blanks when the line holds no tab (hand
// written BED files often use spaces).
std::vector<std::string_view> Columns(std::string_view line) {
    std::vector<std::string_view> columns;
    if (line.find('\t') != std::string_view::npos) {
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = line.find('\t', from);
            columns.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        return columns;
    }
    std::size_t from = 0;
    while (true) {
        from = line.find_first_not_of(' ', from);
        if (from == std::string_view::npos)
            break;
        const std::size_t blank = line.find(' ', from);
        columns.push_back(
            line.substr(from, blank == std::string_view::npos ? blank : blank - from));
        if (blank == std::string_view::npos)
            break;
        from = blank;
    }
    return columns;
}

std::optional<long long> Number(std::string_view text) {
    long long value = 0;
    if (text.empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool SkippedLine(std::string_view line) {
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return true;
    return line.starts_with('#') || line.starts_with("track") || line.starts_with("browser");
}

// A line as a message shows it: tabs as blanks, and no longer than a message line wants.
std::string Shown(std::string text) {
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    constexpr std::size_t kLongest = 80;
    if (text.size() > kLongest)
        text = text.substr(0, kLongest) + "...";
    return text;
}

} // namespace

long long PeakReading::SkippedLines() const {
    long long lines = 0;
    for (const PeakProblemCount& problem : problems)
        lines += problem.lines;
    return lines;
}

const char* PeakReader::ProblemWords(PeakProblem kind) {
    switch (kind) {
    case PeakProblem::TooFewColumns:
        return "fewer than three columns";
    case PeakProblem::BadCoordinate:
        return "a start or end that is not a whole number of at least 0";
    case PeakProblem::EmptyInterval:
        return "start not before end";
    case PeakProblem::BadStrand:
        return "a strand (column 6) other than +, - or .";
    case PeakProblem::BadSummit:
        return "a summit (column 10) outside the peak";
    case PeakProblem::Duplicate:
        return "the same interval as an earlier line";
    }
    return "";
}

PeakReading PeakReader::Read(std::istream& input, const std::string& name) {
    PeakReading reading;
    std::unordered_set<std::string> seen;
    std::string text;
    int lineNumber = 0;
    bool allNarrowPeak = true;
    const auto count = [&](PeakProblem kind, std::string_view line) {
        PeakProblemCount& problem = reading.problems[static_cast<int>(kind)];
        if (problem.lines++ == 0) {
            problem.firstLine = lineNumber;
            problem.firstText = std::string(line);
        }
    };
    while (std::getline(input, text)) {
        ++lineNumber;
        std::string_view line = text;
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (lineNumber == 1 && line.starts_with('>')) {
            reading.refused =
                Diagnostic{Level::Error, "cannot read peaks from " + name,
                           "it is a FASTA file (its first line starts with '>'); give the peaks "
                           "as BED or narrowPeak lines, and the sequences as the genome"};
            reading.peaks.clear();
            return reading;
        }
        if (SkippedLine(line))
            continue;
        const std::vector<std::string_view> columns = Columns(line);
        if (columns.size() < 3) {
            count(PeakProblem::TooFewColumns, line);
            continue;
        }
        const std::optional<long long> start = Number(columns[1]);
        const std::optional<long long> end = Number(columns[2]);
        if (!start || !end || *start < 0 || *end < 0) {
            // A line of column names before the first peak ("chrom start end") is a header.
            const bool words =
                !start && !end && columns[1].find_first_of("0123456789") == std::string_view::npos;
            if (words && reading.peaks.empty() && reading.SkippedLines() == 0)
                continue;
            count(PeakProblem::BadCoordinate, line);
            continue;
        }
        if (*start >= *end) {
            count(PeakProblem::EmptyInterval, line);
            continue;
        }
        Peak peak;
        peak.chromosome = std::string(columns[0]);
        peak.start = *start;
        peak.end = *end;
        peak.line = lineNumber;
        if (columns.size() >= 4)
            peak.name = std::string(columns[3]);
        if (columns.size() >= 6) {
            const std::string_view strand = columns[5];
            if (strand != "+" && strand != "-" && strand != ".") {
                count(PeakProblem::BadStrand, line);
                continue;
            }
            peak.strand = strand[0];
        }
        // Exactly ten columns is narrowPeak; BED12's column 10 is a block count.
        if (columns.size() == 10) {
            const std::optional<long long> offset = Number(columns[9]);
            if (!offset || (*offset != -1 && (*offset < 0 || *offset >= *end - *start))) {
                count(PeakProblem::BadSummit, line);
                continue;
            }
            if (*offset >= 0)
                peak.summit = *start + *offset;
        } else {
            allNarrowPeak = false;
        }
        std::string key = peak.chromosome;
        key += '\t';
        key += std::to_string(peak.start) + '\t' + std::to_string(peak.end) + '\t' + peak.strand;
        if (peak.summit)
            key += '\t' + std::to_string(*peak.summit);
        if (!seen.insert(std::move(key)).second) {
            count(PeakProblem::Duplicate, line);
            continue;
        }
        reading.peaks.push_back(std::move(peak));
    }
    reading.narrowPeak = allNarrowPeak && !reading.peaks.empty();
    if (reading.peaks.empty()) {
        const long long skipped = reading.SkippedLines();
        reading.refused =
            Diagnostic{Level::Error, "cannot read peaks from " + name,
                       skipped == 0 ? std::string("it holds no peak line")
                                    : "none of its " + std::to_string(skipped) +
                                          " peak lines is usable (see the warnings above)"};
    }
    return reading;
}

PeakReading PeakReader::ReadFile(const std::string& path) {
    // Peak callers often hand their files on gzip-compressed (peaks.narrowPeak.gz); the
    // byte source reads either, and "-" for standard input. A peaks file is small (a line
    // per peak), so it is read whole.
    ByteSource source(path);
    PeakReading reading;
    if (!source.IsOpen()) {
        // The system's words (strerror) begin with a capital; a reason follows a colon here.
        std::string why = source.Error();
        if (!why.empty())
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        reading.refused = Diagnostic{Level::Error, "cannot open peaks file " + source.Name(), why};
        return reading;
    }
    std::string text;
    for (std::string_view block = source.NextBlock(); !block.empty(); block = source.NextBlock())
        text += block;
    if (source.Failed()) {
        reading.refused =
            Diagnostic{Level::Error, "cannot read peaks file " + source.Name(), source.Error()};
        return reading;
    }
    std::istringstream input(std::move(text));
    return Read(input, source.Name());
}

std::vector<Diagnostic> PeakReader::Problems(const PeakReading& reading, const std::string& name) {
    std::vector<Diagnostic> problems;
    for (int kind = 0; kind < kPeakProblemKinds; ++kind) {
        const PeakProblemCount& problem = reading.problems[kind];
        if (problem.lines == 0)
            continue;
        problems.push_back(
            {Level::Warning,
             name + ": skipped " + std::to_string(problem.lines) +
                 (problem.lines == 1 ? " line with " : " lines with ") +
                 ProblemWords(static_cast<PeakProblem>(kind)),
             "first: line " + std::to_string(problem.firstLine) + ": " + Shown(problem.firstText)});
    }
    return problems;
}
