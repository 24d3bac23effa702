#pragma once

#include <optional>

#include "ReportCollector.h"
#include "SearchReport.h"
#include "SearchRequest.h"

// The specified search: request.runs runs of the Gibbs sampler over the sequences, each
// searching request.motifs motifs, masks keeping the motifs of one run apart. Reads and
// checks its input (announcing the file and each record), and adds each motif found to the
// collector as soon as it is found, so that it reaches the outputs while the search goes
// on. Returns the collector's report; absent, with a message, when the input is refused.
std::optional<SearchReport> RunSpecifiedSearch(const SearchRequest& request,
                                               ReportCollector report);
