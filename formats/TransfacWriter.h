#pragma once

#include <ostream>

#include "SearchReport.h"

// Writes the reported motifs as TRANSFAC matrix records, one per motif:
//
//   AC  box_1_1_TGTGA
//   XX
//   ID  box_1_1_TGTGA
//   XX
//   DE  TGTGA
//   XX
//   P0      A      C      G      T
//   01      0      1      0     19      T
//   ...                                  (one row per position: counts, consensus letter)
//   XX
//   BA  20 sites in 12 sequences
//   XX
//   //
//
// The rows are the letter counts of the sites the matrix was built from. Keys and values are
// separated by two spaces, as strict readers of the format require.
class TransfacWriter {
  public:
    // Writes every motif in report order; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
};
