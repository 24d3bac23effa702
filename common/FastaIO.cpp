#include "FastaIO.h"
#include "Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of the start of a file without any header the diagnosis looks at.
constexpr std::size_t kOpeningBytes = 64;
// A first header line this long is looked at for carriage-return line ends.
constexpr std::size_t kLongHeaderBytes = std::size_t{1} << 16;

void ReportUnreadable(const std::string& path) {
    Log::Errors() << "--Error-- FastaIO::FastaIO() unable to open file: " << path << " for reading!"
                  << std::endl;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A byte no text file holds: control characters other than tab, line feed, vertical tab,
// form feed and carriage return.
bool IsBinaryByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') || c == 0x7f;
}

// What the start of a file says it is, when it is a kind of file often given by mistake;
// null otherwise.
const char* KnownFormatOf(std::string_view opening) {
    struct Signature {
        std::string_view start;
        const char* what;
    };
    static const Signature kSignatures[] = {
        {"BZh", "it looks like bzip2-compressed data, which is not read: decompress it first"},
        {std::string_view("\xFD"
                          "7zXZ\0",
                          6),
         "it looks like xz-compressed data, which is not read: decompress it first"},
        {"\x28\xB5\x2F\xFD", "it looks like zstd-compressed data, which is not read: decompress "
                             "it first"},
        {"PK\x03\x04", "it looks like a zip archive, which is not read: unpack it first"},
        {"BAM\x01", "it looks like a BAM alignment file, not sequences in FASTA format"},
        {"#Veldarine", "it is a Veldarine model or matrix file, not sequences"},
        {"@", "it looks like FASTQ (its first line starts with '@'); convert it to FASTA first"},
    };
    for (const Signature& signature : kSignatures)
        if (StartsWith(opening, signature.start))
            return signature.what;
    return nullptr;
}

// True when a stretch of text holds a carriage return followed by anything but a line feed:
// a line end of a file whose lines end in carriage returns only.
bool HoldsBareCarriageReturn(const char* begin, const char* end) {
    for (const char* at = begin; at < end;) {
        const void* found = std::memchr(at, '\r', end - at);
        if (found == nullptr)
            return false;
        const char* carriageReturn = static_cast<const char*>(found);
        if (carriageReturn + 1 < end && carriageReturn[1] != '\n')
            return true;
        at = carriageReturn + 1;
    }
    return false;
}

// What the start of an input without any '>' line looks like, for the user who gave it.
std::string DescribeOpening(std::string_view opening, bool compressed) {
    if (opening.empty())
        return compressed ? "it decompresses to nothing" : "it is empty";
    if (const char* known = KnownFormatOf(opening))
        return known;
    if (std::any_of(opening.begin(), opening.end(),
                    [](char c) { return IsBinaryByte(static_cast<unsigned char>(c)); }))
        return "it looks like binary data, not text";
    if (opening.find('\n') == std::string_view::npos &&
        HoldsBareCarriageReturn(opening.data(), opening.data() + opening.size()))
        return "its lines end in carriage returns only, without line feeds; convert the line "
               "ends to line feeds (for example tr '\\r' '\\n' < old.fa > new.fa)";
    std::string firstLine(opening.substr(0, opening.find_first_of("\r\n")));
    return "its first line reads: " + firstLine + (firstLine.size() == opening.size() ? "..." : "");
}

// The code NextSequence stores for each byte of a sequence line (ByteKind): 0..3 for a
// nucleotide, -1 for an unknown position, or one of the marks below for what takes more
// than a store.
constexpr std::int8_t kUracilMark = -2;
constexpr std::int8_t kForeignMark = -3;
constexpr std::int8_t kSkippedMark = -4;

constexpr std::array<std::int8_t, 256> MakeReadCodes() {
    std::array<std::int8_t, 256> codes{};
    for (int byte = 0; byte < 256; ++byte) {
        switch (KindOfByte(static_cast<unsigned char>(byte))) {
        case ByteKind::Nucleotide:
        case ByteKind::Unknown:
            codes[byte] = -1;
            break;
        case ByteKind::Uracil:
            codes[byte] = kUracilMark;
            break;
        case ByteKind::Foreign:
            codes[byte] = kForeignMark;
            break;
        case ByteKind::Skipped:
            codes[byte] = kSkippedMark;
            break;
        }
    }
    codes['A'] = codes['a'] = 0;
    codes['C'] = codes['c'] = 1;
    codes['G'] = codes['g'] = 2;
    codes['T'] = codes['t'] = 3;
    return codes;
}
constexpr std::array<std::int8_t, 256> kReadCodes = MakeReadCodes();

// Codes of the letters of a piece of a sequence line, written from out on; the end of what
// was written. Foreign letters and U are counted in census.
std::int8_t* TranslateLetters(std::string_view piece, std::int8_t* out, LetterCensus& census) {
    long long uracils = 0;
    long long foreign = 0;
    for (const char letter : piece) {
        const std::int8_t code = kReadCodes[static_cast<unsigned char>(letter)];
        if (code >= -1) [[likely]] {
            *out++ = code;
        } else if (code == kUracilMark) {
            *out++ = 3;
            ++uracils;
        } else if (code == kForeignMark) {
            *out++ = -1;
            ++foreign;
        }
    }
    census.uracils += uracils;
    census.foreign += foreign;
    return out;
}

} // namespace

FastaIO::FastaIO(const std::string& path, std::size_t blockBytes, ReadingLimits limits)
    : _source(std::make_unique<ByteSource>(path, blockBytes)), _limits(std::move(limits)) {
    _limits.longestRecord = std::min(_limits.longestRecord, SequenceObject::kMaxLength);
    _name = _source->Name();
    if (!_source->IsOpen()) {
        // A folder opens like a file but its first read fails: it is reported like a file
        // that cannot be opened, not passed off as an empty file.
        std::string why = _source->Error();
        if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
            !std::isupper(static_cast<unsigned char>(why[1])))
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        _failure = Diagnostic{Level::Error, "cannot open " + path, why};
        if (!_limits.quietFailures)
            ReportUnreadable(path);
        _source.reset();
        return;
    }
    _open = true;
    std::string opening;
    if (_Fill()) {
        if (StartsWith(std::string_view(_pos, _end - _pos), kByteOrderMark))
            _pos += kByteOrderMark.size();
        opening.assign(_pos, std::min<std::size_t>(kOpeningBytes, _end - _pos));
    }
    if (!_SkipToFirstHeader()) {
        if (!_failed)
            _ReportNoHeader(opening);
        return;
    }
    // A header that is the last line without a line feed yields no record.
    _hasNext = _ReadHeaderLine();
}

FastaIO::~FastaIO() {
    Close();
}

void FastaIO::Close() {
    _source.reset();
    _pos = _end = nullptr;
    _open = false;
    _inRecord = false;
    if (_unnamed > 0) {
        Log::Errors() << "--Warning-- FastaIO: " << _unnamed
                      << (_unnamed == 1 ? " sequence of " : " sequences of ") << _name
                      << (_unnamed == 1 ? " has" : " have")
                      << " no identifier in the header line; named seq<number> after the place "
                         "in the file (the first: seq"
                      << _firstUnnamed << ")." << std::endl;
        _unnamed = 0;
    }
}

bool FastaIO::_Fill() {
    if (!_source || _failed)
        return false;
    _blockStart += static_cast<long long>(_blockSize);
    _blockSize = 0;
    const std::string_view block = _source->NextBlock();
    if (block.empty()) {
        if (_source->Failed() && !_failed) {
            _failed = true;
            _failure =
                Diagnostic{Level::Error, "cannot read " + _name,
                           _source->Error() + "; the sequences read before are not the whole file"};
            if (!_limits.quietFailures)
                Log::Errors() << "--Error-- FastaIO: reading " << _name
                              << " failed: " << _source->Error()
                              << "; the sequences read before are not the whole file." << std::endl;
        }
        _pos = _end = nullptr;
        return false;
    }
    _blockSize = block.size();
    // One pass of memchr per block costs next to nothing against reading the block.
    if (const void* zero = std::memchr(block.data(), '\0', block.size())) {
        _RefuseBinary(block, static_cast<const char*>(zero) - block.data());
        return false;
    }
    _pos = block.data();
    _end = block.data() + block.size();
    return true;
}

void FastaIO::_Refuse() {
    _failed = true;
    _refused = true;
    _hasNext = false;
    _inRecord = false;
    _pos = _end = nullptr;
}

void FastaIO::_RefuseBinary(std::string_view block, std::size_t at) {
    _Refuse();
    Log::Errors() << "Error: " << _name << (_source->Compressed() ? " (gzip-compressed)" : "")
                  << " holds binary data (a NUL byte at byte " << _blockStart + at + 1
                  << "), not text";
    if (_blockStart == 0) {
        if (StartsWith(block, kByteOrderMark))
            block.remove_prefix(kByteOrderMark.size());
        if (const char* known = KnownFormatOf(block)) {
            Log::Errors() << ": " << known << "." << std::endl;
            return;
        }
    }
    Log::Errors() << "; give the sequences as FASTA text." << std::endl;
}

void FastaIO::_RefuseCarriageReturns() {
    _Refuse();
    Log::Errors() << "Error: the lines of " << _name
                  << " end in carriage returns only, without line feeds, so that the whole "
                     "file reads as one line; convert the line ends to line feeds (for example "
                     "tr '\\r' '\\n' < old.fa > new.fa)."
                  << std::endl;
}

bool FastaIO::_WithinLimits(long long recordLength) {
    if (recordLength > _limits.longestRecord) {
        std::string identifier = IdentifierOfHeader(_header);
        if (identifier.empty())
            identifier = "seq" + std::to_string(_records);
        _Refuse();
        Log::Errors() << "Error: record " << _records << " (" << identifier << ") of " << _name
                      << " is longer than " << _limits.longestRecord
                      << " letters, the most one sequence can hold in a search; split it into "
                         "shorter records."
                      << std::endl;
        return false;
    }
    const long long letters = _letters + recordLength;
    _nextCheck = letters + ReadingLimits::kLimitStepLetters;
    if (_limits.fits && !_limits.fits(letters, std::max(_longest, recordLength))) {
        _Refuse();
        return false;
    }
    return true;
}

bool FastaIO::_SkipToFirstHeader() {
    for (;;) {
        if (_pos == _end && !_Fill())
            return false;
        if (_atLineStart) {
            if (*_pos == '>')
                return true;
            _atLineStart = false;
        }
        const void* lineFeed = std::memchr(_pos, '\n', _end - _pos);
        if (lineFeed == nullptr) {
            _pos = _end;
            continue;
        }
        _pos = static_cast<const char*>(lineFeed) + 1;
        _atLineStart = true;
    }
}

bool FastaIO::_ReadHeaderLine() {
    _line.clear();
    // A file whose lines end in carriage returns alone is one line to this reader: its first
    // header would swallow it whole. Such a first header is caught once it grows long, or
    // at the end of the input.
    const bool first = _records == 0;
    for (;;) {
        if (_pos == _end && !_Fill()) {
            _atLineStart = true;
            if (first && !_failed &&
                HoldsBareCarriageReturn(_line.data(), _line.data() + _line.size()))
                _RefuseCarriageReturns();
            return false;
        }
        const void* found = std::memchr(_pos, '\n', _end - _pos);
        if (found == nullptr) {
            const std::size_t before = _line.size();
            _line.append(_pos, _end);
            _pos = _end;
            if (first && _line.size() >= kLongHeaderBytes) {
                // From the last byte checked before, for a carriage return at its end.
                const std::size_t from = before >= kLongHeaderBytes ? before - 1 : 0;
                if (HoldsBareCarriageReturn(_line.data() + from, _line.data() + _line.size())) {
                    _RefuseCarriageReturns();
                    return false;
                }
            }
            continue;
        }
        const char* lineFeed = static_cast<const char*>(found);
        _line.append(_pos, lineFeed);
        _pos = lineFeed + 1;
        _atLineStart = true;
        return true;
    }
}

void FastaIO::_SkipRestOfRecord() {
    std::string_view rest;
    while (NextLetters(rest)) {
    }
}

void FastaIO::_BeginRecord() {
    _header.swap(_line);
    _inRecord = true;
    ++_records;
}

std::string FastaIO::_NameOfUnnamedRecord() {
    if (_unnamed++ == 0)
        _firstUnnamed = _records;
    return "seq" + std::to_string(_records);
}

bool FastaIO::NextRecord(std::string& identifier) {
    if (!_open)
        return false;
    _SkipRestOfRecord();
    if (!_hasNext)
        return false;
    _BeginRecord();
    identifier = IdentifierOfHeader(_header);
    if (identifier.empty())
        identifier = _NameOfUnnamedRecord();
    return true;
}

bool FastaIO::NextLetters(std::string_view& piece) {
    if (!_inRecord)
        return false;
    for (;;) {
        if (_pos == _end && !_Fill()) {
            // The end of the input (or a failed read) ends the record and the file.
            _inRecord = false;
            _hasNext = false;
            return false;
        }
        if (_atLineStart) {
            if (*_pos == '>') {
                _inRecord = false;
                _hasNext = _ReadHeaderLine();
                return false;
            }
            if (*_pos == '\n') { // an empty line
                ++_pos;
                continue;
            }
            _atLineStart = false;
        }
        const void* found = std::memchr(_pos, '\n', _end - _pos);
        const char* stop = found != nullptr ? static_cast<const char*>(found) : _end;
        piece = std::string_view(_pos, stop - _pos);
        _pos = found != nullptr ? stop + 1 : stop;
        _atLineStart = found != nullptr;
        // A line cut by the end of a block may leave only its line feed for the next one.
        if (!piece.empty())
            return true;
    }
}

std::unique_ptr<SequenceObject> FastaIO::NextSequence() {
    if (!_open)
        return nullptr;
    _SkipRestOfRecord();
    if (!_hasNext)
        return nullptr;
    _BeginRecord();
    // The codes are written straight into the block the sequence keeps (no text copy of the
    // letters). Records of a file tend to be alike: room for one as long as the last, both
    // strands, saves growing it step by step.
    constexpr std::size_t kLargestGuess = std::size_t{1} << 20;
    CodeBuffer codes;
    codes.Grow(std::min(2 * _lastLength, kLargestGuess));
    std::size_t length = 0;
    std::string_view piece;
    while (NextLetters(piece)) {
        codes.Grow(length + piece.size());
        length = TranslateLetters(piece, codes.data() + length, _census) - codes.data();
        const auto recordLength = static_cast<long long>(length);
        if ((recordLength > _limits.longestRecord || _letters + recordLength >= _nextCheck) &&
            !_WithinLimits(recordLength))
            return nullptr;
    }
    if (_failed || !_WithinLimits(static_cast<long long>(length)))
        return nullptr;
    codes.SetSize(length);
    _letters += static_cast<long long>(length);
    _longest = std::max(_longest, static_cast<long long>(length));
    _census.positions += static_cast<long long>(length);
    _lastLength = length;
    auto sequence = std::make_unique<SequenceObject>(std::move(codes));
    sequence->SetDescription(_header);
    if (sequence->GetID().empty())
        sequence->SetID(_NameOfUnnamedRecord());
    return sequence;
}

void FastaIO::_ReportNoHeader(std::string_view opening) const {
    Log::Errors() << "--Error-- FastaIO::FastaIO(): no '>' header line found in " << _name
                  << (_source && _source->Compressed() ? " (gzip-compressed)" : "") << ": "
                  << DescribeOpening(opening, _source && _source->Compressed()) << "." << std::endl;
}
