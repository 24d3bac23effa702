// Plovane: searches a set of DNA sequences for over-represented motifs by Gibbs sampling
// against a Markov background model. Each motif found is written as a comment line and one
// GFF line per site to the result file, and optionally as a matrix to the matrix file.

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "BackgroundIO.h"
#include "BackgroundModel.h"
#include "BufferedStandardError.h"
#include "DiscoveryCommand.h"
#include "Exports.h"
#include "GFFWriter.h"
#include "Log.h"
#include "MotifSchedule.h"
#include "OutputFile.h"
#include "PWM.h"
#include "PWMIO.h"
#include "PlovaneOptionReader.h"
#include "PlovaneOptions.h"
#include "PlovaneProgram.h"
#include "PlovaneRun.h"
#include "ProgramInfo.h"
#include "ProgressLine.h"
#include "RandomNumber.h"
#include "ReportCollector.h"
#include "SearchInputs.h"
#include "strand_modes.h"

namespace {

constexpr const char* kProgramName = "Plovane";
constexpr int kRefused = 255;
// The search ran, but some of its output could not be written.
constexpr int kWriteFailed = 1;

using Options = PlovaneOptions;

// A search split over processes searches one motif; a shard names its restarts and where
// they go; a merge takes shards and nothing of the kind.
bool ShardingIsConsistent(const Options& options) {
    const bool sharding = options.restartRange || options.shardOut;
    if (sharding && !(options.restartRange && options.shardOut)) {
        std::cerr << "ERROR: --restart-range and --shard-out go together." << std::endl;
        return false;
    }
    if ((sharding || !options.mergeFiles.empty()) && options.motifs != 1) {
        std::cerr << "ERROR: a search split with --restart-range or --merge searches one motif; "
                     "-n must be 1."
                  << std::endl;
        return false;
    }
    if (sharding && !options.mergeFiles.empty()) {
        std::cerr << "ERROR: --merge combines shards; it does not make one (--shard-out)."
                  << std::endl;
        return false;
    }
    if (options.restartRange && options.restartRange->second > options.runs.value_or(8)) {
        std::cerr << "ERROR: --restart-range " << options.restartRange->first << "-"
                  << options.restartRange->second << " goes past the " << options.runs.value_or(8)
                  << " restarts of the search (-r)." << std::endl;
        return false;
    }
    return true;
}

bool IsCharacterDevice(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// An output that names an input (or another output) would destroy it, so it is refused
// before anything is opened. Character devices (/dev/null) are never "the same file".
bool OutputsAreSeparate(const Options& options) {
    struct Named {
        std::string path;
        std::string role;
    };
    std::vector<Named> inputs, outputs;
    // Standard input ("-") is no file an output could overwrite.
    if (options.fastaFile && *options.fastaFile != "-")
        inputs.push_back({*options.fastaFile, "sequence file (-f)"});
    if (options.bgFile)
        inputs.push_back({*options.bgFile, "background file (-b)"});
    const std::pair<const std::optional<std::string>*, const char*> named[] = {
        {&options.outputFile, "result file (-o)"},
        {&options.matrixFile, "matrix file (-m)"},
        {&options.memeFile, "MEME file (--meme)"},
        {&options.jasparFile, "JASPAR file (--jaspar)"},
        {&options.transfacFile, "TRANSFAC file (--transfac)"},
        {&options.homerFile, "HOMER file (--homer)"},
        {&options.gff3File, "GFF3 file (--gff3)"},
        {&options.bedFile, "BED file (--bed)"},
        {&options.htmlFile, "report (--html)"},
        {&options.shardOut, "shard file (--shard-out)"},
    };
    for (const auto& [path, role] : named)
        if (*path && !IsCharacterDevice(**path))
            outputs.push_back({**path, role});
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const Named& input : inputs) {
            if (SameFile(outputs[k].path, input.path)) {
                std::cerr << "Error: the " << outputs[k].role << " " << outputs[k].path
                          << " is the same file as the " << input.role << " " << input.path
                          << "; refusing to overwrite it." << std::endl;
                return false;
            }
        }
        for (std::size_t l = 0; l < k; ++l) {
            if (SameFile(outputs[k].path, outputs[l].path)) {
                std::cerr << "Error: the " << outputs[l].role << " " << outputs[l].path
                          << " and the " << outputs[k].role << " " << outputs[k].path
                          << " are the same file; give them different names." << std::endl;
                return false;
            }
        }
    }
    return true;
}

// Length of the longest loaded sequence.
int LongestSequence(const PlovaneRun& run) {
    int longest = 0;
    for (int i = 0; i < run.NumberOfSequences(); ++i)
        longest = std::max(longest, run.GetSequence(i).Length());
    return longest;
}

// Writes the motif of the run's final alignment: comment line and sites to the result
// file, matrix to the matrix file. identifier must outlive the run's use of it: the run
// and its sites point at it.
void ReportMotif(PlovaneRun& run, int runNumber, int motifNumber, const BackgroundModel& background,
                 const std::string& programName, GFFWriter& gff, PWMIO* matrixWriter,
                 std::string& identifier, ReportCollector* report) {
    PWM* motif = run.GetMotifModel();
    if (motif == nullptr)
        return;
    const std::string consensus = motif->GetConsensus();
    identifier = GFFWriter::MotifIdentifier(runNumber, motifNumber, consensus);
    run.SetInstanceID(&identifier);

    const double logLikelihood = run.LogLikelihoodScore();
    const std::string comment = GFFWriter::MotifComment(
        identifier, consensus, run.NumberOfSequencesWithInstances(), run.NumberOfInstances(),
        motif->ConsensusScore(), motif->InformationContent(background.GetSNF()), logLikelihood);
    gff.AddComment(&comment);
    run.PrintInstanceMap(gff, programName);

    if (matrixWriter != nullptr) {
        motif->SetScore(logLikelihood);
        motif->SetID(identifier);
        matrixWriter->WriteMatrix(*motif);
    }
    if (report != nullptr)
        report->AddSpecifiedMotif(run, *motif, identifier, logLikelihood, background.GetSNF());
}

// Searches options.motifs motifs in each of options.runs runs. Masks keep the motifs of
// one run apart and are reset between runs.
void SearchMotifs(PlovaneRun& run, const Options& options, const BackgroundModel& background,
                  const std::string& programName, GFFWriter& gff, PWMIO* matrixWriter,
                  ReportCollector* report) {
    std::string identifier;
    for (int i = 1; i <= options.runs.value_or(1); ++i) {
        Log::Stream() << "Reset Masks." << std::endl;
        if (i != 1)
            run.ResetMasks();
        for (int j = 1; j <= options.motifs; ++j) {
            Log::Stream() << std::endl;
            Log::Stream() << "---- run: " << i << std::endl;
            Log::Stream() << "Searching for motif number: " << i << "." << j << std::endl;
            Log::Stream() << std::endl;
            const MotifSearchEnd end = SearchOneMotif(run, options.maxSites);
            if (end == MotifSearchEnd::Stopped)
                break;
            if (end == MotifSearchEnd::Reportable)
                ReportMotif(run, i, j, background, programName, gff, matrixWriter, identifier,
                            report);

            if (j != options.motifs)
                run.UpdateMasksFromInstanceMap();
        }
    }
}

// The specified search: runs of the Gibbs sampler, each searching options.motifs motifs.
int SearchSpecified(const Options& options, GFFWriter& gff, PWMIO* matrixWriter,
                    ReportCollector* report) {
    // The sampler's progress is a line per iteration and sequence: written in large pieces.
    // The search runs on this thread alone.
    BufferedStandardError buffered;
    const std::string programName = kProgramName;
    Log::Stream() << "Create Plovane run." << std::endl;
    auto run = std::make_unique<PlovaneRun>(*options.fastaFile, options.strand);
    if (run->NumberOfSequences() <= 1) {
        ReportTooFewSequences();
        return kRefused;
    }
    // A site must fit inside a sequence; a longer motif can never be placed, and its count
    // table and mask arithmetic would only waste memory or overflow.
    const int longest = LongestSequence(*run);
    if (!MotifFits(options.motifLength, longest))
        return kRefused;
    long long letters = 0;
    for (int i = 0; i < run->NumberOfSequences(); ++i)
        letters += run->GetSequence(i).Length();
    if (!TablesFitInMemory(letters, kSearchBytesPerLetter, AvailableMemoryBytes()))
        return kRefused;
    const Options settings = EffectiveSettings(options, longest);

    run->SetMotifLength(settings.motifLength);
    run->SetOneInstancePrior(settings.prior);
    run->SetOverlap(settings.overlap);

    const std::unique_ptr<BackgroundModel> background = LoadSearchBackground(*options.bgFile);
    if (!background)
        return kRefused;
    run->SetBackgroundModel(background.get());
    run->UpdateBackgroundScores();
    if (report) {
        std::vector<const SequenceObject*> sequences;
        for (int i = 0; i < run->NumberOfSequences(); ++i)
            sequences.push_back(&run->GetSequence(i));
        report->DescribeInput(sequences, *background, settings.strand == both_strands);
    }

    SearchMotifs(*run, settings, *background, programName, gff, matrixWriter, report);
    run.reset();
    return 0;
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

// Opens the outputs, searches, and reports write failures. The result and matrix files and
// the exports are written to temporary files and moved into place only when the search has
// completed, so a refusal or a failure leaves any earlier files as they were.
int Search(const Options& options, std::int64_t seed, const std::string& commandLine,
           const std::vector<Shard>& shards) {
    std::unique_ptr<OutputFile> matrixOutput, resultOutput;
    std::unique_ptr<PWMIO> matrixWriter;
    if (options.matrixFile) {
        matrixOutput = std::make_unique<OutputFile>(*options.matrixFile);
        matrixWriter = std::make_unique<PWMIO>(matrixOutput->WritePath(), 1);
        if (!matrixWriter->IsOpen())
            return kRefused;
        if (!matrixWriter->Good()) {
            std::cerr << "Error: unable to write to the matrix file " << *options.matrixFile << "."
                      << std::endl;
            return kRefused;
        }
    }
    std::unique_ptr<GFFWriter> gff;
    if (options.outputFile) {
        resultOutput = std::make_unique<OutputFile>(*options.outputFile);
        gff = std::make_unique<GFFWriter>(resultOutput->WritePath());
    } else {
        gff = std::make_unique<GFFWriter>();
    }
    if (!gff->IsOpen())
        return kRefused;
    if (!gff->Good()) {
        std::cerr << "Error: unable to write the results to "
                  << (options.outputFile ? *options.outputFile : "standard output") << "."
                  << std::endl;
        return kRefused;
    }
    Exports exports(options);
    if (!exports.Ready())
        return kRefused;
    std::unique_ptr<ReportCollector> report;
    if (exports.Wanted())
        report = std::make_unique<ReportCollector>(commandLine, seed);

    Log::Stream() << "Random seed: " << seed << std::endl;
    const int searched =
        options.discover
            ? RunDiscovery(options, seed, *gff, matrixWriter.get(), report.get(), shards)
            : SearchSpecified(options, *gff, matrixWriter.get(), report.get());
    if (searched != 0)
        return searched;

    int status = 0;
    const bool matrixWritten = !matrixWriter || matrixWriter->Good();
    const bool resultWritten = gff->Good();
    matrixWriter.reset();
    gff.reset();
    if (!matrixWritten || (matrixOutput && !matrixOutput->Commit())) {
        std::cerr << "Error: writing the matrix file " << *options.matrixFile << " failed; "
                  << (matrixOutput && matrixOutput->WritePath() != matrixOutput->Path()
                          ? "it was left as it was."
                          : "it is incomplete.")
                  << std::endl;
        status = kWriteFailed;
    }
    if (!resultWritten || (resultOutput && !resultOutput->Commit())) {
        std::cerr << "Error: writing the results to "
                  << (options.outputFile ? *options.outputFile : "standard output") << " failed; "
                  << (resultOutput && resultOutput->WritePath() != resultOutput->Path()
                          ? "the file was left as it was."
                          : "they are incomplete.")
                  << std::endl;
        status = kWriteFailed;
    }
    if (report && !exports.Write(report->Report()))
        status = kWriteFailed;
    return status;
}

} // namespace

int RunPlovane(int argc, char** argv) {
    optind = 0; // a fresh option scan on every call (the fuzz target calls this repeatedly)
    // Seeding from the clock comes first; -S, once read, replaces the seed.
    RandomNumber::InitRandomNumber();
    const std::int64_t clockReading = RandomNumber::State1() / 1000;

    Options options;
    if (std::optional<int> status = ReadPlovaneOptions(argc, argv, options))
        return *status;
    if (!options.fastaFile || !options.bgFile) {
        // Without any argument the usage says it all; otherwise name what is missing.
        if (argc > 1) {
            if (!options.fastaFile)
                std::cerr << "Error: no sequence file given (-f <fastaFile>)." << std::endl;
            if (!options.bgFile)
                std::cerr << "Error: no background model given (-b <bgFile>)." << std::endl;
        }
        PlovaneUsage();
        return kRefused;
    }
    if (*options.bgFile == "-") {
        // The sequences are read first, so standard input cannot also hold the model.
        std::cerr << "Error: the background model (-b) cannot be read from standard input; give "
                     "its file."
                  << std::endl;
        return kRefused;
    }
    if (!OutputsAreSeparate(options) || !ShardingIsConsistent(options))
        return kRefused;
    // Shards are read (and refused) before any output is opened.
    std::vector<Shard> shards;
    if (!options.mergeFiles.empty() && !ReadShards(options.mergeFiles, shards))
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
    if (!options.quiet && !options.verbose && isatty(STDERR_FILENO)) {
        progress = std::make_unique<ProgressLine>(std::cerr,
                                                  options.runs.value_or(options.discover ? 8 : 1));
        progressStream = std::make_unique<std::ostream>(progress.get());
        toProgress.emplace(*progressStream);
    }
    if (options.shardOut)
        return RunShard(options, seed);
    return Search(options, seed, CommandLine(argc, argv), shards);
}
