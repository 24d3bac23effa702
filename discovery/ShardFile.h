#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Discovery.h"

// The refined restarts of one part of a discovery search, so that restarts can run in
// separate processes (or machines) and be merged into exactly the result one process would
// give. A text file, versioned, every number written exactly (hexadecimal floating point):
//
//   #Veldarine discovery shard 1
//   input <16 hex digits: fingerprint of the sequences, background and settings>
//   restarts <R> range <first> <last>
//   restart <number> <seed> <sequences searched> <found 0|1> <phase shift> <rounds>
//   refined <fraction> <log-likelihood ratio> <control ratio> <excess>
//   sites <n> then n triples: <sequence> <strand + or -> <start>
//   matrix <W> then W rows of A C G T probabilities
//   counts <W> then W rows of weighted letter counts
//   ... one block per restart, in restart order ...
//   #end
//
// The closing line tells a complete file from one cut short. A restart's block is written and
// read by RestartCodec, which also carries jobs and results between processes.
struct Shard {
    std::uint64_t fingerprint = 0;
    int restarts = 0;
    int first = 0, last = 0;
    std::vector<RestartCandidate> candidates; // restarts first..last, in order
};

class ShardFile {
  public:
    static bool Write(const Shard& shard, std::ostream& out);
    // The shard in a file; absent, with a message naming the file (and line), when the file
    // cannot be read or is not a complete shard of this version.
    static std::optional<Shard> Read(const std::string& path);
};
