#pragma once

#include <cstdint>

#include "GFFWriter.h"
#include "PWMIO.h"
#include "PlovaneOptions.h"
#include "ReportCollector.h"

// Discovery mode from the command line: loads the sequences and the background, runs the
// discovery, and writes every motif found to the result and matrix files in the search's
// own formats (the comment line extended by E:, support:, fdr: and threshold:). Returns
// the exit status (0, or 255 when the input is refused).
int RunDiscovery(const PlovaneOptions& options, std::int64_t seed, GFFWriter& gff,
                 PWMIO* matrixWriter, ReportCollector* report);
