#pragma once

#include <ostream>

#include "SearchReport.h"

// Writes the known motifs each reported motif resembles as a tab-separated table with one
// header line:
//
//   motif_id  target_id  target_name  orientation  offset  p_value  E_value  q_value
//   box_1_1_CACGTG  MA0059.1  MAX::MYC  +  -2  3.1e-09  2.4e-06  2.4e-06
//
// A motif's rows are ordered by E-value, motifs in report order. The orientation is '-'
// when the target's reverse complement faces the motif; the offset is the motif's column
// facing the target's first column as it faces it (negative when the target starts left of
// the motif). Identifiers and names are kept to one field: tabs, line ends and other
// control characters become '_'.
class MatchTableWriter {
  public:
    // False when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
};
