#pragma once

// Which strand of a sequence an operation works on. Passed as a signed integer so that
// values outside the three named ones can reach the accessors, which treat them as
// naming no strand.
enum strand_modes : int {
    plus_strand = 1,   // the sequence as read from the input
    minus_strand = -1, // its reverse complement
    both_strands = 0,  // both strands; the plus strand is always handled first
};

// Whether a search or update over `strand` covers the plus (minus) strand: the strand itself
// or both. Any other value covers neither.
inline bool IncludesPlus(strand_modes strand) {
    return strand == plus_strand || strand == both_strands;
}
inline bool IncludesMinus(strand_modes strand) {
    return strand == minus_strand || strand == both_strands;
}
