#include "SearchRequest.h"

#include "Discovery.h"

int RunsOf(const SearchRequest& request) {
    return request.runs.value_or(request.discover ? DiscoverySettings().restarts : 1);
}

int MotifsOf(const SearchRequest& request) {
    if (request.motifsGiven || !request.discover)
        return request.motifs;
    // Shards hold the restarts of the first motif only.
    const bool sharded = request.outputs.Of(OutputUse::Shard) || !request.mergeFiles.empty();
    return sharded ? 1 : DiscoverySettings().motifs;
}
