#pragma once

#include <ostream>

#include "BackgroundModel.h"

// Writes a background model as a Markov background file of the MEME suite, so that a
// scanner can be handed the very background a search used:
//
//   # order 0
//   A 0.302
//   ...
//   # order 1
//   AA 0.0912
//   ...
//
// one "WORD FREQUENCY" line per word, words of length 1 to k + 1 for a model of order k
// (the section "order j" holds the words of length j + 1), each section in alphabetical
// order. A reader of the file conditions each letter on the j letters before it through
// f(word + letter) / f(word), so:
//  - the longest words, of length k + 1, are f(w) * P(c | w): the model's frequency of the
//    k-mer w times its transition probability, which gives back exactly the transitions
//    the search scores windows with;
//  - a model file keeps only the frequencies of the k-mers, so the shorter words are
//    derived from those by summing over their trailing letters (marginalising);
//  - for order 0 the single section is the transition row that windows are scored with.
class MemeBackgroundWriter {
  public:
    // false (with a message) for an empty model, or when the stream failed.
    bool Write(const BackgroundModel& model, std::ostream& out) const;
};
