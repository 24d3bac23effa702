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
#include "DiscoveryCommand.h"
#include "Exports.h"
#include "GFFWriter.h"
#include "Log.h"
#include "MotifSchedule.h"
#include "OutputFile.h"
#include "PWM.h"
#include "PWMIO.h"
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

// A seed becomes the generator's states seed*1000, seed*2000 and seed*3000, and its first
// step multiplies them by 171, 172 and 170 in 64-bit integers: seed*3000*170 is the largest
// product and must not overflow.
constexpr std::int64_t kMaxSeed = INT64_MAX / (3000 * 170);

using Options = PlovaneOptions;

void instructions() {
    std::cout << std::endl;
    std::cout << "Usage:"
              << " Plovane <ARGS>" << std::endl;
    std::cout << std::endl;
    std::cout << " Required Arguments" << std::endl;
    std::cout << "  -f <fastaFile>      Sequences in FASTA format" << std::endl;
    std::cout << "  -b <bgFile>         File containing the background model description"
              << std::endl;
    std::cout << std::string(22, ' ') << std::endl;
    std::cout << std::endl;
    std::cout << " Optional Arguments" << std::endl;
    std::cout << "  -s <0|1>            Select strand. (default both)" << std::endl;
    std::cout << "                      0 is only input sequences, 1 include reverse complement."
              << std::endl;
    std::cout << "  -p <value>          Sets prior probability of 1 motif copy. (default 0.5)."
              << std::endl;
    std::cout << "  -M <value>          Maximal number of motif instances per sequence. (default "
                 "unset = 0)"
              << std::endl;
    std::cout << "  -n <value>          Sets number of different motifs to search for (default 1)."
              << std::endl;
    std::cout << std::string(5, ' ') << std::endl;
    std::cout << "  -w <value>          Sets length of the motif (default 8)." << std::endl;
    std::cout << "  -x <value>          Sets allowed overlap between different motifs. (default 1)"
              << std::endl;
    std::cout << "  -r <runs>           Set number of times the Plovane should be repeated"
              << std::endl;
    std::cout << "                      (default = 1)." << std::endl;
    std::cout << "  -S <seed>           Seed of the random generator, a whole number (default: "
                 "the clock)."
              << std::endl;
    std::cout << "                      The seed is printed on stderr; give it again to repeat a "
                 "search."
              << std::endl;
    std::cout << " Discovery mode (restarts, refinement, calibrated site calls)" << std::endl;
    std::cout << "  --discover          Search in discovery mode; -r sets the restarts per motif"
              << std::endl;
    std::cout << "                      (default 8), -n the number of motifs." << std::endl;
    std::cout << "  --threads <n>       Threads for the restarts (default: every core)."
              << std::endl;
    std::cout << "  --posterior <t>     Posterior a site must reach to be called (default 0.7)."
              << std::endl;
    std::cout << "  --fdr <q>           Call sites by q-value at this false-discovery rate instead."
              << std::endl;
    std::cout << "  --no-early-stop     Run every restart, even once three found the best motif."
              << std::endl;
    std::cout << "  --evalue <E>        Report motifs up to this E-value (default 0.05)."
              << std::endl;
    std::cout << "  --verbose           Show the sampler's progress for every restart."
              << std::endl;
    std::cout << "  --restart-range A-B --shard-out <file>" << std::endl;
    std::cout << "                      Run restarts A to B only and write them to a shard file."
              << std::endl;
    std::cout << "  --merge <shard>...  Combine shard files into the result of the whole search."
              << std::endl;
    std::cout << " Other formats" << std::endl;
    std::cout << "  --meme, --jaspar, --transfac, --homer <file>   The motifs in that format."
              << std::endl;
    std::cout << "  --gff3, --bed <file>  The sites, for genome browsers." << std::endl;
    std::cout << "  --html <file>       A self-contained report; --logo <folder>: SVG logos."
              << std::endl;
    std::cout << "  -q, --quiet         No progress on standard error." << std::endl;
    std::cout << " Output formatting Arguments" << std::endl;
    std::cout << "  -o <outFile>        Output file to write results (default stdout)."
              << std::endl;
    std::cout << "  -m <matrixFile>     Output file to write retrieved motif models." << std::endl;
    PrintUsageClosing();
}

void version() {
    PrintVersionBanner("Plovane");
}

// A seed is a plain decimal whole number small enough for the generator's states.
std::optional<std::int64_t> ParseSeed(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::int64_t seed = 0;
    for (char letter : text) {
        if (letter < '0' || letter > '9')
            return std::nullopt;
        const int digit = letter - '0';
        if (seed > (kMaxSeed - digit) / 10)
            return std::nullopt;
        seed = seed * 10 + digit;
    }
    return seed;
}

// Checks the value an option has just set. Options are checked in command-line order, so
// the first faulty one (or -v) decides how the program ends. Returns the exit status when
// the program must stop.
std::optional<int> CheckOption(int option, const char* argument, Options& options) {
    switch (option) {
    case 'p':
        // Written so that a value that is not a number (NaN) is refused as well.
        if (!(options.prior > 0.0 && options.prior < 1.0)) {
            std::cerr << "ERROR: prior should be between 0 and 1" << std::endl;
            return kRefused;
        }
        break;
    case 'M':
        if (options.maxSites && *options.maxSites < 1) {
            std::cerr << "ERROR: value added with -M switch is smaller than 1. Algorithm will not "
                         "use this value."
                      << std::endl;
            options.maxSites.reset();
        }
        break;
    case 'n':
        if (options.motifs <= 0) {
            std::cerr << "ERROR number of different motifs should be greater than 1." << std::endl;
            return kRefused;
        }
        break;
    case 'w':
        if (options.motifLength <= 1) {
            std::cerr << "ERROR: motif length should be greater than 1" << std::endl;
            return kRefused;
        }
        break;
    case 'x':
        if (options.overlap < 0) {
            std::cerr << "ERROR: overlap should be greater than 0." << std::endl;
            return kRefused;
        }
        break;
    case 'r':
        if (*options.runs <= 0) {
            std::cerr << "ERROR: number of runs should be greater than 1." << std::endl;
            return kRefused;
        }
        break;
    case 'S':
        // A seed of 0 would leave every state at 0 for ever and every draw 0.
        if (!options.seed || *options.seed < 1) {
            std::cerr << "ERROR: seed given with -S (" << argument
                      << ") should be a whole number from 1 to " << kMaxSeed << "." << std::endl;
            return kRefused;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Long options of discovery mode, beside the single-letter options of the search.
enum LongOption {
    kDiscover = 1000,
    kThreads,
    kVerbose,
    kFdr,
    kPosterior,
    kNoEarlyStop,
    kEValue,
    kMeme,
    kJaspar,
    kTransfac,
    kHomer,
    kGff3,
    kBed,
    kHtml,
    kLogo,
    kHelp,
    kVersion,
    kQuiet,
    kRestartRange,
    kShardOut,
    kMerge,
};

const struct option kLongOptions[] = {
    {"discover", no_argument, nullptr, kDiscover},
    {"threads", required_argument, nullptr, kThreads},
    {"verbose", no_argument, nullptr, kVerbose},
    {"fdr", required_argument, nullptr, kFdr},
    {"posterior", required_argument, nullptr, kPosterior},
    {"no-early-stop", no_argument, nullptr, kNoEarlyStop},
    {"evalue", required_argument, nullptr, kEValue},
    {"meme", required_argument, nullptr, kMeme},
    {"jaspar", required_argument, nullptr, kJaspar},
    {"transfac", required_argument, nullptr, kTransfac},
    {"homer", required_argument, nullptr, kHomer},
    {"gff3", required_argument, nullptr, kGff3},
    {"bed", required_argument, nullptr, kBed},
    {"html", required_argument, nullptr, kHtml},
    {"logo", required_argument, nullptr, kLogo},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"quiet", no_argument, nullptr, kQuiet},
    {"restart-range", required_argument, nullptr, kRestartRange},
    {"shard-out", required_argument, nullptr, kShardOut},
    {"merge", required_argument, nullptr, kMerge},
    {nullptr, 0, nullptr, 0},
};

// A whole number written in decimal, nothing else.
std::optional<int> ParseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// A number strictly between 0 and 1, nothing else.
std::optional<double> ParseFraction(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value > 0.0 && value < 1.0))
        return std::nullopt;
    return value;
}

// Reads and checks a long option. Returns the exit status when the program must stop.
std::optional<int> ReadLongOption(int option, const char* argument, Options& options) {
    switch (option) {
    case kDiscover:
        options.discover = true;
        break;
    case kThreads: {
        const std::optional<int> threads = ParseCount(argument);
        if (!threads || *threads < 1) {
            std::cerr << "ERROR: --threads (" << argument << ") should be a whole number of at "
                      << "least 1." << std::endl;
            return kRefused;
        }
        options.threads = threads;
        break;
    }
    case kVerbose:
        options.verbose = true;
        break;
    case kFdr:
        options.fdrLevel = ParseFraction(argument);
        if (!options.fdrLevel) {
            std::cerr << "ERROR: --fdr (" << argument << ") should be a number between 0 and 1."
                      << std::endl;
            return kRefused;
        }
        break;
    case kPosterior:
        options.posterior = ParseFraction(argument);
        if (!options.posterior) {
            std::cerr << "ERROR: --posterior (" << argument
                      << ") should be a number between 0 and 1." << std::endl;
            return kRefused;
        }
        break;
    case kNoEarlyStop:
        options.earlyStop = false;
        break;
    case kMeme:
        options.memeFile = argument;
        break;
    case kJaspar:
        options.jasparFile = argument;
        break;
    case kTransfac:
        options.transfacFile = argument;
        break;
    case kHomer:
        options.homerFile = argument;
        break;
    case kGff3:
        options.gff3File = argument;
        break;
    case kBed:
        options.bedFile = argument;
        break;
    case kHtml:
        options.htmlFile = argument;
        break;
    case kLogo:
        options.logoFolder = argument;
        break;
    case kQuiet:
        options.quiet = true;
        break;
    case kRestartRange: {
        // A-B, whole numbers, 1 <= A <= B.
        const std::string text = argument;
        const std::size_t dash = text.find('-');
        const std::optional<int> first =
            dash == std::string::npos ? std::nullopt : ParseCount(text.substr(0, dash).c_str());
        const std::optional<int> last =
            dash == std::string::npos ? std::nullopt : ParseCount(text.substr(dash + 1).c_str());
        if (!first || !last || *first < 1 || *last < *first) {
            std::cerr << "ERROR: --restart-range (" << argument
                      << ") should be two whole numbers A-B with 1 <= A <= B." << std::endl;
            return kRefused;
        }
        options.restartRange = std::make_pair(*first, *last);
        options.discover = true;
        break;
    }
    case kShardOut:
        options.shardOut = argument;
        options.discover = true;
        break;
    case kMerge:
        options.mergeFiles.push_back(argument);
        options.discover = true;
        break;
    case kHelp:
        // Asked for, the usage is the answer, not a refusal.
        instructions();
        return 0;
    case kVersion:
        version();
        return 0;
    case kEValue: {
        char* end = nullptr;
        const double value = std::strtod(argument, &end);
        if (end == argument || *end != '\0' || !(value > 0.0) || !std::isfinite(value)) {
            std::cerr << "ERROR: --evalue (" << argument << ") should be a positive number."
                      << std::endl;
            return kRefused;
        }
        options.maxEValue = value;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// Reads the command line into options. Returns the exit status when the program must stop
// (a faulty value, -v, an unknown option or a missing argument).
std::optional<int> ReadOptions(int argc, char** argv, Options& options) {
    int option;
    while ((option = getopt_long(argc, argv, "f:b:p:m:o:w:n:s:x:r:M:vS:q", kLongOptions,
                                 nullptr)) != -1) {
        if (option >= kDiscover) {
            if (std::optional<int> status = ReadLongOption(option, optarg, options))
                return status;
            continue;
        }
        switch (option) {
        case 'f':
            options.fastaFile = optarg;
            break;
        case 'b':
            options.bgFile = optarg;
            break;
        case 'o':
            options.outputFile = optarg;
            break;
        case 'm':
            options.matrixFile = optarg;
            break;
        case 's':
            options.strand = std::atoi(optarg) == 0 ? plus_strand : both_strands;
            break;
        case 'p':
            options.prior = std::atof(optarg);
            break;
        case 'M':
            options.maxSites = std::atoi(optarg);
            break;
        case 'n':
            options.motifs = std::atoi(optarg);
            break;
        case 'w':
            options.motifLength = std::atoi(optarg);
            break;
        case 'x':
            options.overlap = std::atoi(optarg);
            break;
        case 'r':
            options.runs = std::atoi(optarg);
            break;
        case 'S':
            options.seed = ParseSeed(optarg);
            break;
        case 'v':
            version();
            return kRefused;
        case 'q':
            options.quiet = true;
            break;
        default:
            // getopt has already described the fault on stderr.
            instructions();
            return kRefused;
        }
        if (std::optional<int> status = CheckOption(option, optarg, options))
            return status;
    }
    // --merge A B C: the files after the first come as plain arguments.
    for (int i = optind; i < argc && !options.mergeFiles.empty(); ++i)
        options.mergeFiles.push_back(argv[i]);
    return std::nullopt;
}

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
    if (std::optional<int> status = ReadOptions(argc, argv, options))
        return *status;
    if (!options.fastaFile || !options.bgFile) {
        // Without any argument the usage says it all; otherwise name what is missing.
        if (argc > 1) {
            if (!options.fastaFile)
                std::cerr << "Error: no sequence file given (-f <fastaFile>)." << std::endl;
            if (!options.bgFile)
                std::cerr << "Error: no background model given (-b <bgFile>)." << std::endl;
        }
        instructions();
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
