#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MotifNaming.h"
#include "ReportCollector.h"
#include "SearchEnd.h"
#include "SearchRequest.h"
#include "ShardFile.h"

// What a mode searches once its outputs are open and its report is set up: reads and checks
// its input, searches, and adds what it finds to the collector (the shards read by Check are
// the restarts of a merge). Absent, with a message, when the input is refused.
struct SearchEngine {
    bool drawsAtRandom = true; // the seed goes to the log (a scan draws nothing at random)
    std::optional<SearchReport> (*search)(const SearchRequest& request, std::int64_t seed,
                                          const std::vector<Shard>& shards,
                                          ReportCollector report) = nullptr;
};

// A search from its first check to its last output, whatever the mode: the one way every
// search that writes the outputs of a result is checked, run and written.
// The collection discovery names its motifs after when --compare is not given, and the word
// that asks for no naming at all.
inline constexpr const char* kDefaultNaming = "jaspar2024-vertebrates";
inline constexpr const char* kNoComparison = "none";

class SearchPipeline {
  public:
    explicit SearchPipeline(SearchRequest request) : _request(std::move(request)) {}

    // What is refused before any input is read and any output opened: the background model
    // on standard input, an output that names an input (the sequences, the background, a
    // shard to merge) or another output, a split search that does not add up, and shards
    // that do not make one search (read here). False, with a message.
    bool Check();

    // Runs the search checked with the engine of its mode, with every output it asks for. The
    // seed and the command line go into the report.
    SearchEnd Run(std::int64_t seed, const std::string& commandLine, const SearchEngine& engine);

  private:
    // --compare reads its databases; --matches needs it.
    bool _CheckComparison();
    bool _MatchTableAsked() const;

    SearchRequest _request;
    std::vector<Shard> _shards;
    std::optional<MotifNaming> _naming; // the databases of --compare, read by Check
    bool _namedByDefault = false;       // _naming is discovery's default collection
};
