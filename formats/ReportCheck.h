#pragma once

#include "SearchReport.h"

// Checks that a report is whole before a writer writes a byte of it, so that a damaged
// report gives one message and no half-written file. Each check writes one line naming the
// writer and the fault on the log stream and returns false at the first fault.
class ReportCheck {
  public:
    // Every motif has at least one row; its probabilities (and, with needCounts, its site
    // counts, one row per position) are finite and not negative.
    static bool Motifs(const SearchReport& report, const char* writer, bool needCounts);
    // Every site names a sequence of the report and lies inside it, and its letters are as
    // long as its motif.
    static bool Sites(const SearchReport& report, const char* writer);
    // The same for the sites of one motif of the report, for a writer that writes motif by
    // motif as a search reports them.
    static bool MotifSites(const SearchReport& report, const SearchReport::Motif& motif,
                           const char* writer);
};
