#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KnownMotif.h"
#include "MotifFileLines.h"

// Reads motif files of HOMER's .motif format: a header line per motif, then one row of the
// probabilities of A, C, G, T per position (tabs or blanks between the numbers).
//
//   >CCGCGTGG<TAB>CTCF(Zf)/CD4+-CTCF-ChIP-Seq/Source<TAB>8.504<TAB>...
//   0.054<TAB>0.600<TAB>0.300<TAB>0.046
//   ...
//
// The header holds the consensus, the motif's name and the detection threshold a window's
// log-odds score is compared with; later fields are not needed. The name is the motif's id;
// the factor's name is the part before any '/', ',' or '(' ("CTCF"). A header without a
// name field takes the consensus as id.
class HomerMotifReader {
  public:
    // True when the next line is a '>' header that this format's reader should take: its
    // third tab-separated field is a number, or the rows up to the next header are rows of
    // four probabilities.
    static bool Recognises(MotifFileLines& lines);
    // Appends the motifs of the file; false (the fault written) on any fault.
    static bool Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs);

    // The factor's name in a HOMER motif name: "CTCF(Zf)/CD4+-CTCF-ChIP-Seq/Source" gives
    // "CTCF"; a name with none of the separators stays as it is.
    static std::string FactorName(std::string_view motifName);
};
