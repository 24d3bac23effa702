#pragma once

#include <ostream>

#include "SearchReport.h"

// Writes the reported motifs in HOMER's .motif format, one record per motif:
//
//   >TGTGAnnnnnnTCACA<TAB>box_1_1_TGTGAnnnnnnTCACA<TAB>8.123
//   0.948000<TAB>0.002000<TAB>0.002000<TAB>0.048000     (W rows of A C G T)
//
// The third header field is the detection threshold a scanner compares with a window's
// log-odds score, the sum over positions of ln(p(letter) / 0.25) read from the printed
// matrix. It is derived from the motif's own reported sites: the lowest score among them,
// rounded down to three decimals, so that a scanner using the file finds every site the
// search reported. An unknown letter in a site scores as the least likely letter of its
// column and a probability printed as 0 as 0.001, so no site drags the threshold to minus
// infinity. A motif without sites gets the score of its best window (the consensus alone).
class HomerMotifWriter {
  public:
    // Writes every motif in report order; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;

    // The detection threshold written for a motif (see above).
    static double Threshold(const SearchReport::Motif& motif);
};
