#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "LetterCensus.h"

// Counts what a Markov background model of order k is estimated from, on the input strand
// of one sequence after another, straight from the text as it is read (no sequence object,
// no copy of the letters):
// - every known nucleotide (A, C, G, T in either case);
// - every oligo of k known nucleotides followed by a known nucleotide, together with that
//   nucleotide (for k = 0, every known nucleotide);
// - for k >= 1, the last k positions of each sequence when they are all known (this oligo
//   has no successor).
// U and u count as T. A position holding any other byte is unknown: it counts as nothing
// and no oligo spans it. Blanks, tabs, carriage returns and form feeds are not positions at
// all, as in the FASTA reader. What the letters were (LetterCensus) is counted on the side.
//
// Counting is integer arithmetic on flat tables indexed by the (k+1)-mer; the tables are
// handed over as doubles (exact: far below 2^53) only once everything is counted.
class OligoCounter {
  public:
    explicit OligoCounter(int order);

    void BeginSequence();
    // A piece of the current sequence's text; a sequence may come in any number of pieces.
    void Add(std::string_view text);
    // A piece of the current sequence as nucleotide codes (0..3 for A, C, G, T; any other
    // value is an unknown position), as a SequenceObject holds its input strand.
    void AddCodes(std::span<const std::int8_t> codes);
    void EndSequence();

    int Order() const { return _order; }
    // Rows of the model: 4^k (4 for k = 0).
    int RowCount() const { return _rowCount; }

    // What the letters counted so far were; asked before TakeCounts.
    LetterCensus Census() const;

    // The counts in the form the estimation works on, releasing the counter's own tables:
    // nucleotide counts (A, C, G, T), oligo counts (one per row) and transition counts (row:
    // the oligo before, column: the nucleotide after).
    void TakeCounts(std::array<double, 4>& nucleotides, std::vector<double>& oligos,
                    std::vector<std::array<double, 4>>& transitions);

  private:
    // Counts count units from first on; classOf gives each unit's class: a nucleotide code
    // 0..3, an unknown position, or no position at all.
    template <typename Unit, typename ClassOf>
    void _Add(const Unit* first, std::size_t count, ClassOf classOf);

    int _order;
    int _rowCount;
    std::uint64_t _wordMask; // the last k+1 codes of a (k+1)-mer index
    // Nucleotides not counted in _following (for k >= 1: the first k of a known run).
    std::array<std::uint64_t, 4> _nucleotides{};
    std::vector<std::uint64_t> _following; // by (k+1)-mer: oligo index * 4 + next code
    std::vector<std::uint64_t> _final;     // by oligo index: last oligos of sequences
    std::uint64_t _word = 0;               // codes of the latest known positions
    std::uint64_t _known = 0;              // known positions in a row, up to the latest
    std::uint64_t _unknown = 0;            // unknown positions
    std::uint64_t _foreign = 0;            // of them, letters that are no nucleotide code
    std::uint64_t _uracils = 0;            // U and u, counted as T
};
