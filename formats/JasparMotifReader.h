#pragma once

#include <vector>

#include "KnownMotif.h"
#include "MotifFileLines.h"

// Reads JASPAR count matrices: a header line per motif, then four rows, one per letter, of
// one count per position.
//
//   >MA0004.1 Arnt
//   A  [ 4 19  0  0  0  0 ]
//   C  [16  0 20  0  0  0 ]
//   G  [ 0  1  0 20  0 20 ]
//   T  [ 0  0  0  0 20  0 ]
//
// The rows may also come without letters or brackets ("4 19 0 0 0 0", then in the order
// A, C, G, T), and a file of four such rows without any header holds one motif named after
// the file. The header gives the id and, after it, the factor's name. Each position's
// counts become probabilities; positions that already sum to 1 (frequency matrices) are
// taken as probabilities.
class JasparMotifReader {
  public:
    // True when the next line is a '>' header or a row of a count matrix.
    static bool Recognises(MotifFileLines& lines);
    // Appends the motifs of the file; false (the fault written) on any fault.
    static bool Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs);
};
