#pragma once

#include "Mode.h"

// Discovery mode (--discover): restarts of the sampler, refinement, width fitting and site
// calls with a measured false-discovery rate, against shuffled copies of the input or a
// control set. A shard of a split search (--restart-range with --shard-out) is a discovery
// search too: it runs the restarts of its range and writes them.
const Mode& DiscoveryMode();

// The rules between the options of a discovery search (of a merge as well): one site-calling
// rule, one way of giving the width, at most one input on standard input, and the bounds of
// -r and -n that the numbering of restarts needs. False, with a message, when refused.
bool CheckDiscoveryOptions(const PlovaneOptions& options);

// Discovery's engine, with the restarts of merged shards when there are.
SearchEngine DiscoveryEngine();
