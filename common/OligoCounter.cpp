#include "OligoCounter.h"

#include "BackgroundModel.h"
#include "LetterCensus.h"

namespace {

// What a byte of sequence text is: a nucleotide code 0..3, an unknown position, no position
// at all, a letter that is no nucleotide code (an unknown position, counted), or U (read as
// T, counted). Classes from kUnknown on take the loops' rare branch.
constexpr signed char kUnknown = 4;
constexpr signed char kSkipped = 5;
constexpr signed char kForeign = 6;
constexpr signed char kUracil = 7;

constexpr std::array<signed char, 256> MakeByteClasses() {
    std::array<signed char, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        switch (KindOfByte(static_cast<unsigned char>(byte))) {
        case ByteKind::Nucleotide:
        case ByteKind::Unknown:
            classes[byte] = kUnknown;
            break;
        case ByteKind::Uracil:
            classes[byte] = kUracil;
            break;
        case ByteKind::Foreign:
            classes[byte] = kForeign;
            break;
        case ByteKind::Skipped:
            classes[byte] = kSkipped;
            break;
        }
    }
    classes['A'] = classes['a'] = 0;
    classes['C'] = classes['c'] = 1;
    classes['G'] = classes['g'] = 2;
    classes['T'] = classes['t'] = 3;
    return classes;
}
constexpr std::array<signed char, 256> kByteClasses = MakeByteClasses();

// The same classes for nucleotide codes, read as bytes: 0..3 are nucleotides, every other
// code (-1 among them) an unknown position.
constexpr std::array<signed char, 256> MakeCodeClasses() {
    std::array<signed char, 256> classes{};
    for (auto& entry : classes)
        entry = kUnknown;
    for (signed char code = 0; code < 4; ++code)
        classes[static_cast<unsigned char>(code)] = code;
    return classes;
}
constexpr std::array<signed char, 256> kCodeClasses = MakeCodeClasses();

// The rare classes: the tallies they go to, and the nucleotide code counted for them (U is
// T), or -1 when no nucleotide is counted. Any position other than a nucleotide breaks the
// run of known nucleotides.
struct RareTallies {
    std::uint64_t unknown;
    std::uint64_t foreign;
    std::uint64_t uracils;

    int Take(int byteClass, std::uint64_t& known) {
        if (byteClass == kUracil) {
            ++uracils;
            return 3;
        }
        if (byteClass != kSkipped) {
            known = 0;
            ++(byteClass == kForeign ? foreign : unknown);
        }
        return -1;
    }
};

} // namespace

OligoCounter::OligoCounter(int order)
    : _order(order), _rowCount(BackgroundRowCount(order)),
      _wordMask(order >= 1 ? static_cast<std::uint64_t>(_rowCount) * 4 - 1 : 3) {
    if (_order >= 1) {
        _following.assign(static_cast<std::size_t>(_rowCount) * 4, 0);
        _final.assign(static_cast<std::size_t>(_rowCount), 0);
    }
}

void OligoCounter::BeginSequence() {
    _word = 0;
    _known = 0;
}

void OligoCounter::Add(std::string_view text) {
    _Add(text.data(), text.size(),
         [](char byte) { return kByteClasses[static_cast<unsigned char>(byte)]; });
}

void OligoCounter::AddCodes(std::span<const std::int8_t> codes) {
    _Add(codes.data(), codes.size(),
         [](std::int8_t code) { return kCodeClasses[static_cast<unsigned char>(code)]; });
}

template <typename Unit, typename ClassOf>
void OligoCounter::_Add(const Unit* first, std::size_t count, ClassOf classOf) {
    const Unit* const last = first + count;
    // Locals, so that the loop keeps them in registers.
    std::array<std::uint64_t, 4> nucleotides = _nucleotides;
    RareTallies rare{_unknown, _foreign, _uracils};
    std::uint64_t known = _known;
    if (_order == 0) {
        for (const Unit* unit = first; unit != last; ++unit) {
            int code = classOf(*unit);
            if (code >= 4) [[unlikely]] {
                code = rare.Take(code, known);
                if (code < 0)
                    continue;
            }
            ++nucleotides[code];
        }
    } else {
        std::uint64_t word = _word;
        const std::uint64_t mask = _wordMask;
        const std::uint64_t context = static_cast<std::uint64_t>(_order);
        std::uint64_t* const following = _following.data();
        for (const Unit* unit = first; unit != last; ++unit) {
            int code = classOf(*unit);
            if (code >= 4) [[unlikely]] {
                code = rare.Take(code, known);
                if (code < 0)
                    continue;
            }
            word = ((word << 2) | static_cast<std::uint64_t>(code)) & mask;
            // Counted once k known nucleotides precede this one. A nucleotide counted here
            // is counted as a nucleotide when the tables are handed over (column sums), so
            // the loop does one increment per letter, not two.
            if (++known > context)
                ++following[word];
            else
                ++nucleotides[code];
        }
        _word = word;
    }
    _known = known;
    _nucleotides = nucleotides;
    _unknown = rare.unknown;
    _foreign = rare.foreign;
    _uracils = rare.uracils;
}

void OligoCounter::EndSequence() {
    if (_order >= 1 && _known >= static_cast<std::uint64_t>(_order))
        ++_final[_word & (static_cast<std::uint64_t>(_rowCount) - 1)];
}

LetterCensus OligoCounter::Census() const {
    std::uint64_t known = 0;
    for (std::uint64_t count : _nucleotides)
        known += count;
    for (std::uint64_t count : _following)
        known += count;
    LetterCensus census;
    census.positions = static_cast<long long>(known + _unknown + _foreign);
    census.foreign = static_cast<long long>(_foreign);
    census.uracils = static_cast<long long>(_uracils);
    return census;
}

void OligoCounter::TakeCounts(std::array<double, 4>& nucleotides, std::vector<double>& oligos,
                              std::vector<std::array<double, 4>>& transitions) {
    std::array<std::uint64_t, 4> known = _nucleotides;
    if (_order >= 1)
        for (std::size_t word = 0; word < _following.size(); ++word)
            known[word & 3] += _following[word];
    for (int c = 0; c < 4; ++c)
        nucleotides[c] = static_cast<double>(known[c]);
    oligos.assign(_rowCount, 0.0);
    transitions.assign(_rowCount, std::array<double, 4>{});
    if (_order == 0) {
        // No context: every row holds the nucleotide counts.
        for (int r = 0; r < _rowCount; ++r)
            transitions[r] = nucleotides;
        for (int c = 0; c < 4; ++c)
            oligos[c] = nucleotides[c];
        return;
    }
    for (int r = 0; r < _rowCount; ++r) {
        const std::uint64_t* row = &_following[static_cast<std::size_t>(r) * 4];
        for (int c = 0; c < 4; ++c)
            transitions[r][c] = static_cast<double>(row[c]);
        oligos[r] = static_cast<double>(row[0] + row[1] + row[2] + row[3] + _final[r]);
    }
    std::vector<std::uint64_t>().swap(_following);
    std::vector<std::uint64_t>().swap(_final);
}
