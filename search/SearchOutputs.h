#pragma once

#include <memory>
#include <vector>

#include "OutputTable.h"
#include "ReportCollector.h"
#include "SearchOutput.h"

// The outputs of a whole search: one for each row of the output table that the paths name,
// and the result file always (standard output when it is not named). The shard of a split
// search is written by that search alone.
class SearchOutputs final : public ReportListener {
  public:
    explicit SearchOutputs(const OutputPaths& paths);
    SearchOutputs(const SearchOutputs&) = delete;
    SearchOutputs& operator=(const SearchOutputs&) = delete;

    // Opens them in the order of their use (OutputUse), rows of one use in table order;
    // false, with a message, at the first that cannot be written.
    bool Open();
    // Hands the motif to every output, as the search adds it to its report.
    void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) override;
    // Finishes every output, in the order they were opened, even after one has failed;
    // false when any failed (each says so).
    bool Finish(const SearchReport& report);
    // True when some output is written from every motif at the end: only then does the
    // report keep its motifs (with all their sites) to the end of the search.
    bool NeedEveryMotif() const;
    // True when some output written at the end reads every site of every motif.
    bool NeedEverySite() const;

  private:
    std::vector<std::unique_ptr<SearchOutput>> _outputs;
};
