#include "SpecifiedMode.h"

#include "OutputTable.h"
#include "SpecifiedSearch.h"

namespace {

std::optional<SearchReport> Search(const SearchRequest& request, std::int64_t,
                                   const std::vector<Shard>&, ReportCollector report) {
    return RunSpecifiedSearch(request, std::move(report));
}

SearchEnd Run(SearchPipeline& search, const SearchRequest&, std::int64_t seed,
              const std::string& commandLine) {
    return search.Run(seed, commandLine, SearchEngine{true, &Search});
}

// The classic options, the progress options and every output but the shard and the ranking
// of known motifs.
std::vector<std::string> SpecifiedOptions() {
    std::vector<std::string> options = {
        "-f",        "-b", "-p", "-w", "-n",      "-s",        "-x",
        "-r",        "-M", "-S", "-q", "--quiet", "--verbose", "--no-genome-coordinates",
        "--estimate"};
    // The sequences cut from a genome around peaks, in place of -f.
    options.insert(options.end(), {"--genome", "--peaks", "--size"});
    for (const OutputRow& row : OutputRows()) {
        // The shard is of a discovery search; the ranking of known motifs, of a scan.
        if (row.use == OutputUse::Shard || row.section == UsageSection::Scanning)
            continue;
        options.push_back(row.shortOption != 0 ? std::string("-") + row.shortOption
                                               : std::string("--") + row.longOption);
    }
    return options;
}

} // namespace

const Mode& SpecifiedMode() {
    static const Mode mode = [] {
        Mode specified;
        specified.name = "the specified search";
        specified.reads = SpecifiedOptions();
        specified.needsBackground = true;
        specified.run = &Run;
        return specified;
    }();
    return mode;
}
