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

#include "Diagnostic.h"
#include "Discovery.h"
#include "GenomeInput.h"
#include "ModeTable.h"
#include "OutputTable.h"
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
    // The classic text ends here; what came later has sections of its own after it.
    std::cout << " Sequences from a genome (in place of -f, in every mode)" << std::endl;
    std::cout
        << "  --genome <fasta>    Windows cut from a genome FASTA (plain or bgzip; its .fai"
        << std::endl;
    std::cout << "                      index is made if missing) around the peaks of" << std::endl;
    std::cout << "  --peaks <file>      a BED or narrowPeak file, named chrom:start-end."
              << std::endl;
    std::cout << "  --size <n|given>    Windows of n letters on each summit (narrowPeak) or middle"
              << std::endl;
    std::cout << "                      (BED), or the intervals as given (default "
              << kDefaultWindowLetters << ")." << std::endl;
    // Each mode's section, in the order of the table of modes.
    for (const Mode* mode : Modes())
        if (mode->usage != nullptr)
            mode->usage(std::cout);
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
// of the site-calling rules, of the outputs and the modes' own are the rows of their tables,
// numbered from kFirstRule, kFirstOutput and kFirstModeOption in table order.
enum LongOption {
    kDiscover = 1000,
    kThreads,
    kVerbose,
    kNoEarlyStop,
    kEValue,
    kHelp,
    kVersion,
    kQuiet,
    kWidthRange,
    kControl,
    kNoGenomeCoordinates,
    kCompare,
    kEstimate,
    kGenome,
    kPeaks,
    kWindowSize,
    kControlPeaks,
    kFirstRule = 2000,
    kFirstOutput = 3000,
    kFirstModeOption = 4000,
};

// The options the modes read on their own, each mode's in the order of the table of modes.
const std::vector<const ModeOption*>& ModeOptions() {
    static const std::vector<const ModeOption*> options = [] {
        std::vector<const ModeOption*> list;
        for (const Mode* mode : Modes())
            for (const ModeOption& option : mode->ownOptions)
                list.push_back(&option);
        return list;
    }();
    return options;
}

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
                        {"genome", required_argument, nullptr, kGenome},
                        {"peaks", required_argument, nullptr, kPeaks},
                        {"size", required_argument, nullptr, kWindowSize},
                        {"control-peaks", required_argument, nullptr, kControlPeaks},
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
                                    {"estimate", no_argument, nullptr, kEstimate},
                                });
        const std::vector<const ModeOption*>& own = ModeOptions();
        for (std::size_t k = 0; k < own.size(); ++k)
            list.push_back(
                {own[k]->name, required_argument, nullptr, kFirstModeOption + static_cast<int>(k)});
        list.push_back({nullptr, 0, nullptr, 0});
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

// Reads the value of a site-calling rule's option (two different rules are refused once
// the mode is known). Returns the exit status when the value is refused.
std::optional<int> ReadSiteCallRule(const SiteCallRule& rule, const char* argument,
                                    Options& options) {
    const std::optional<double> value = rule.read(argument);
    if (!value) {
        Report(Level::Error, std::string("--") + rule.option + " (" + argument + ") should be " +
                                 rule.valueExpected + ".");
        return kRefused;
    }
    options.calls = SiteCallChoice{rule.option, *value};
    return std::nullopt;
}

// A refusal of a value, in the one voice; the exit status.
int Refuse(const std::string& text) {
    Report(Level::Error, text);
    return kRefused;
}

// Reads and checks a long option. Returns the exit status when the program must stop.
std::optional<int> ReadLongOption(int option, const char* argument, Options& options) {
    switch (option) {
    case kDiscover:
        // The mode is decided from every option given, once all are read.
        break;
    case kThreads: {
        const std::optional<int> threads = ParseCount(argument);
        if (!threads || *threads < 1)
            return Refuse(std::string("--threads (") + argument +
                          ") should be a whole number of at least 1.");
        options.threads = threads;
        break;
    }
    case kVerbose:
        options.verbose = true;
        break;
    case kNoEarlyStop:
        options.earlyStop = false;
        break;
    case kQuiet:
        options.quiet = true;
        break;
    case kEstimate:
        options.estimateOnly = true;
        break;
    case kWidthRange: {
        // MIN-MAX, whole numbers, 2 <= MIN <= MAX; or one width.
        const std::string text = argument;
        const std::size_t dash = text.find('-');
        const std::optional<int> first = ParseCount(text.substr(0, dash).c_str());
        const std::optional<int> last =
            dash == std::string::npos ? first : ParseCount(text.substr(dash + 1).c_str());
        if (!first || !last || *first < 2 || *last < *first || *last > kMaxWidthSearched)
            return Refuse(std::string("--width (") + argument +
                          ") should be two whole numbers MIN-MAX with 2 <= MIN <= MAX <= " +
                          std::to_string(kMaxWidthSearched) + ".");
        options.widthRange = std::make_pair(*first, *last);
        break;
    }
    case kControl:
        options.controlFile = argument;
        break;
    case kNoGenomeCoordinates:
        options.genomeCoordinates = false;
        break;
    case kGenome:
        options.genomeFile = argument;
        break;
    case kPeaks:
        options.peaksFile = argument;
        break;
    case kWindowSize:
        if (!WindowPlanner::ParseSize(argument))
            return Refuse(std::string("--size (") + argument +
                          ") should be a whole number of letters (at least 1) or given.");
        options.windowSize = argument;
        break;
    case kControlPeaks:
        options.controlPeaksFile = argument;
        break;
    case kCompare:
        options.compareFiles.push_back(argument);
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
        if (end == argument || *end != '\0' || !(value > 0.0) || !std::isfinite(value))
            return Refuse(std::string("--evalue (") + argument + ") should be a positive number.");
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
            continue;
        }
        const std::span<const SiteCallRule> rules = SiteCallRules();
        if (option >= kFirstRule && option < kFirstRule + static_cast<int>(rules.size())) {
            if (std::optional<int> status =
                    ReadSiteCallRule(rules[option - kFirstRule], optarg, options))
                return status;
            continue;
        }
        if (option >= kFirstModeOption &&
            option < kFirstModeOption + static_cast<int>(ModeOptions().size())) {
            if (!ModeOptions()[option - kFirstModeOption]->read(optarg, options))
                return kRefused;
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
    if (options.mergeFiles.empty() && optind < argc)
        return Refuse(std::string("unexpected argument ") + argv[optind] +
                      " (only --merge takes several files).");
    for (int i = optind; i < argc && !options.mergeFiles.empty(); ++i)
        options.mergeFiles.push_back(argv[i]);
    // The mode is decided here, once: it refuses every option it would not read (a mode
    // silently ignoring an option runs a search nobody asked for) and options that
    // contradict each other.
    const Mode& mode = ModeAskedFor(options.given);
    options.mode = &mode;
    options.discover = mode.discovery;
    if (!CheckOptionsOfMode(mode, options))
        return kRefused;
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
