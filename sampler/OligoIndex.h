#pragma once

// Oligos as numbers: the k letters of a strand from a start read as a base-4 number, the first
// letter the most significant digit (A 0, C 1, G 2, T 3). The background model's tables are
// indexed this way by the k letters before a position.

#include <string>

#include "SequenceObject.h"
#include "strand_modes.h"

namespace VELDARINE {

// Oligo index (first nucleotide most significant base-4 digit) of positions
// start..start+k-1 of a strand; -1 on an unknown nucleotide or past the end.
int Site2Index(const SequenceObject& sequence, strand_modes strand, int start, int k);
// Writes the k letters of an oligo index into the first k characters of text.
void Index2Site(std::string& text, int index, int k);

} // namespace VELDARINE
