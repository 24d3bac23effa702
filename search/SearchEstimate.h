#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "MemoryEstimate.h"
#include "SearchEnd.h"
#include "SearchRequest.h"

// What a search would take, asked without searching (--estimate): a workflow or a cluster
// job script sizes its jobs by the program's own figures instead of a copy of its formula.
// The inputs are only counted as they stream by (no sequence is kept, no table made, no
// memory limit applied), so that a job larger than the machine that plans it can be sized.

// The shape of a FASTA file as a search reads it; absent, with a message, when it cannot be
// opened or read whole.
std::optional<SequenceShape> ShapeOfFile(const std::string& path);

// Writes the estimate of the search the request describes, one figure a line, a name and a
// tab before each:
//
//   memory_bytes  the memory the search needs at its peak, with its margin
//   minutes       about how long it runs
//   letters       the letters it reads: its input's and its control set's
//
// Refused, with a message, for a scan (which has no time estimate) or when an input cannot
// be read.
SearchEnd PrintSearchEstimate(const SearchRequest& request, std::ostream& out);
