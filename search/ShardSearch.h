#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SearchEnd.h"
#include "SearchRequest.h"
#include "ShardFile.h"

// One discovery search split over processes: each runs some of the restarts of the first
// motif and writes them to a shard file (--restart-range A-B --shard-out FILE); one more
// process merges the shards (--merge) into the result one process would have given.

// A split search searches one motif; a shard names its restarts and where they go; a merge
// takes shards and makes none. False, with a message, otherwise.
bool ShardingIsConsistent(const SearchRequest& request);

// Reads the shard files of a merge and checks that they are of one search and hold every
// restart exactly once; false, with a message naming the file, otherwise.
bool ReadShards(const std::vector<std::string>& files, std::vector<Shard>& shards);

// Runs the restarts of the request's range and writes them to its shard file, in full or
// not at all.
SearchEnd RunShard(const SearchRequest& request, std::int64_t seed);
