#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CodeBuffer.h"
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
// skipped, then any further '>', blanks and control characters, and the identifier is the
// word up to the next blank or control character (tab, vertical tab, carriage return, any
// byte below 0x20, and 0x7f), so that no control character of a header reaches a result
// file. Empty when the header holds no word (a bare '>').
std::string IdentifierOfHeader(std::string_view header);

// One DNA sequence held as nucleotide codes on both strands, one byte per code. Position i of
// the minus strand pairs with position length-1-i of the input.
class SequenceObject {
  public:
    // The longest sequence a search can index: positions are int, and the code table holds
    // both strands one after the other (index length + position), so that every index into
    // it and every sum of two positions stays within int.
    static constexpr long long kMaxLength = std::numeric_limits<int>::max() / 2;

    explicit SequenceObject(const std::string& text);
    // Codes of the input strand as a reader builds them (at most kMaxLength); the buffer
    // becomes the table of both strands without a second copy of the sequence.
    explicit SequenceObject(CodeBuffer plusCodes);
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
    CodeBuffer _codes;
};
