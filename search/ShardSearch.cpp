/*
 * Covers both ends of a search split over processes: running one range of restarts into a shard,
 * and reading shards back for a merge. The request is checked first, because RunShard relies on
 * both the range and the shard path being present. What RunShard stores beside its candidates
 * (fingerprint, total restarts, first and last) is what ReadShards later uses to tell whether the
 * shards belong together and leave no gap.
 */
#include "ShardSearch.h"

#include <iostream>
#include <optional>

#include "Discovery.h"
#include "DiscoverySearch.h"
#include "Log.h"
#include "PendingFile.h"

bool ShardingIsConsistent(const SearchRequest& request) {
    // True when either option is given; past the next check it means that both are.
    const bool sharding = request.restartRange || request.outputs.Of(OutputUse::Shard);
    if (sharding && !(request.restartRange && request.outputs.Of(OutputUse::Shard))) {
        std::cerr << "ERROR: --restart-range and --shard-out go together." << std::endl;
        return false;
    }
    // A shard holds the first motif's restarts; the process that merges shards searches any
    // further motif itself.
    if (sharding && MotifsOf(request) != 1) {
        // In discovery mode MotifsOf already gives 1 for a shard when -n is left out, so only an
        // explicit -n is refused here.
        std::cerr << "ERROR: a search split with --restart-range searches one motif; -n must "
                     "be 1."
                  << std::endl;
        return false;
    }
    if (sharding) {
        // A shard run writes its shard and nothing else: any other output would be ignored.
        for (const OutputRow& row : OutputRows()) {
            if (row.use != OutputUse::Shard && request.outputs[row]) {
                std::cerr << "ERROR: --shard-out writes the shard only; the " << row.role
                          << " is written by --merge." << std::endl;
                return false;
            }
        }
    }
    if (sharding && !request.mergeFiles.empty()) {
        std::cerr << "ERROR: --merge combines shards; it does not make one (--shard-out)."
                  << std::endl;
        return false;
    }
    // A split search is always of discovery mode, and so has its number of restarts.
    const int restarts = RunsOf(request);
    // Both ends of the range count: with 20 restarts, 11-20 passes and 11-21 is refused.
    if (request.restartRange && request.restartRange->second > restarts) {
        std::cerr << "ERROR: --restart-range " << request.restartRange->first << "-"
                  << request.restartRange->second << " goes past the " << restarts
                  << " restarts of the search (-r)." << std::endl;
        return false;
    }
    return true;
}

// Expects at least one file and an empty vector, so that shards[k] is the shard read from
// files[k]; the messages rely on that match.
bool ReadShards(const std::vector<std::string>& files, std::vector<Shard>& shards) {
    for (const std::string& file : files) {
        std::optional<Shard> shard = ShardFile::Read(file);
        if (!shard)
            return false;
        // The first shard is the reference that later ones are compared with.
        if (!shards.empty() && (shard->fingerprint != shards[0].fingerprint ||
                                shard->restarts != shards[0].restarts)) {
            std::cerr << "Error: " << file << " is a shard of another search than " << files[0]
                      << " (other input, settings or number of restarts)." << std::endl;
            return false;
        }
        shards.push_back(std::move(*shard));
    }
    // Every restart exactly once, whatever the order the shards were given in.
    const int restarts = shards[0].restarts;
    // Indexed by restart number, so slot 0 stays unused. A value is the shard's position plus 1,
    // and 0 means not held yet. With shards 1-3 and 3-6, restart 3 already has the value 1 when
    // the second shard comes, and files[0] and files[1] are named.
    std::vector<int> covered(static_cast<std::size_t>(restarts) + 1, 0);
    for (std::size_t k = 0; k < shards.size(); ++k) {
        for (int r = shards[k].first; r <= shards[k].last; ++r) {
            if (covered[r]) {
                std::cerr << "Error: restart " << r << " is in " << files[covered[r] - 1]
                          << " and in " << files[k] << "." << std::endl;
                return false;
            }
            covered[r] = static_cast<int>(k) + 1;
        }
    }
    // Overlaps are ruled out by now, so only gaps remain: shards 1-3 and 5-6 of 6 leave covered[4]
    // at 0.
    for (int r = 1; r <= restarts; ++r) {
        if (!covered[r]) {
            std::cerr << "Error: no shard holds restart " << r << " of " << restarts << "."
                      << std::endl;
            return false;
        }
    }
    return true;
}

SearchEnd RunShard(const SearchRequest& request, std::int64_t seed) {
    Log::Stream() << "Random seed: " << seed << std::endl;
    PendingFile output(*request.outputs.Of(OutputUse::Shard));
    // Comes before the input is prepared, so that a refusal here costs no search time.
    if (!output.Probe())
        return SearchEnd::Refused;
    std::optional<DiscoveryInput> prepared = PrepareDiscovery(request, seed);
    if (!prepared)
        return SearchEnd::Refused;
    const auto [first, last] = *request.restartRange;
    Discovery discovery(prepared->input, *prepared->background, prepared->settings,
                        prepared->control);
    Log::Stream() << "Restarts " << first << " to " << last << " of " << prepared->settings.restarts
                  << "." << std::endl;
    Shard shard;
    shard.fingerprint = discovery.Fingerprint();
    // The total of the whole search, not the size of this range: restarts 11-20 of 40 store 40,
    // which lets the merge notice the missing ones.
    shard.restarts = prepared->settings.restarts;
    shard.first = first;
    shard.last = last;
    shard.candidates = discovery.RunRestarts(first, last);
    // The restarts have been run by now, so a failure is reported as OutputFailed rather than
    // Refused.
    if (!output.Write([&](std::ostream& out) { return ShardFile::Write(shard, out); })) {
        std::cerr << "Error: writing the shard " << output.Path() << " failed; "
                  << output.LeftBehind() << "." << std::endl;
        return SearchEnd::OutputFailed;
    }
    return SearchEnd::Completed;
}
