#pragma once

#include <vector>

#include "KnownMotif.h"
#include "MotifFileLines.h"

// Reads MEME minimal motif files (version 4 and later):
//
//   MEME version 4
//
//   ALPHABET= ACGT
//   strands: + -
//   Background letter frequencies
//   A 0.303 C 0.183 G 0.209 T 0.306
//
//   MOTIF MA0139.1 CTCF                      (identifier, then an optional name)
//   letter-probability matrix: alength= 4 w= 19 nsites= 17 E= 0
//    0.095  0.318  0.083  0.504               (w rows of A C G T, summing to 1)
//   ...
//   URL http://...
//
// Several files run together (one "MEME version" line each) read as one. The alphabet may
// also be given as a section "ALPHABET ... END ALPHABET" whose core letters are A, C, G, T.
// alength=, w= and nsites= may be left out: without w= the rows run to the first line that
// is not numbers. A "log-odds matrix:" section is passed over; other text between motifs
// (comments, the sections of a full result file) is ignored, but a line of numbers outside
// a matrix is an error: it is a row the declared width leaves out. So is a line that starts
// a motif of another format ('>' header, bracketed row, P0 line): one file, one format.
//
// A motif file whose motifs follow a banner of asterisks and other text (its first line is
// asterisks, a "MEME version" line follows within the first lines) is read the same way,
// except that its tables and diagrams, which hold rows of numbers, are passed over.
class MemeMotifReader {
  public:
    // True when the next line opens a MEME motif file ("MEME version ...").
    static bool Recognises(MotifFileLines& lines);
    // Appends the motifs of the file; false (the fault written) on any fault.
    static bool Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs);

    // The same for a text whose motifs follow a banner of asterisks.
    static bool RecognisesBannerText(MotifFileLines& lines);
    static bool ReadBannerText(MotifFileLines& lines, std::vector<KnownMotif>& motifs);

  private:
    static bool ReadMotifs(MotifFileLines& lines, std::vector<KnownMotif>& motifs, bool bannerText);
};
