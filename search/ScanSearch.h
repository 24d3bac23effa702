#pragma once

#include <optional>

#include "ReportCollector.h"
#include "SearchReport.h"
#include "SearchRequest.h"

// Scanning known motifs (--scan): reads the motifs of the motif file, the sequences, the
// control (the --control set, or shuffled copies of the input that keep its dinucleotides)
// and the background (-b, or estimated from the data as discovery mode does); calls every
// motif's sites (ScanCalls) and adds each motif to the collector with its sites, their p-
// and q-values, and the enrichment of the sequences with a site over the control. One line
// per motif on the log says the enrichment. Absent, with a message, when an input is refused.
std::optional<SearchReport> RunScanSearch(const SearchRequest& request, ReportCollector report);
