#pragma once

#include "SearchShape.h"

// What discovery holds in memory and how long it runs, by the shape of its input, worked out
// from the same rules its constructor and restarts follow (the hold-out or folds by the
// number of sequences, the shuffled controls of ShuffledControl, the restarts' subsets and
// threads): beside the code that allocates, so that a change there is seen here.
class DiscoveryFootprint {
  public:
    // Bytes discovery holds at its peak (no margin, no background model).
    static long long Bytes(const SearchShape& shape);
    // Nanoseconds of the search for its first motif.
    static double Nanoseconds(const SearchShape& shape);
    // Threads that run restarts (and word seeds, up to eight) at once.
    static long long RestartThreads(const SearchShape& shape);
};
