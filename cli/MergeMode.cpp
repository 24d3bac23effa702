#include "MergeMode.h"

#include <iostream>

#include "DiscoveryMode.h"

namespace {

void Usage(std::ostream& out) {
    out << "  --merge <shard>...  Combine shard files into the result of the whole search."
        << std::endl;
}

SearchEnd Run(SearchPipeline& search, const SearchRequest&, std::int64_t seed,
              const std::string& commandLine) {
    return search.Run(seed, commandLine, DiscoveryEngine());
}

// --merge A: the first shard; those after it come as plain arguments.
bool ReadMerge(const char* value, PlovaneOptions& options) {
    options.mergeFiles.push_back(value);
    return true;
}

} // namespace

const Mode& MergeMode() {
    static const Mode mode = [] {
        Mode merge;
        merge.name = "a merge of shards";
        merge.option = "--merge";
        merge.reads = Options(DiscoveryMode().reads, {"--merge"});
        merge.ownOptions = {{"merge", &ReadMerge}};
        merge.discovery = true;
        merge.check = &CheckDiscoveryOptions;
        merge.usage = &Usage;
        merge.run = &Run;
        return merge;
    }();
    return mode;
}
