#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MotifNaming.h"
#include "SearchEnd.h"
#include "SearchRequest.h"
#include "ShardFile.h"

// A search from its first check to its last output, in either mode: the one way the
// specified search, discovery mode, a shard of a split search and a merge of shards are
// checked, run and written.
class SearchPipeline {
  public:
    explicit SearchPipeline(SearchRequest request) : _request(std::move(request)) {}

    // What is refused before any input is read and any output opened: the background model
    // on standard input, an output that names an input (the sequences, the background, a
    // shard to merge) or another output, a split search that does not add up, and shards
    // that do not make one search (read here). False, with a message.
    bool Check();

    // Runs the search checked: a shard of it, or the whole search (merging the shards read,
    // if any) with every output it asks for. The seed and the command line go into the
    // report.
    SearchEnd Run(std::int64_t seed, const std::string& commandLine);

  private:
    // --compare reads its databases; --matches needs it.
    bool _CheckComparison();
    bool _MatchTableAsked() const;

    SearchRequest _request;
    std::vector<Shard> _shards;
    std::optional<MotifNaming> _naming; // the databases of --compare, read by Check
};
