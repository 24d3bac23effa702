#pragma once

#include <optional>
#include <string>
#include <vector>

#include "KnownMotif.h"

// Reads a file of motifs (a database of known factors, or motifs to scan for) in any of the
// formats motif tools exchange: MEME minimal text, JASPAR, TRANSFAC or HOMER, and motif files
// whose MEME motifs follow a banner of asterisks and other text. The format is recognised
// from the first lines of the text, never from the file's name; the file may be plain or
// gzip-compressed, or standard input ("-"). A file holds one format: a line of another
// format's motif is refused, naming the line. No motif is wider than
// MotifRows::kWidestMotif positions.
//
// Every motif comes out as rows of probabilities of A, C, G, T summing to 1: counts are
// divided by their position's total, probabilities are kept as written (a probability of 0
// stays 0; whoever scores with the matrix adds its own pseudo-counts).
//
// Any fault stops the reading with one message naming the file and the line, e.g.
//
//   Error: motifs.meme line 12: the row sums to 0.5; probabilities sum to 1.
//
// and the result is empty: a motif database read in part would silently leave out factors.
// Ids given to more than one motif are kept (each motif also carries its line) and reported
// by one warning.
class MotifFileReader {
  public:
    // The motifs of the file in file order; nothing (the fault written) when the file cannot
    // be read, is in no format read here, is damaged or holds no motif. format, when given,
    // receives the name of the format read ("MEME", "JASPAR", "TRANSFAC", "HOMER").
    static std::optional<std::vector<KnownMotif>> Read(const std::string& path,
                                                       std::string* format = nullptr);
};
