#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KnownMotif.h"
#include "MotifComparison.h"
#include "SearchReport.h"

// Names what a search found: every reported motif is compared with every motif of the
// databases given (--compare), and the known motifs it resembles go with it into the report
// (SearchReport::Motif::matches), best first. The first question a biologist asks of a motif
// is which factor it is; this answers it where the motif is reported.
class MotifNaming {
  public:
    // Matches kept per motif: those up to this E-value, at most kMaxMatches of them. A match
    // is called significant up to kSignificantE.
    static constexpr double kKeptE = 10.0;
    static constexpr int kMaxMatches = 20;
    static constexpr double kSignificantE = 0.05;

    // Reads every database, in the order given; nothing (the fault written) when one cannot
    // be read. Read before the search, so that a mistyped file is refused at once.
    static std::optional<MotifNaming> Load(const std::vector<std::string>& files);

    // Compares the motif with the databases against the search's background letter
    // frequencies and fills its matches.
    void Name(SearchReport::Motif& motif, const std::array<double, 4>& background);

    // The line standard error gives a named motif: its best match and E-value, or that none
    // comes near.
    static std::string Summary(const SearchReport::Motif& motif);

    std::size_t DatabaseMotifs() const { return _motifs.size(); }
    const std::vector<std::string>& Files() const { return _files; }

  private:
    std::vector<std::string> _files;
    std::vector<KnownMotif> _motifs; // every database's, in file order
    // Prepared at the first motif named, for the search's background.
    std::optional<ComparisonDatabase> _prepared;
    std::array<double, 4> _preparedFor{};
};
