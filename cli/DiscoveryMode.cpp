#include "DiscoveryMode.h"

#include <iostream>

#include "Diagnostic.h"
#include "Discovery.h"
#include "DiscoverySearch.h"
#include "OutputTable.h"
#include "ShardSearch.h"
#include "SiteCallRules.h"
#include "SpecifiedMode.h"

namespace {

// A small count in words, as the usage text reads ("once three found").
std::string CountInWords(int count) {
    static const char* const words[] = {"no",  "one",   "two",   "three", "four", "five",
                                        "six", "seven", "eight", "nine",  "ten"};
    if (count >= 0 && count <= 10)
        return words[count];
    return std::to_string(count);
}

void Usage(std::ostream& out) {
    const DiscoverySettings defaults;
    out << " Discovery mode (restarts, refinement, calibrated site calls)" << std::endl;
    out << "  --discover          Search in discovery mode; -r sets the restarts per motif"
        << std::endl;
    out << "                      (default " << defaults.restarts
        << "), -n the most motifs reported (default " << defaults.motifs << ")," << std::endl;
    out << "                      -b is optional (estimated from the data without it)."
        << std::endl;
    out << "  --width <MIN-MAX>   Widths searched when -w is not given (default "
        << defaults.searchedWidths.min << "-" << defaults.searchedWidths.max << ")." << std::endl;
    out << "  --control <file>    Control sequences (FASTA, gzip) in place of shuffled copies;"
        << std::endl;
    out << "                      without -b the background is estimated from them." << std::endl;
    out << "  --control-fit <how> match (default): a control of much longer sequences is cut"
        << std::endl;
    out << "                      to the input's length, and one of plainly other GC content"
        << std::endl;
    out << "                      thinned to follow the input's; as-is: the control as given."
        << std::endl;
    out << "  --control-peaks <f> With --peaks: control regions of the genome (BED), cut as the"
        << std::endl;
    out << "                      peaks are; without a control, windows matched in GC to the"
        << std::endl;
    out << "                      peaks are drawn from the genome (seeded by -S)." << std::endl;
    out << "  --threads <n>       Threads for the restarts and the site calls (default: every\n"
           "                      core)."
        << std::endl;
    for (const SiteCallRule& rule : SiteCallRules())
        out << rule.usage << std::endl;
    out << "  --no-early-stop     Run every restart, even once "
        << CountInWords(defaults.stopAtSupport) << " found the best motif." << std::endl;
    out << "  --evalue <E>        Report motifs up to this E-value (default " << defaults.maxEValue
        << "), from a held-out" << std::endl;
    out << "                      test of the sequences with a site against the control."
        << std::endl;
    out << "  --stop-after <K>    End the search after K candidates in a row that are not"
        << std::endl;
    out << "                      reported (default " << defaults.stopAfter << ")." << std::endl;
    out << "  --verbose           Show the sampler's progress for every restart." << std::endl;
    out << "  --estimate          Print the memory and time the search would take for these"
        << std::endl;
    out << "                      inputs and options, and exit without searching." << std::endl;
    PrintOutputUsage(UsageSection::Discovery, out);
}

std::optional<SearchReport> Search(const SearchRequest& request, std::int64_t seed,
                                   const std::vector<Shard>& shards, ReportCollector report) {
    return RunDiscoverySearch(request, seed, shards, std::move(report));
}

SearchEnd Run(SearchPipeline& search, const SearchRequest& request, std::int64_t seed,
              const std::string& commandLine) {
    // A shard writes its restarts, none of the outputs of a result.
    if (request.outputs.Of(OutputUse::Shard))
        return RunShard(request, seed);
    return search.Run(seed, commandLine, DiscoveryEngine());
}

// --restart-range A-B: whole numbers, 1 <= A <= B.
bool ReadRestartRange(const char* value, PlovaneOptions& options) {
    const std::string text = value;
    const std::size_t dash = text.find('-');
    const std::optional<int> first =
        dash == std::string::npos ? std::nullopt : ParseCount(text.substr(0, dash).c_str());
    const std::optional<int> last =
        dash == std::string::npos ? std::nullopt : ParseCount(text.substr(dash + 1).c_str());
    if (!first || !last || *first < 1 || *last < *first) {
        Report(Level::Error,
               "--restart-range (" + text + ") should be two whole numbers A-B with 1 <= A <= B.");
        return false;
    }
    options.restartRange = std::make_pair(*first, *last);
    return true;
}

// --stop-after K: a whole number, at least 1.
bool ReadStopAfter(const char* value, PlovaneOptions& options) {
    const std::optional<int> count = ParseCount(value);
    if (!count || *count < 1) {
        Report(Level::Error,
               std::string("--stop-after (") + value + ") should be a whole number of at least 1.");
        return false;
    }
    options.stopAfter = *count;
    return true;
}

// --control-fit match|as-is.
bool ReadControlFit(const char* value, PlovaneOptions& options) {
    const std::string how = value;
    if (how != "match" && how != "as-is") {
        Report(Level::Error, "--control-fit (" + how + ") should be match or as-is.");
        return false;
    }
    options.fitControl = how == "match";
    return true;
}

// The options of discovery mode beyond those of the specified search.
std::vector<std::string> DiscoveryOptions() {
    std::vector<std::string> options = Options(
        SpecifiedMode().reads, {"--discover", "--threads", "--no-early-stop", "--evalue", "--width",
                                "--control", "--control-peaks", "--compare", "--restart-range",
                                "--shard-out", "--stop-after", "--control-fit"});
    for (const SiteCallRule& rule : SiteCallRules())
        options.push_back(std::string("--") + rule.option);
    return options;
}

// The first two different site-calling rules given, in command-line order.
std::vector<std::string> RulesGiven(const PlovaneOptions& options) {
    std::vector<std::string> rules;
    for (const std::string& option : options.given)
        for (const SiteCallRule& rule : SiteCallRules())
            if (option == std::string("--") + rule.option &&
                (rules.empty() || rules.front() != option))
                rules.push_back(option);
    return rules;
}

// Standard input holds one input: the sequences, the control set or one motif database.
bool OneInputOnStandardInput(const PlovaneOptions& options) {
    std::vector<std::string> onStandardInput;
    if (options.fastaFile && *options.fastaFile == "-")
        onStandardInput.push_back("the sequences (-f)");
    if (options.controlFile && *options.controlFile == "-")
        onStandardInput.push_back("the control set (--control)");
    for (const std::string& database : options.compareFiles)
        if (database == "-")
            onStandardInput.push_back("a motif database (--compare)");
    if (onStandardInput.size() <= 1)
        return true;
    Report(Level::Error, "standard input (-) is given for " + Listed(onStandardInput),
           "only one input can be read from it");
    return false;
}

} // namespace

bool CheckDiscoveryOptions(const PlovaneOptions& options) {
    if (options.runs && *options.runs > kMaxRestartsPerMotif) {
        Report(Level::Error, "-r (" + std::to_string(*options.runs) + ") should be at most " +
                                 std::to_string(kMaxRestartsPerMotif) +
                                 " restarts per motif in discovery mode.");
        return false;
    }
    if (options.motifsGiven && options.motifs > kMaxDiscoveryMotifs) {
        Report(Level::Error, "-n (" + std::to_string(options.motifs) + ") should be at most " +
                                 std::to_string(kMaxDiscoveryMotifs) +
                                 " motifs in discovery mode.");
        return false;
    }
    if (const std::vector<std::string> rules = RulesGiven(options); rules.size() > 1) {
        Report(Level::Error,
               rules[0] + " and " + rules[1] + " are two ways of calling the sites; give one.");
        return false;
    }
    if (Given(options, "-w") && Given(options, "--width")) {
        Report(Level::Error, "-w and --width both set the width of the motifs",
               "give -w for one width, or --width for the widths searched without it");
        return false;
    }
    return OneInputOnStandardInput(options);
}

SearchEngine DiscoveryEngine() {
    return SearchEngine{true, &Search};
}

const Mode& DiscoveryMode() {
    static const Mode mode = [] {
        Mode discovery;
        discovery.name = "discovery mode";
        discovery.option = "--discover";
        discovery.askedForBy = {"--restart-range", "--shard-out"};
        discovery.reads = DiscoveryOptions();
        discovery.ownOptions = {{"restart-range", &ReadRestartRange},
                                {"stop-after", &ReadStopAfter},
                                {"control-fit", &ReadControlFit}};
        discovery.askFor = "{} is an option of discovery mode: add --discover.";
        discovery.discovery = true;
        discovery.check = &CheckDiscoveryOptions;
        discovery.usage = &Usage;
        discovery.run = &Run;
        return discovery;
    }();
    return mode;
}
