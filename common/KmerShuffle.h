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
//
// With a window of L letters, each sequence is cut into consecutive windows of about L
// letters and each window is shuffled on its own. Since every window keeps its ends, the
// words that span two windows are kept as well, so the whole sequence keeps its word counts;
// and what varies along a real sequence (a CpG island in one half, an A/T-rich stretch in the
// other) stays where it was instead of being spread over the whole copy.
//
// The graph lives in flat buffers that the shuffler keeps between calls, so shuffling many
// sequences or windows allocates nothing once the buffers have grown.
class KmerShuffle {
  public:
    // Words longer than this would leave any real sequence nearly unshuffled.
    static constexpr int kLongestWord = 8;

    // window: letters per window, 0 for the whole sequence as one.
    KmerShuffle(int k, std::uint64_t seed, int window = 0);

    // Codes 0-3 for A, C, G, T and 4 for any other letter, shuffled (window by window).
    std::vector<std::uint8_t> Shuffle(const std::vector<std::uint8_t>& codes);

    // `copies` shuffled versions of every sequence, copy by copy, each in file order.
    std::vector<std::unique_ptr<SequenceObject>>
    ShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies);

  private:
    // Writes a shuffle of codes[0, n) to out[0, n) (which must not overlap codes).
    void _ShuffleRun(const std::uint8_t* codes, std::size_t n, std::uint8_t* out);
    // Writes a shuffle of codes[0, n) to out[0, n), window by window.
    void _ShuffleWindows(const std::uint8_t* codes, std::size_t n, std::uint8_t* out);

    int _k;
    int _window;
    SplitMix64 _random;
    // The graph of one run, reused: vertex of every (k-1)-letter word (-1: not seen), the
    // words seen (to reset that table), each vertex's last letter, its successors in
    // sequence order (compressed rows), its chosen exit, and the walk's progress.
    std::vector<int> _vertexOf;
    std::vector<std::uint32_t> _seenWords;
    std::vector<std::uint8_t> _lastLetter;
    std::vector<int> _path;
    std::vector<int> _edgeStart;
    std::vector<int> _edges;
    std::vector<int> _exitEdge;
    std::vector<char> _inTree;
    std::vector<int> _used;
};
