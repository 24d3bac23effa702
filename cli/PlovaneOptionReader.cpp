#include "PlovaneOptionReader.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "Discovery.h"
#include "OutputTable.h"
#include "ProgramInfo.h"
#include "RandomNumber.h"
#include "ScanOptions.h"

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
    std::cout << "                      (default 8), -n the most motifs reported (default "
              << DiscoverySettings().motifs << ")," << std::endl;
    std::cout << "                      -b is optional (estimated from the data without it)."
              << std::endl;
    std::cout << "  --width <MIN-MAX>   Widths searched when -w is not given (default "
              << DiscoverySettings().searchedWidths.min << "-"
              << DiscoverySettings().searchedWidths.max << ")." << std::endl;
    std::cout << "  --control <file>    Control sequences (FASTA, gzip) in place of shuffled "
                 "copies;"
              << std::endl;
    std::cout << "                      without -b the background is estimated from them."
              << std::endl;
    std::cout << "  --threads <n>       Threads for the restarts (default: every core)."
              << std::endl;
    for (const SiteCallRule& rule : SiteCallRules())
        std::cout << rule.usage << std::endl;
    std::cout << "  --no-early-stop     Run every restart, even once three found the best motif."
              << std::endl;
    std::cout << "  --evalue <E>        Report motifs up to this E-value (default 0.05)"
              << std::endl;
    std::cout << "                      whose estimated fdr is at most "
              << DiscoverySettings().maxFdr << "." << std::endl;
    std::cout << "  --verbose           Show the sampler's progress for every restart."
              << std::endl;
    std::cout << "  --estimate          Print the memory and time the search would take for these"
              << std::endl;
    std::cout << "                      inputs and options, and exit without searching."
              << std::endl;
    PrintOutputUsage(UsageSection::Discovery, std::cout);
    std::cout << "  --merge <shard>...  Combine shard files into the result of the whole search."
              << std::endl;
    PrintScanUsage(std::cout);
    std::cout << " Other formats" << std::endl;
    PrintOutputUsage(UsageSection::Formats, std::cout);
    std::cout << "  --no-genome-coordinates  Positions in --gff3 and --bed relative to each "
                 "sequence;"
              << std::endl;
    std::cout << "                      otherwise sequences named chr:start-end (0-based start, "
                 "as"
              << std::endl;
    std::cout << "                      in BED; (+) or (-) may follow) are placed on the genome."
              << std::endl;
    std::cout << "  -q, --quiet         No progress on standard error." << std::endl;
    std::cout << " Output formatting Arguments" << std::endl;
    PrintOutputUsage(UsageSection::Results, std::cout);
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

// Long options of discovery mode, beside the single-letter options of the search. The options
// of the site-calling rules and of the outputs are the rows of their tables, numbered from
// kFirstRule and kFirstOutput in table order.
enum LongOption {
    kDiscover = 1000,
    kThreads,
    kVerbose,
    kNoEarlyStop,
    kEValue,
    kHelp,
    kVersion,
    kQuiet,
    kRestartRange,
    kMerge,
    kWidthRange,
    kControl,
    kNoGenomeCoordinates,
    kCompare,
    kScan,
    kPValue,
    kEstimate,
    kFirstRule = 2000,
    kFirstOutput = 3000,
};

// getopt's table, the output options among the others. getopt names the candidates of an
// ambiguous abbreviation in table order ("--h": --homer, --html, --help).
const std::vector<struct option>& LongOptions() {
    static const std::vector<struct option> options = [] {
        std::vector<struct option> list = {
            {"discover", no_argument, nullptr, kDiscover},
            {"threads", required_argument, nullptr, kThreads},
            {"verbose", no_argument, nullptr, kVerbose},
        };
        const std::span<const SiteCallRule> rules = SiteCallRules();
        for (std::size_t k = 0; k < rules.size(); ++k)
            list.push_back(
                {rules[k].option, required_argument, nullptr, kFirstRule + static_cast<int>(k)});
        list.insert(list.end(),
                    {
                        {"no-early-stop", no_argument, nullptr, kNoEarlyStop},
                        {"evalue", required_argument, nullptr, kEValue},
                        {"width", required_argument, nullptr, kWidthRange},
                        {"control", required_argument, nullptr, kControl},
                        {"no-genome-coordinates", no_argument, nullptr, kNoGenomeCoordinates},
                        {"compare", required_argument, nullptr, kCompare},
                    });
        const std::span<const OutputRow> rows = OutputRows();
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].longOption != nullptr)
                list.push_back({rows[k].longOption, required_argument, nullptr,
                                kFirstOutput + static_cast<int>(k)});
        list.insert(list.end(), {
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {"quiet", no_argument, nullptr, kQuiet},
                                    {"restart-range", required_argument, nullptr, kRestartRange},
                                    {"merge", required_argument, nullptr, kMerge},
                                    {"scan", required_argument, nullptr, kScan},
                                    {"pvalue", required_argument, nullptr, kPValue},
                                    {"estimate", no_argument, nullptr, kEstimate},
                                    {nullptr, 0, nullptr, 0},
                                });
        return list;
    }();
    return options;
}

// getopt's letters: the search's own, then those of the output table's rows.
const std::string& ShortOptions() {
    static const std::string letters = [] {
        std::string list = "f:b:p:w:n:s:x:r:M:vS:q";
        for (const OutputRow& row : OutputRows())
            if (row.shortOption != 0)
                list += std::string(1, row.shortOption) + ":";
        return list;
    }();
    return letters;
}

// The output row an option returned by getopt names; null when it names none.
const OutputRow* OutputRowOf(int option) {
    const std::span<const OutputRow> rows = OutputRows();
    if (option >= kFirstOutput && option < kFirstOutput + static_cast<int>(rows.size()))
        return &rows[option - kFirstOutput];
    return OutputRowOfShortOption(option);
}

// A whole number written in decimal, nothing else.
std::optional<int> ParseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// A decimal number, nothing else (NaN and infinities are numbers: the option's own check
// refuses them).
std::optional<double> ParseNumber(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0')
        return std::nullopt;
    return value;
}

// Sets the whole-number option `option` (one of s, M, n, w, x, r).
void SetWholeNumber(int option, int value, Options& options) {
    switch (option) {
    case 's':
        options.strand = value == 0 ? plus_strand : both_strands;
        break;
    case 'M':
        options.maxSites = value;
        break;
    case 'n':
        options.motifs = value;
        options.motifsGiven = true;
        break;
    case 'w':
        options.motifLength = value;
        options.motifLengthGiven = true;
        break;
    case 'x':
        options.overlap = value;
        break;
    case 'r':
        options.runs = value;
        break;
    default:
        break;
    }
}

// Reads the value of a site-calling rule's option. The default rule's option only sets its
// value: it never replaces another rule given before or after it (--fdr decides over
// --posterior, in either order). Returns the exit status when the value is refused.
std::optional<int> ReadSiteCallRule(const SiteCallRule& rule, const char* argument,
                                    Options& options) {
    const std::optional<double> value = rule.read(argument);
    if (!value) {
        std::cerr << "ERROR: --" << rule.option << " (" << argument << ") should be "
                  << rule.valueExpected << "." << std::endl;
        return kRefused;
    }
    options.discoveryOnly.push_back(std::string("--") + rule.option);
    static const DiscoverySettings defaults;
    const std::string& defaultRule = defaults.calls.rule;
    if (!options.calls || rule.option != defaultRule || options.calls->rule == defaultRule)
        options.calls = SiteCallChoice{rule.option, *value};
    return std::nullopt;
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
        options.discoveryOnly.push_back("--threads");
        break;
    }
    case kVerbose:
        options.verbose = true;
        break;
    case kNoEarlyStop:
        options.earlyStop = false;
        options.discoveryOnly.push_back("--no-early-stop");
        break;
    case kQuiet:
        options.quiet = true;
        break;
    case kEstimate:
        options.estimateOnly = true;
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
    case kMerge:
        options.mergeFiles.push_back(argument);
        options.discover = true;
        break;
    case kWidthRange: {
        // MIN-MAX, whole numbers, 2 <= MIN <= MAX; or one width.
        const std::string text = argument;
        const std::size_t dash = text.find('-');
        const std::optional<int> first = ParseCount(text.substr(0, dash).c_str());
        const std::optional<int> last =
            dash == std::string::npos ? first : ParseCount(text.substr(dash + 1).c_str());
        if (!first || !last || *first < 2 || *last < *first || *last > kMaxWidthSearched) {
            std::cerr << "ERROR: --width (" << argument
                      << ") should be two whole numbers MIN-MAX with 2 <= MIN <= MAX <= "
                      << kMaxWidthSearched << "." << std::endl;
            return kRefused;
        }
        options.widthRange = std::make_pair(*first, *last);
        options.discover = true;
        break;
    }
    case kControl:
        // Discovery's option, unless the sequences are scanned (decided once all are read).
        options.controlFile = argument;
        break;
    case kScan:
        options.scanFile = argument;
        break;
    case kPValue: {
        const std::optional<double> value = ParseNumber(argument);
        if (!value || !(*value > 0.0 && *value <= 1.0)) {
            std::cerr << "ERROR: --pvalue (" << argument
                      << ") should be a number above 0 and at most 1." << std::endl;
            return kRefused;
        }
        options.scanPValue = value;
        break;
    }
    case kNoGenomeCoordinates:
        options.genomeCoordinates = false;
        break;
    case kCompare:
        options.compareFiles.push_back(argument);
        options.discoveryOnly.push_back("--compare");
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
        options.discoveryOnly.push_back("--evalue");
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
    int longIndex = -1;
    while ((option = getopt_long(argc, argv, ShortOptions().c_str(), LongOptions().data(),
                                 &longIndex)) != -1) {
        if (option != '?' && option != ':')
            options.given.push_back(longIndex >= 0
                                        ? std::string("--") + LongOptions()[longIndex].name
                                        : std::string("-") + static_cast<char>(option));
        longIndex = -1;
        if (const OutputRow* row = OutputRowOf(option)) {
            // "-o -" is standard output, the result file's default, as "-f -" is standard
            // input: not a file named "-".
            if (row->use == OutputUse::Result && std::string(optarg) == "-")
                options.outputs.Reset(*row);
            else
                options.outputs.Set(*row, optarg);
            // A shard is always of a discovery search.
            if (row->use == OutputUse::Shard)
                options.discover = true;
            continue;
        }
        const std::span<const SiteCallRule> rules = SiteCallRules();
        if (option >= kFirstRule && option < kFirstRule + static_cast<int>(rules.size())) {
            if (std::optional<int> status =
                    ReadSiteCallRule(rules[option - kFirstRule], optarg, options))
                return status;
            continue;
        }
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
        case 's':
        case 'M':
        case 'n':
        case 'w':
        case 'x':
        case 'r': {
            // A value that is not a whole number would be read as its leading digits (or 0)
            // and the search would run with settings nobody asked for.
            const std::optional<int> value = ParseCount(optarg);
            if (!value) {
                std::cerr << "ERROR: -" << static_cast<char>(option) << " (" << optarg
                          << ") should be a whole number." << std::endl;
                return kRefused;
            }
            SetWholeNumber(option, *value, options);
            break;
        }
        case 'p': {
            const std::optional<double> value = ParseNumber(optarg);
            if (!value) {
                std::cerr << "ERROR: -p (" << optarg << ") should be a number." << std::endl;
                return kRefused;
            }
            options.prior = *value;
            break;
        }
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
    // --merge A B C: the files after the first come as plain arguments; nothing else takes
    // any, and a stray one (shard names without --merge) would be ignored while a whole
    // search ran instead.
    if (options.mergeFiles.empty() && optind < argc) {
        std::cerr << "ERROR: unexpected argument " << argv[optind]
                  << " (only --merge takes several files)." << std::endl;
        return kRefused;
    }
    for (int i = optind; i < argc && !options.mergeFiles.empty(); ++i)
        options.mergeFiles.push_back(argv[i]);
    if (std::optional<int> status = CheckScanOptions(options))
        return status;
    if (options.controlFile && !options.scanFile)
        options.discover = true;
    if (options.discover && options.runs && *options.runs > kMaxRestartsPerMotif) {
        std::cerr << "ERROR: -r (" << *options.runs << ") should be at most "
                  << kMaxRestartsPerMotif << " restarts per motif in discovery mode." << std::endl;
        return kRefused;
    }
    if (options.discover && options.motifsGiven && options.motifs > kMaxDiscoveryMotifs) {
        std::cerr << "ERROR: -n (" << options.motifs << ") should be at most "
                  << kMaxDiscoveryMotifs << " motifs in discovery mode." << std::endl;
        return kRefused;
    }
    // The specified search would silently ignore them.
    if (!options.discover && !options.scanFile && !options.discoveryOnly.empty()) {
        std::cerr << "ERROR: " << options.discoveryOnly.front()
                  << " is an option of discovery mode: add --discover." << std::endl;
        return kRefused;
    }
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
