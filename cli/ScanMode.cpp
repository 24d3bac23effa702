#include "ScanMode.h"

#include <iostream>

#include "Diagnostic.h"
#include "MotifCollections.h"
#include "OutputTable.h"
#include "ScanCalls.h"
#include "ScanSearch.h"

namespace {

void Usage(std::ostream& out) {
    out << " Scanning known motifs (the sites of given matrices, with p- and q-values)"
        << std::endl;
    out << "  --scan <motifFile>  Call the sites of the motifs of a MEME, JASPAR, TRANSFAC or"
        << std::endl;
    out << "                      HOMER file in the sequences (-f); -b is optional, --control,"
        << std::endl;
    out << "                      --control-fit and -s read as above; -o, --gff3, --bed, --html."
        << std::endl;
    out << "                      --genome, --peaks, --size and --control-peaks read as above."
        << std::endl;
    out << "                      Each motif's sites are called at the score of its greatest"
        << std::endl;
    static_assert(kDefaultScanWindowPValue == 1e-4, "the usage text names the window p-value");
    out << "                      enrichment or at window p-value 1e-4, the looser," << std::endl;
    out << "                      where it is enriched (E <= " << kDefaultScanEValue << ");"
        << std::endl;
    out << "  --fdr <q>           or at this q-value against the control," << std::endl;
    out << "  --pvalue <p>        or at this p-value alone." << std::endl;
    PrintOutputUsage(UsageSection::Scanning, out);
    // The collections shipped with the programs, which --scan and --compare take by name.
    out << "  Motif collections --scan and --compare take by name:" << std::endl;
    std::string line;
    for (const MotifCollection& collection : MotifCollections()) {
        const std::string name = std::string(collection.name) + ",";
        if (!line.empty() && 22 + line.size() + 1 + name.size() > 88) {
            out << std::string(22, ' ') << line << std::endl;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    }
    line.back() = '.';
    out << std::string(22, ' ') << line << std::endl;
}

std::optional<SearchReport> Search(const SearchRequest& request, std::int64_t,
                                   const std::vector<Shard>&, ReportCollector report) {
    return RunScanSearch(request, std::move(report));
}

SearchEnd Run(SearchPipeline& search, const SearchRequest&, std::int64_t seed,
              const std::string& commandLine) {
    // A scan draws nothing at random: no seed to log.
    return search.Run(seed, commandLine, SearchEngine{false, &Search});
}

bool ReadScan(const char* value, PlovaneOptions& options) {
    options.scanFiles.push_back(value);
    options.scanFile = value;
    return true;
}

// --pvalue p: above 0, at most 1.
bool ReadPValue(const char* value, PlovaneOptions& options) {
    const std::optional<double> p = ParseNumber(value);
    if (!p || !(*p > 0.0 && *p <= 1.0)) {
        Report(Level::Error,
               std::string("--pvalue (") + value + ") should be a number above 0 and at most 1.");
        return false;
    }
    options.scanPValue = p;
    return true;
}

bool Check(const PlovaneOptions& options) {
    if (options.scanFiles.size() > 1) {
        Report(Level::Error, "--scan is given more than once (" + Listed(options.scanFiles) + ")",
               "scanning reads one motif file; give one --scan");
        return false;
    }
    if (options.scanPValue && options.calls) {
        Report(Level::Error, "--pvalue and --fdr are two ways of calling the sites; give one.");
        return false;
    }
    const int onStandardInput = (options.fastaFile && *options.fastaFile == "-") +
                                (*options.scanFile == "-") +
                                (options.controlFile && *options.controlFile == "-");
    if (onStandardInput > 1) {
        Report(Level::Error, "only one of the sequences (-f), the motif file (--scan) and the "
                             "control set (--control) can be read from standard input.");
        return false;
    }
    return true;
}

} // namespace

const Mode& ScanMode() {
    static const Mode mode = [] {
        Mode scan;
        scan.name = "scanning";
        scan.option = "--scan";
        // What scanning reads, its own option first.
        scan.reads = {"--scan",       "-f",
                      "--genome",     "--peaks",
                      "--size",       "--control-peaks",
                      "-b",           "-s",
                      "--control",    "--control-fit",
                      "--fdr",        "--pvalue",
                      "-o",           "--gff3",
                      "--bed",        "--html",
                      "--enrichment", "--no-genome-coordinates",
                      "-q",           "--quiet"};
        scan.ownOptions = {{"scan", &ReadScan}, {"pvalue", &ReadPValue}};
        scan.askFor = "{} calls the sites of known motifs: add --scan <motifFile>.";
        scan.doesNotApply = "{} does not apply to --scan; scanning reads {list}.";
        scan.check = &Check;
        scan.usage = &Usage;
        scan.run = &Run;
        return scan;
    }();
    return mode;
}
