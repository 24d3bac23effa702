#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"

// The lines of a motif file, numbered from 1, read from a plain or gzip-compressed file or
// from standard input ("-"). Line ends may be "\n" or "\r\n"; a UTF-8 byte-order mark at the
// start is dropped. The readers of the motif formats take their lines from here and report
// every fault through Fail(), so that all messages read the same way:
//
//   Error: motifs.meme line 12: <what is wrong>
//
// A line holding bytes no text has (binary data), or longer than any motif file's line, stops
// the reading with an error: the user gave the wrong file, and it may be huge.
class MotifFileLines {
  public:
    explicit MotifFileLines(const std::string& path);
    MotifFileLines(const MotifFileLines&) = delete;
    MotifFileLines& operator=(const MotifFileLines&) = delete;

    // False when the file could not be opened (the reason has been written).
    bool IsOpen() const { return _source != nullptr; }
    // The path, or "standard input".
    const std::string& Name() const { return _name; }
    // The path as given ("-" for standard input).
    const std::string& Path() const { return _path; }

    // Moves to the next line; false at the end of the input, or when reading failed (see
    // Failed(); the reason has been written).
    bool Next();
    // The current line, without its line end, and its number.
    const std::string& Text() const { return _current.text; }
    long Number() const { return _current.number; }
    // The next call of Next() returns the current line again.
    void Unread();
    // The text of the line `ahead` lines after the current one (0: the next line), without
    // moving; false when the input ends (or fails) before it.
    bool Peek(std::size_t ahead, std::string_view& text);

    // True once reading broke off: damaged compressed data, a failed read, a binary or
    // overlong line.
    bool Failed() const { return _failed; }

    // Writes "Error: <file> line <number>: <message>" and returns false.
    bool Fail(long line, std::string_view message) const;
    // The same for the current line.
    bool Fail(std::string_view message) const { return Fail(_current.number, message); }
    // Writes "Error: <file>: <message>" (a fault of the whole file) and returns false.
    bool FailFile(std::string_view message) const;

    // The longest line read; no motif file comes near it.
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  private:
    struct Line {
        std::string text;
        long number = 0;
    };
    // Reads one more line from the input into `line`; false at the end or on failure.
    bool _ReadLine(Line& line);
    bool _Fill();

    std::string _path;
    std::string _name;
    std::unique_ptr<ByteSource> _source;
    const char* _pos = nullptr; // unread bytes of the current block: [_pos, _end)
    const char* _end = nullptr;
    bool _failed = false;
    bool _ended = false;
    long _lastNumber = 0; // number of the last line taken from the input
    Line _current;
    std::deque<Line> _ahead; // lines read but not yet returned by Next()
};
