/*
 * Turns DNA text into small integer codes and keeps both strands of a sequence in one table, so
 * that reading the minus strand needs no complementing later. Each constructor fills the first
 * half with the input's codes, sets the length and then derives the second half from it. The
 * accessors pick a half by strand and index into it, and letters are produced from codes only on
 * request. FASTA headers are cut into an identifier and a description here too.
 */
#include "SequenceObject.h"
#include "Log.h"

#include <array>
#include <iostream>
#include <utility>

namespace {

// 256-entry letter-to-code table, built once.
constexpr std::array<signed char, 256> MakeCodeTable() {
    std::array<signed char, 256> table{};
    // The zero-filled table would read every byte as A, so all entries become unknown before the
    // eight known letters are set.
    for (auto& entry : table)
        entry = -1;
    table['A'] = table['a'] = 0;
    table['C'] = table['c'] = 1;
    table['G'] = table['g'] = 2;
    table['T'] = table['t'] = 3;
    return table;
}
constexpr std::array<signed char, 256> kCodeTable = MakeCodeTable();

} // namespace

int NucleotideCode(unsigned char letter) {
    return kCodeTable[letter];
}

char NucleotideLetter(int code) {
    static constexpr char kLetters[] = "ACGT";
    return code >= 0 && code <= 3 ? kLetters[code] : 'N';
}

int ComplementCode(int code) {
    // The codes are numbered so that complements add up to 3: A 0 gives T 3, and C 1 gives G 2.
    return code >= 0 && code <= 3 ? 3 - code : -1;
}

std::vector<int> _TranslateSequenceString(const std::string& text) {
    std::vector<int> codes;
    codes.reserve(text.size());
    for (unsigned char letter : text)
        codes.push_back(NucleotideCode(letter));
    return codes;
}

SequenceObject::SequenceObject(const std::string& text) {
    _CreateSequenceVector(text);
    _SetReverseComplement();
}

SequenceObject::SequenceObject(CodeBuffer plusCodes) : _codes(std::move(plusCodes)) {
    // The length has to be taken before the resize, after which the buffer's size counts both
    // strands.
    _length = static_cast<int>(_codes.size());
    _codes.Resize(2 * _codes.size());
    _SetReverseComplement();
}

SequenceObject::SequenceObject(const std::vector<int>& codes) {
    _length = static_cast<int>(codes.size());
    _codes.Resize(2 * codes.size());
    // The range is checked before narrowing because a plain cast could turn an unknown value into
    // a letter: 256 would become 0, which is A.
    for (std::size_t i = 0; i < codes.size(); ++i)
        _codes[i] = codes[i] >= -128 && codes[i] <= 127 ? static_cast<std::int8_t>(codes[i]) : -1;
    _SetReverseComplement();
}

void SequenceObject::_CreateSequenceVector(const std::string& text) {
    _length = static_cast<int>(text.size());
    _codes.Resize(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        _codes[i] = static_cast<std::int8_t>(NucleotideCode(static_cast<unsigned char>(text[i])));
}

// The minus strand fills the second half of the code table.
void SequenceObject::_SetReverseComplement() {
    // Needs _length and the plus half in place. For AACG, codes 0 0 1 2, position 0 writes 3 to
    // index 7 and position 3 writes 1 to index 4, so the second half reads 1 2 3 3, which is CGTT.
    for (int i = 0; i < _length; ++i)
        _codes[_length + _length - 1 - i] = static_cast<std::int8_t>(ComplementCode(_codes[i]));
}

bool SequenceObject::CheckRange(strand_modes, int start, int n) const {
    // The sum is taken in 64 bits, so a large start and n cannot overflow and slip past the test.
    // A range may end exactly at _length, and n may be 0.
    const long long end = static_cast<long long>(start) + n;
    if (start < 0 || n < 0 || end > _length) {
        Log::Stream() << "Warning: start not within range of the sequence " << _id << ": "
                      << _length << " = " << start << "<->" << end << std::endl;
        return false;
    }
    return true;
}

std::optional<std::vector<int>> SequenceObject::GetSubSequenceVector(strand_modes strand, int start,
                                                                     int n) const {
    if (!CheckRange(strand, start, n))
        return std::nullopt;
    const std::span<const std::int8_t> codes = Codes(strand);
    return std::vector<int>(codes.begin() + start, codes.begin() + start + n);
}

// Does no range check of its own. Unknown codes come out as N, and an n of 0 or less gives an
// empty string.
std::string SequenceObject::_TranslateSequenceVector(strand_modes strand, int start, int n) const {
    const std::span<const std::int8_t> codes = Codes(strand);
    std::string letters;
    letters.reserve(n > 0 ? n : 0);
    for (int i = start; i < start + n; ++i)
        letters.push_back(NucleotideLetter(codes[i]));
    return letters;
}

std::string SequenceObject::GetSubSequenceString(strand_modes strand, int start, int n) const {
    return _TranslateSequenceVector(strand, start, n);
}

std::string SequenceObject::GetSequenceString(strand_modes strand) const {
    return _TranslateSequenceVector(strand, 0, _length);
}

// Looks at the plus half alone, as an unknown code there has an unknown partner on the minus
// strand. An empty sequence passes.
bool SequenceObject::CheckSequence() const {
    for (int i = 0; i < _length; ++i)
        if (_codes[i] == -1)
            return false;
    return true;
}

SequenceObject& SequenceObject::SetID(const std::string& id) {
    _id = id;
    return *this;
}

SequenceObject& SequenceObject::SetDescription(const std::string& header) {
    _ParseDescriptionHeader(header);
    return *this;
}

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\f' || c == '\n';
}

// A blank or a control character: what ends the identifier of a header.
bool EndsWord(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || byte < 0x20 || byte == 0x7f;
}

} // namespace

std::string IdentifierOfHeader(std::string_view header) {
    // Many files in the wild put a blank between '>' and the name ("> chr1 ..."): the
    // name is still the first word, not the empty text before the blank. A header without
    // any blank keeps its first character unless it is '>' (a line that lacks the '>' can
    // only come from a caller, never from a FASTA file).
    const bool hasBlank = header.find_first_of(" \t") != std::string_view::npos;
    std::size_t begin = hasBlank ? 1 : 0;
    while (begin < header.size() && (header[begin] == '>' || EndsWord(header[begin])))
        ++begin;
    std::size_t end = begin;
    while (end < header.size() && !EndsWord(header[end]))
        ++end;
    return std::string(header.substr(begin, end - begin));
}

void SequenceObject::_ParseDescriptionHeader(const std::string& header) {
    _id = IdentifierOfHeader(header);
    // The description keeps the whole header, with any '>' and the identifier, and loses only its
    // line-end characters.
    _description = header;
    std::erase_if(_description, IsLineEnd);
}
