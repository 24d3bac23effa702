#include "PlovaneOptionReader.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ProgramInfo.h"
#include "RandomNumber.h"

namespace {

constexpr int kRefused = 255;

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

} // namespace

std::optional<int> ReadPlovaneOptions(int argc, char** argv, PlovaneOptions& options) {
    return ReadOptions(argc, argv, options);
}

void PlovaneUsage() {
    instructions();
}

void PlovaneVersion() {
    version();
}
