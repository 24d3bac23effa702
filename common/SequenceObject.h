#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "strand_modes.h"

// Nucleotide code of one input byte: A 0, C 1, G 2, T 3 (either case), -1 for anything else.
int NucleotideCode(unsigned char letter);
// Upper-case letter of a code: "ACGT" for 0..3, 'N' for every other value.
char NucleotideLetter(int code);
// Complement of a code: 0<->3, 1<->2, -1 for every other value.
int ComplementCode(int code);

// Codes of every character of a text, by the same table as SequenceObject.
std::vector<int> _TranslateSequenceString(const std::string& text);

// The identifier a FASTA header line gives: its first character (normally '>') is
// skipped, then any further '>', blanks and tabs, and the identifier is the word up to the
// next blank or tab, without carriage returns, form feeds or line feeds. Empty when the
// header holds no word (a bare '>').
std::string IdentifierOfHeader(std::string_view header);

// One DNA sequence held as nucleotide codes on both strands, one byte per code. Position i of
// the minus strand pairs with position length-1-i of the input.
class SequenceObject {
  public:
    explicit SequenceObject(const std::string& text);
    // Codes as given (a code outside -128..127 is kept as -1, unknown).
    explicit SequenceObject(const std::vector<int>& codes);

    const std::string& GetID() const { return _id; }
    int Length() const { return _length; }

    // Code at a position of the plus or minus strand; -1 outside the sequence or for any
    // other strand value.
    int GetNucleotideAt(strand_modes strand, int position) const {
        if (position < 0 || position >= _length)
            return -1;
        if (strand == plus_strand)
            return _codes[position];
        if (strand == minus_strand)
            return _codes[_length + position];
        return -1;
    }
    // Codes of positions start..start+n-1; plus_strand selects the input strand, every
    // other value the minus strand. Absent (with a warning) when the range leaves the
    // sequence or n is negative.
    std::optional<std::vector<int>> GetSubSequenceVector(strand_modes strand, int start,
                                                         int n) const;
    // True when positions start..start+n-1 lie in the sequence; otherwise false, with the
    // same warning as GetSubSequenceVector.
    bool CheckRange(strand_modes strand, int start, int n) const;
    // Letters of a stretch; the caller keeps the range inside the sequence.
    std::string GetSubSequenceString(strand_modes strand, int start, int n) const;
    std::string GetSequenceString(strand_modes strand) const;

    // True when every plus-strand code is a known nucleotide.
    bool CheckSequence() const;

    SequenceObject& SetID(const std::string& id);
    // Parses a FASTA header line into identifier and description.
    SequenceObject& SetDescription(const std::string& header);

    // The plus-strand codes for plus_strand, the minus-strand codes for any other value.
    const std::int8_t* begin(strand_modes strand) const { return Codes(strand).data(); }
    const std::int8_t* end(strand_modes strand) const { return Codes(strand).data() + _length; }
    // Whole code table of a strand (same strand rule as begin/end).
    std::span<const std::int8_t> Codes(strand_modes strand) const {
        return {_codes.data() + (strand == plus_strand ? 0 : _length),
                static_cast<std::size_t>(_length)};
    }

  private:
    std::string _TranslateSequenceVector(strand_modes strand, int start, int n) const;
    void _CreateSequenceVector(const std::string& text);
    void _SetReverseComplement();
    void _ParseDescriptionHeader(const std::string& header);

    int _length = 0;
    std::string _id = "unknown";
    std::string _description = "unknown";
    // The plus strand's codes, then the minus strand's.
    std::vector<std::int8_t> _codes;
};
