#include "SearchRequest.h"

#include <algorithm>
#include <thread>

#include "Discovery.h"

int RunsOf(const SearchRequest& request) {
    return request.runs.value_or(request.discover ? DiscoverySettings().restarts : kSpecifiedRuns);
}

int MotifsOf(const SearchRequest& request) {
    if (request.motifsGiven || !request.discover)
        return request.motifs;
    // A shard holds the restarts of the first motif only; merging shards, the search goes on
    // to further motifs as one process would.
    const bool shard = request.outputs.Of(OutputUse::Shard) || request.restartRange;
    return shard ? 1 : DiscoverySettings().motifs;
}

int ThreadsOf(const SearchRequest& request) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return request.threads.value_or(std::max(cores, 1));
}
