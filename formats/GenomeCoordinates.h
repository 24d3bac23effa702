#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SearchReport.h"

// Sequences cut from a genome are usually named after the interval they came from,
// chr1:156887119-156887619, with a 0-based start and an exclusive end as in BED (and a
// trailing (+) or (-) when they were cut strand-aware; a (-) sequence is the reverse
// complement of the interval). Genome browsers place a site only in such coordinates, so
// the browser exports translate sites of those sequences into them.
struct GenomeInterval {
    std::string chromosome;
    long long start = 0;  // 0-based
    long long end = 0;    // exclusive
    bool reverse = false; // the sequence is the interval's reverse complement
};

// Where a site lies, in the coordinates a browser export writes: its chromosome (or the
// sequence's own identifier) and a 0-based, end-exclusive span on the input strand of
// that reference, with the site's strand relative to it.
struct SitePlacement {
    std::string reference;
    long long start = 0;
    long long end = 0;
    bool forward = true;
};

class GenomeCoordinates {
  public:
    // The interval an identifier names: chromosome, ':', start, '-', end, optionally (+) or
    // (-); the chromosome is everything before the last ':'. Absent for any other
    // identifier, and for an end not after the start.
    static std::optional<GenomeInterval> Parse(std::string_view identifier);

    // Reads every sequence identifier of a report. A sequence is placed in genome
    // coordinates only when the report asks for them and its identifier names an interval
    // exactly as long as the sequence (another length means the name is not the cut's).
    explicit GenomeCoordinates(const SearchReport& report);

    SitePlacement Place(const SearchReport::Site& site, int width) const;
    // True when at least one sequence is placed in genome coordinates.
    bool AnyPlaced() const;

  private:
    const SearchReport& _report;
    std::vector<std::optional<GenomeInterval>> _intervals;
};
