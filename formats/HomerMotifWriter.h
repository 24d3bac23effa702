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
// matrix (a probability printed as 0 scores as 0.001, so every score is finite). It is
// chosen so that scanning the searched sequences with the file passes about as many windows
// as the search reported sites:
//
// - Sites called by discovery mode (the motif names its calling rule): the lowest score, at
//   or above the weakest call, at which the windows expected to pass are at most the calls
//   and a tenth. Windows expected to pass are the called sites scoring at least the
//   threshold, plus the background windows expected to: every start of every searched
//   sequence on each searched strand, its letters drawn at the searched letter frequencies,
//   times the chance that such a window scores at least the threshold (from the exact
//   distribution of the score, ScoreDistribution). Where chance windows are few over the
//   weakest call this is the weakest call's score; where they are many, the threshold rises
//   and gives up weak calls until a scan passes about as many windows as were called.
// - The final alignment of a specified search: the lowest score among its sites, so that a
//   scanner using the file finds every site the search reported.
// - A motif without sites: the score of its best window (the consensus alone).
//
// A site's score is read from its letters; an unknown letter scores as the least likely
// letter of its column. The threshold is rounded down to three decimals.
class HomerMotifWriter {
  public:
    // Writes every motif in report order; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;

    // The detection threshold written for a motif of the report (see above).
    static double Threshold(const SearchReport& report, const SearchReport::Motif& motif);
};
