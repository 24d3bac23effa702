#pragma once

#include <ostream>

#include "SearchReport.h"

// Writes the reported motifs in MEME minimal motif format, version 4: the format that
// scanners and motif comparison tools of the field load.
//
//   MEME version 4
//
//   ALPHABET= ACGT
//
//   strands: + -                         ("+" when only the input strand was searched)
//
//   Background letter frequencies
//   A 0.300000 C 0.200000 G 0.200000 T 0.300000
//
//   MOTIF <id> <consensus>
//   letter-probability matrix: alength= 4 w= W nsites= N E= <E-value>
//    0.948000  0.002000  0.002000  0.048000    (W rows of A C G T, six decimals)
//   <empty line>
//
// nsites is the motif's number of sites. E is the motif's E-value when the search estimated
// one; otherwise 0, the value written for motifs whose significance was never estimated
// (as converters from count-matrix databases do): readers need a number there, and 0 keeps
// the motif through any E-value filter a reader applies instead of silently dropping it.
class MemeMotifWriter {
  public:
    // Writes every motif in report order; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
};
