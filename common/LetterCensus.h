#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// What the letters of a sequence file are, counted while it is read, and what that says of
// the file: RNA is read as DNA (U as T) with a note, and a file whose letters are largely no
// nucleotide codes at all (protein, prose) is refused rather than searched or modelled as
// DNA made of the few A, C, G and T it happens to hold.

// What one byte of a sequence line is to a reader.
enum class ByteKind : std::uint8_t {
    Nucleotide, // A, C, G, T in either case
    Uracil,     // U or u: read as T
    Unknown,    // a position of unknown nucleotide: N and the other IUPAC ambiguity codes, X
                // (the letter some tools mask repeats with), and any byte that is no letter
    Foreign,    // a letter that is no nucleotide code (E F I J L O P Q Z in either case)
    Skipped,    // not a position: blank, tab, carriage return, form feed, line feed
};

constexpr ByteKind KindOfByte(unsigned char byte) {
    const char c = static_cast<char>(byte);
    if (std::string_view("ACGTacgt").find(c) != std::string_view::npos)
        return ByteKind::Nucleotide;
    if (c == 'U' || c == 'u')
        return ByteKind::Uracil;
    if (std::string_view(" \t\r\f\n").find(c) != std::string_view::npos)
        return ByteKind::Skipped;
    if (std::string_view("EFIJLOPQZefijlopqz").find(c) != std::string_view::npos)
        return ByteKind::Foreign;
    return ByteKind::Unknown;
}

struct LetterCensus {
    long long positions = 0; // every position of the sequences
    long long foreign = 0;   // of them, letters that are no nucleotide code
    long long uracils = 0;   // of them, U and u
};

// Writes one note on err when the file held U (read as T); false, with an error on err saying
// what the file looks like, when too many of its letters are no nucleotide code. name: the
// file, as messages call it.
bool AcceptLetters(const LetterCensus& census, const std::string& name, std::ostream& err);
