#pragma once

#include "Mode.h"

// Merging the shards of a discovery search split over processes (--merge A B ...): the
// restarts the shards hold take the place of the first motif's own, and the search goes on
// as one process would have. It reads every option of discovery mode (the shards and the
// merge must be given the same search) and its own.
const Mode& MergeMode();
