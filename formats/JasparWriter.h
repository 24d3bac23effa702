#pragma once

#include <ostream>

#include "SearchReport.h"

// Writes the reported motifs in JASPAR format, one record per motif:
//
//   >box_1_1_TGTGA TGTGA
//   A [  0  1 20  0 18 ]
//   C [  1  0  0  1  2 ]
//   G [  0 19  0 20  0 ]
//   T [ 19  0  0  0  0 ]
//
// The header holds the motif's identifier and, as its name, the consensus. The rows are the
// letter counts of the sites the matrix was built from: a count matrix, not probabilities
// multiplied by an invented number of sites.
class JasparWriter {
  public:
    // Writes every motif in report order; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
};
