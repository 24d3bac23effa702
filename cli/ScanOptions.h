#pragma once

#include <optional>
#include <ostream>

#include "PlovaneOptions.h"

// The command line of scanning known motifs (--scan): its usage lines, and the rules between
// its options.

// The usage lines of scanning.
void PrintScanUsage(std::ostream& out);

// With --scan: refuses every option scanning does not read (--discover and every option of
// the sampler's searches among them: they would be ignored), --pvalue beside --fdr, and two
// inputs both on standard input. Without --scan: refuses --pvalue. Returns the exit status
// when the command line is refused, with a message.
std::optional<int> CheckScanOptions(const PlovaneOptions& options);
