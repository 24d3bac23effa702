#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "Diagnostic.h"
#include "LetterCensus.h"
#include "SequenceObject.h"

// Bounds on what NextSequence may hold, checked while the letters come in, so that an input
// too large is refused as it is read instead of after it has taken the memory.
struct ReadingLimits {
    // The longest record (at most SequenceObject::kMaxLength): a longer one is refused as
    // soon as it grows past this, naming the file, the record and the bound.
    long long longestRecord = SequenceObject::kMaxLength;
    // Asked with the letters read so far and the longest record so far, the current one
    // included, whenever another kLimitStepLetters letters have come and at the end of each
    // record; false refuses the input, the callable having said why. Empty: no such bound.
    std::function<bool(long long letters, long long longest)> fits;
    static constexpr long long kLimitStepLetters = 1LL << 20;
    // A file that cannot be opened, or breaks off partway, is only recorded
    // (FastaIO::Failure), for the caller to report once in its own words, instead of the
    // reader's own line on standard error.
    bool quietFailures = false;
};

// Reads the records of a FASTA file one at a time, from a plain or gzip-compressed file or
// from standard input (the path "-"), in large blocks and without ever holding the whole
// input. A UTF-8 byte-order mark at the start and any text before the first header are
// ignored; blanks and line-end characters inside sequence lines are dropped.
//
// A header whose identifier is empty (a bare '>') names its record seq<number>, the
// record's 1-based place in the file; one warning per file, written when the reader is
// closed, says how many records were named so.
//
// Input that is no text is refused as soon as it shows: a NUL byte anywhere (no text file
// holds one), or line ends that are carriage returns only (which would make the whole file
// one header line). NextSequence reads U and u as T and counts what LetterCensus judges.
class FastaIO {
  public:
    // blockBytes: how much is read at a time (the default suits every real input).
    explicit FastaIO(const std::string& path,
                     std::size_t blockBytes = ByteSource::kDefaultBlockBytes,
                     ReadingLimits limits = {});
    ~FastaIO();
    FastaIO(const FastaIO&) = delete;
    FastaIO& operator=(const FastaIO&) = delete;

    void Close();
    // The next record, or null when the reader is closed or exhausted, or reading failed.
    std::unique_ptr<SequenceObject> NextSequence();
    bool IsOpen() const { return _open; }
    // Why the file could not be opened ("cannot open x.fa: no such file or directory") or
    // read whole ("cannot read x.fa.gz: ... the file is truncated; ..."); nothing while all
    // is well.
    const Status& Failure() const { return _failure; }
    bool HasNext() const { return _hasNext; }
    // True once reading broke off partway (damaged or truncated compressed data, a failed
    // read, a refusal): the records returned are not the whole file. The reason has been
    // written.
    bool Failed() const { return _failed; }
    // True when the input was refused for what it holds (binary data, carriage-return line
    // ends, a record or a total beyond the limits); the reason has been written.
    bool Refused() const { return _refused; }
    // The path, or "standard input", as messages name the input.
    const std::string& Name() const { return _name; }
    // What the letters of the records NextSequence has returned are.
    const LetterCensus& Census() const { return _census; }

    // Streaming access for a caller that looks at every letter once and keeps nothing (the
    // model builder), without building a SequenceObject:
    // NextRecord starts the next record and gives the identifier NextSequence would give;
    // false when the reader is closed or exhausted. Any unread rest of the previous record
    // is skipped.
    bool NextRecord(std::string& identifier);
    // The next piece of the current record's sequence lines, false at the end of the
    // record. Pieces hold no line feeds, but may hold blanks, tabs, carriage returns and
    // form feeds, which are not positions of the sequence. Valid until the next call.
    bool NextLetters(std::string_view& piece);

  private:
    bool _Fill();
    void _Refuse();
    void _RefuseBinary(std::string_view block, std::size_t at);
    void _RefuseCarriageReturns();
    bool _WithinLimits(long long recordLength);
    bool _SkipToFirstHeader();
    bool _ReadHeaderLine();
    void _SkipRestOfRecord();
    void _BeginRecord();
    std::string _NameOfUnnamedRecord();
    void _ReportNoHeader(std::string_view opening) const;

    std::unique_ptr<ByteSource> _source;
    ReadingLimits _limits;
    Status _failure;
    std::string _name;          // the path, or "standard input", for messages
    long long _blockStart = 0;  // bytes of the input before the current block
    std::size_t _blockSize = 0; // bytes of the current block
    const char* _pos = nullptr; // unread bytes of the current block: [_pos, _end)
    const char* _end = nullptr;
    bool _open = false;
    bool _hasNext = false;
    bool _failed = false;
    bool _refused = false;
    bool _atLineStart = true;
    bool _inRecord = false;
    std::string _line;   // between records: the header line of the next record
    std::string _header; // the header line of the current record
    long _records = 0;   // records started so far
    long _unnamed = 0;   // of them, records named by their place
    long _firstUnnamed = 0;
    // Of the records NextSequence returned:
    LetterCensus _census;
    long long _letters = 0;                                  // their letters
    long long _longest = 0;                                  // the longest
    long long _nextCheck = ReadingLimits::kLimitStepLetters; // letters at which to ask next
    std::size_t _lastLength = 0;
};
