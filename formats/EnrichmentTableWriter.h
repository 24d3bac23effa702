#pragma once

#include <ostream>
#include <string>

#include "SearchReport.h"

// Writes the ranking of known motifs by enrichment as a tab-separated table with one header
// line, best first:
//
//   rank  motif_id  motif_name  consensus  width  threshold  threshold_p  input_with_site
//   input_sequences  control_with_site  control_sequences  heldout_input_with_site
//   heldout_control_with_site  p_value  E_value  q_value  central_window  central_sites
//   central_expected  central_p_value
//   1  MA0099.3  FOS::JUN  TGAsTCA  7  9.21  2.4e-05  151  600  12  400  74  6  3.1e-19 ...
//
// p, E and q keep two significant digits however small (1.2e-350 is written as such, not
// as 0). The central columns are "." where the sequences were not of one length. Identifiers
// and names are kept to one field: tabs, line ends and other control characters become '_'.
class EnrichmentTableWriter {
  public:
    // False when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
};
