#pragma once

#include <cstdint>
#include <vector>

#include "SequenceSet.h"

// The letters of a word a seed is made of: `left` letters, a run of `gap` letters that may be
// anything, then `right` letters (none for a word without a gap). Gapped words reach the two
// halves of a spaced palindrome, or two cores of a long motif, that no short word covers.
struct WordShape {
    int left = 0;
    int gap = 0;
    int right = 0;

    int Letters() const { return left + right; } // the letters a word of the shape fixes
    int Length() const { return left + gap + right; }
    // The number of words of the shape: 4 to the letters it fixes.
    int Words() const { return 1 << (2 * Letters()); }
};

// For one shape of word, which sequences of a set hold each word: a posting list of sequence
// indices per word, built once, so that the number of sequences holding a degenerate word
// (the union over its exact words) costs only the postings it visits.
//
// A word is its fixed letters packed two bits each (A 0, C 1, G 2, T 3), first letter
// highest. When the set searches both strands, a word and its reverse complement share one
// list (the one of the smaller of the two): a sequence holds a word when either strand does.
// Only words inside an open window of the set's width count, so the sites of motifs found
// already seed nothing.
class WordPostings {
  public:
    WordPostings(const SequenceSet& set, WordShape shape);

    const WordShape& Shape() const { return _shape; }
    int SetSize() const { return _sequences; }
    bool BothStrands() const { return _bothStrands; }

    // The index whose list holds `word` (the smaller of it and its reverse complement when
    // both strands are searched).
    int Canonical(int word) const;
    // How many sequences hold the exact word.
    int SequencesWith(int word) const;
    // How many sequences hold any of the words letter masks describe: one mask per fixed
    // letter of the shape, bit c set when code c is allowed. Not const: it marks the
    // sequences it has counted in a scratch of its own.
    int SequencesWithAny(const std::vector<std::uint8_t>& masks);

  private:
    void _Visit(int word);

    WordShape _shape;
    bool _bothStrands;
    int _sequences;
    std::vector<int> _offsets;   // list of word w: _postings[_offsets[w] .. _offsets[w+1])
    std::vector<int> _postings;  // sequence indices, ascending within a list
    std::vector<int> _countedIn; // scratch: the count each sequence was last counted in
    int _count = 0;              // the current count's number
    int _hits = 0;               // sequences the current count has found
};

// The reverse complement of a word of `letters` letters packed two bits each.
int ReverseComplementWord(int word, int letters);
