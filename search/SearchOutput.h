#pragma once

#include "SearchReport.h"

// One output of a search, of one row of the output table. It is opened before the search
// starts, so that a path that cannot be written is refused before any work; it is told of
// each motif as the search reports it; and it is finished once the search has completed:
// written in full where it waits for the whole report, and moved into place.
class SearchOutput {
  public:
    virtual ~SearchOutput() = default;

    // False, with a message, when the output cannot be written.
    virtual bool Open() = 0;
    // The motif the search has just added to its report (the last of report.motifs).
    virtual void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) {
        (void)report;
        (void)motif;
    }
    // False, with a message, when the output could not be written in full.
    virtual bool Finish(const SearchReport& report) = 0;
    // True when Finish writes from every motif of the report; an output written motif by
    // motif as they come needs none of them kept.
    virtual bool NeedsEveryMotif() const { return false; }
    // True when Finish reads every site of the motifs it needs. An output that reads only
    // their figures and first sites lets a scan of many motifs keep, of each, the first sites
    // and where all of them lie (SearchReport::Motif::spread).
    virtual bool NeedsEverySite() const { return NeedsEveryMotif(); }
};
