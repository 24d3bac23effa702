#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "SequenceObject.h"

// Reads the records of a FASTA file one at a time, from a plain or gzip-compressed file or
// from standard input (the path "-"), in large blocks and without ever holding the whole
// input. A UTF-8 byte-order mark at the start and any text before the first header are
// ignored; blanks and line-end characters inside sequence lines are dropped.
//
// A header whose identifier is empty (a bare '>') names its record seq<number>, the
// record's 1-based place in the file; one warning per file, written when the reader is
// closed, says how many records were named so.
class FastaIO {
  public:
    // blockBytes: how much is read at a time (the default suits every real input).
    explicit FastaIO(const std::string& path,
                     std::size_t blockBytes = ByteSource::kDefaultBlockBytes);
    ~FastaIO();
    FastaIO(const FastaIO&) = delete;
    FastaIO& operator=(const FastaIO&) = delete;

    void Close();
    // The next record, or null when the reader is closed or exhausted, or reading failed.
    std::unique_ptr<SequenceObject> NextSequence();
    bool IsOpen() const { return _open; }
    bool HasNext() const { return _hasNext; }
    // True once reading broke off partway (damaged or truncated compressed data, a failed
    // read): the records returned are not the whole file. The reason has been written.
    bool Failed() const { return _failed; }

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
    bool _SkipToFirstHeader();
    bool _ReadHeaderLine();
    void _SkipRestOfRecord();
    void _BeginRecord();
    std::string _NameOfUnnamedRecord();
    void _ReportNoHeader(std::string_view opening) const;

    std::unique_ptr<ByteSource> _source;
    std::string _name;          // the path, or "standard input", for messages
    const char* _pos = nullptr; // unread bytes of the current block: [_pos, _end)
    const char* _end = nullptr;
    bool _open = false;
    bool _hasNext = false;
    bool _failed = false;
    bool _atLineStart = true;
    bool _inRecord = false;
    std::string _line;   // between records: the header line of the next record
    std::string _header; // the header line of the current record
    long _records = 0;   // records started so far
    long _unnamed = 0;   // of them, records named by their place
    long _firstUnnamed = 0;
};
