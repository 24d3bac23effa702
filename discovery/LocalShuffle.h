#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SequenceObject.h"

// Copies of sequences shuffled piece by piece: each sequence is cut into pieces of about
// `piece` letters and each piece is shuffled on its own, keeping its k-letter words (see
// KmerShuffle). A motif site is destroyed as by a shuffle of the whole sequence, but the
// composition that changes along a real sequence (a CpG island beside an A/T-rich stretch, a
// C-rich run) stays where it was. A search on such copies finds what a search finds in that
// composition alone, which is what a motif of a small input must be judged against.
std::vector<std::unique_ptr<SequenceObject>>
LocallyShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies, int piece,
                      int k, std::uint64_t seed);
