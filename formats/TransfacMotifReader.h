#pragma once

#include <vector>

#include "KnownMotif.h"
#include "MotifFileLines.h"

// Reads TRANSFAC matrix records: lines of a two-letter key and its value, "XX" lines between
// groups, "//" at the end of each record.
//
//   AC  M00001
//   XX
//   ID  V$MYOD_01
//   XX
//   NA  MyoD
//   XX
//   P0      A      C      G      T           ("PO" is read as well; it names the columns)
//   01      1      2      2      0      S    (position, counts or probabilities, and an
//   02      2      1      2      0      R     optional consensus letter)
//   ...
//   XX
//   //
//
// The id is the accession (AC), else the identifier (ID), else the name (NA); the factor's
// name is NA, else ID. Keys not needed here (DE, BF, BA, CC, ...) are passed over, and a
// record without a matrix and without AC or ID (a file's opening "VV" record) is skipped.
// The last record may end with the file instead of "//". A line that starts with no key
// ('>', "MOTIF", a row of probabilities) belongs to a motif of another format and is refused:
// a database of two formats run together is never read in part.
class TransfacMotifReader {
  public:
    // True when the next line starts with a two-letter key or "//".
    static bool Recognises(MotifFileLines& lines);
    // Appends the motifs of the file; false (the fault written) on any fault.
    static bool Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs);
};
