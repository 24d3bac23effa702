#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GFFWriter.h"
#include "PWMIO.h"
#include "PlovaneOptions.h"
#include "ReportCollector.h"
#include "ShardFile.h"

// Discovery mode from the command line: loads the sequences and the background, runs the
// discovery, and writes every motif found to the result and matrix files in the search's
// own formats (the comment line extended by E:, support:, fdr: and threshold:). Returns
// the exit status (0, or 255 when the input is refused).
int RunDiscovery(const PlovaneOptions& options, std::int64_t seed, GFFWriter& gff,
                 PWMIO* matrixWriter, ReportCollector* report, const std::vector<Shard>& shards);

// Reads shard files for a merge and checks that they are of one search and hold every
// restart exactly once; false, with a message naming the file, otherwise.
bool ReadShards(const std::vector<std::string>& files, std::vector<Shard>& shards);

// --restart-range A-B --shard-out FILE: runs restarts A to B of the first motif and writes
// them to the shard file (in full or not at all). Returns the exit status.
int RunShard(const PlovaneOptions& options, std::int64_t seed);
