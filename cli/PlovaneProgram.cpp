// Plovane: searches a set of DNA sequences for over-represented motifs by Gibbs sampling
// against a Markov background model. Each motif found is written as a comment line and one
// GFF line per site to the result file, and optionally as a matrix to the matrix file.

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "GenomeInput.h"
#include "Log.h"
#include "Mode.h"
#include "PlovaneOptionReader.h"
#include "PlovaneOptions.h"
#include "PlovaneProgram.h"
#include "ProgressLine.h"
#include "RandomNumber.h"
#include "SearchPipeline.h"

namespace {

constexpr int kRefused = 255;
// The search ran, but some of its output could not be written.
constexpr int kWriteFailed = 1;

int ExitStatus(SearchEnd end) {
    switch (end) {
    case SearchEnd::Completed:
        return 0;
    case SearchEnd::Refused:
        return kRefused;
    case SearchEnd::OutputFailed:
        return kWriteFailed;
    }
    return kRefused;
}

// The command line as one text, for the report.
std::string CommandLine(int argc, char** argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            text += ' ';
        text += argv[i];
    }
    return text;
}

// True when both descriptors are the same terminal: a status line redrawn on one would be
// glued to the results written on the other.
bool SameTerminal(int first, int second) {
    struct stat a {};
    struct stat b {};
    return isatty(first) && isatty(second) && fstat(first, &a) == 0 && fstat(second, &b) == 0 &&
           a.st_rdev == b.st_rdev;
}

// The program; RunPlovane adds what happens when memory runs out.
int RunSearch(int argc, char** argv) {
    optind = 0; // a fresh option scan on every call (the fuzz target calls this repeatedly)
    // Seeding from the clock comes first; -S, once read, replaces the seed.
    RandomNumber::InitRandomNumber();
    const std::int64_t clockReading = RandomNumber::State1() / 1000;

    PlovaneOptions options;
    if (std::optional<int> status = ReadPlovaneOptions(argc, argv, options))
        return *status;
    // Discovery mode and scanning estimate the background from the data when no model is
    // given.
    const Mode& mode = *options.mode;
    const bool needsBackground = mode.needsBackground;
    if (!CheckGenomeOptions(options))
        return kRefused;
    const bool hasInput = options.fastaFile || options.peaksFile;
    if (!hasInput || (!options.bgFile && needsBackground)) {
        // Without any argument the usage says it all; otherwise name what is missing.
        if (argc > 1) {
            if (!hasInput)
                std::cerr << "Error: no sequence file given (-f <fastaFile>)." << std::endl;
            if (!options.bgFile && needsBackground)
                std::cerr << "Error: no background model given (-b <bgFile>)." << std::endl;
        }
        PlovaneUsage();
        return kRefused;
    }
    SearchPipeline search(options);
    if (!search.Check())
        return kRefused;

    const std::int64_t seed = options.seed.value_or(clockReading);
    if (options.seed)
        RandomNumber::InitRandomNumber(seed);
    // -q: progress (everything written through the log stream) goes nowhere; errors still
    // reach standard error.
    std::optional<Log::Redirect> quiet;
    if (options.quiet)
        quiet.emplace(Log::Discard());
    // At a terminal, one self-updating status line instead of the full log, unless --verbose
    // asks for the log. Redirected standard error (a file, a pipe) keeps the full log.
    std::unique_ptr<ProgressLine> progress;
    std::unique_ptr<std::ostream> progressStream;
    std::optional<Log::Redirect> toProgress;
    std::optional<SearchProgress::Listen> listening;
    const bool resultsOnTerminal = !options.outputs.Of(OutputUse::Result) &&
                                   !options.outputs.Of(OutputUse::Shard) &&
                                   SameTerminal(STDOUT_FILENO, STDERR_FILENO);
    if (!options.quiet && !options.verbose && isatty(STDERR_FILENO) && !resultsOnTerminal) {
        progress = std::make_unique<ProgressLine>(std::cerr);
        progressStream = std::make_unique<std::ostream>(progress.get());
        toProgress.emplace(*progressStream);
        listening.emplace(*progress);
    }
    return ExitStatus(mode.run(search, options, seed, CommandLine(argc, argv)));
}

// Memory that runs out past the checks made before the search (another program took it, or
// an estimate fell short) ends the program with a message and the usual status, never an
// abort: unwinding removes the temporary output files, which an abort would leave behind.
void ReportOutOfMemory() {
    std::cerr << "Error: out of memory: the search could not get the memory it needs and "
                 "stopped; its output files are not written. Search fewer or shorter "
                 "sequences, or run it on a machine with more memory."
              << std::endl;
}

} // namespace

int RunPlovane(int argc, char** argv) {
    try {
        return RunSearch(argc, argv);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
    } catch (const std::length_error&) {
        ReportOutOfMemory();
    }
    return kRefused;
}
