#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SequenceObject.h"
#include "SplitMix64.h"

// Shuffles that keep every k-letter word count of a sequence (for k = 2, every dinucleotide)
// and its first and last k - 1 letters: a random Eulerian walk through the graph whose
// vertices are the (k-1)-letter words and whose edges are the sequence's k-letter words
// (the construction of Altschul and Erickson, with the final exits drawn as a random
// spanning tree by Wilson's algorithm). Such shuffles keep the local composition that a
// Markov background of order k - 1 describes and destroy longer patterns such as motif
// sites. Unknown letters are a fifth symbol, so their number and neighbours are kept too.
class KmerShuffle {
  public:
    KmerShuffle(int k, std::uint64_t seed) : _k(k < 1 ? 1 : k), _random(seed) {}

    // Codes 0-3 for A, C, G, T and 4 for any other letter, shuffled.
    std::vector<std::uint8_t> Shuffle(const std::vector<std::uint8_t>& codes);

    // `copies` shuffled versions of every sequence, copy by copy, each in file order.
    std::vector<std::unique_ptr<SequenceObject>>
    ShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies);

  private:
    int _k;
    SplitMix64 _random;
};
