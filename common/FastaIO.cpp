#include "FastaIO.h"
#include "Log.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of the start of a file without any header the diagnosis looks at.
constexpr std::size_t kOpeningBytes = 64;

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

// What the start of an input without any '>' line looks like, for the user who gave it.
std::string DescribeOpening(std::string_view opening, bool compressed) {
    if (opening.empty())
        return compressed ? "it decompresses to nothing" : "it is empty";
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
    if (std::any_of(opening.begin(), opening.end(),
                    [](char c) { return IsBinaryByte(static_cast<unsigned char>(c)); }))
        return "it looks like binary data, not text";
    std::string firstLine(opening.substr(0, opening.find_first_of("\r\n")));
    return "its first line reads: " + firstLine + (firstLine.size() == opening.size() ? "..." : "");
}

bool IsDroppedFromSequence(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f';
}

} // namespace

FastaIO::FastaIO(const std::string& path, std::size_t blockBytes)
    : _source(std::make_unique<ByteSource>(path, blockBytes)) {
    _name = _source->Name();
    if (!_source->IsOpen()) {
        // A folder opens like a file but its first read fails: it is reported like a file
        // that cannot be opened, not passed off as an empty file.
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
    if (!_source)
        return false;
    const std::string_view block = _source->NextBlock();
    if (block.empty()) {
        if (_source->Failed() && !_failed) {
            _failed = true;
            Log::Errors() << "--Error-- FastaIO: reading " << _name
                          << " failed: " << _source->Error()
                          << "; the sequences read before are not the whole file." << std::endl;
        }
        _pos = _end = nullptr;
        return false;
    }
    _pos = block.data();
    _end = block.data() + block.size();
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
    for (;;) {
        if (_pos == _end && !_Fill()) {
            _atLineStart = true;
            return false;
        }
        const void* found = std::memchr(_pos, '\n', _end - _pos);
        if (found == nullptr) {
            _line.append(_pos, _end);
            _pos = _end;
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
    std::string letters;
    std::string_view piece;
    while (NextLetters(piece)) {
        const char* run = piece.data();
        const char* const end = piece.data() + piece.size();
        while (run < end) {
            const char* stop = std::find_if(run, end, IsDroppedFromSequence);
            letters.append(run, stop);
            run = stop == end ? end : stop + 1;
        }
    }
    if (_failed)
        return nullptr;
    auto sequence = std::make_unique<SequenceObject>(letters);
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
