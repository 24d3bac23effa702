/*
 * Cuts the byte blocks of a ByteSource into cleaned, numbered lines and hands them out one at a
 * time, with lookahead. Next() and Peek() both draw on _ReadLine(), which calls _Fill() whenever
 * the current block is used up. Lines read early or put back wait in _ahead, and Next() empties
 * that queue before it touches the input, so order and numbers hold. Once _failed or _ended is
 * set, no further byte is read.
 */
#include "MotifFileLines.h"

#include <algorithm>
#include <cstring>

#include "Log.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte no text file holds: control characters other than tab, line feed, vertical tab,
// form feed and carriage return.
bool IsBinaryByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') || c == 0x7f;
}

} // namespace

MotifFileLines::MotifFileLines(const std::string& path) : _path(path) {
    auto source = std::make_unique<ByteSource>(path);
    _name = source->Name();
    if (!source->IsOpen()) {
        Log::Errors() << "Error: unable to read the motif file " << _name << " (" << source->Error()
                      << ")." << std::endl;
        return;
    }
    // Set only after a successful open: a null _source is what tells IsOpen() and _ReadLine() that
    // there is nothing to read.
    _source = std::move(source);
}

bool MotifFileLines::Fail(long line, std::string_view message) const {
    Log::Errors() << "Error: " << _name << " line " << line << ": " << message << std::endl;
    return false;
}

bool MotifFileLines::FailFile(std::string_view message) const {
    Log::Errors() << "Error: " << _name << ": " << message << std::endl;
    return false;
}

bool MotifFileLines::_Fill() {
    const std::string_view block = _source->NextBlock();
    if (block.empty()) {
        if (_source->Failed() && !_failed) {
            _failed = true;
            FailFile("reading failed after line " + std::to_string(_lastNumber) + ": " +
                     _source->Error() + ".");
        }
        _pos = _end = nullptr;
        return false;
    }
    _pos = block.data();
    _end = block.data() + block.size();
    return true;
}

bool MotifFileLines::_ReadLine(Line& line) {
    if (_source == nullptr || _ended || _failed)
        return false;
    line.text.clear();
    bool any = false; // a line that ends the input without a line feed still counts
    for (;;) {
        if (_pos == _end && !_Fill()) {
            _ended = true;
            // After "a\n" nothing is left and there is no second line; after "a\nb" the b still
            // counts. A line cut short by a failed read is dropped.
            if (_failed || !any)
                return false;
            break;
        }
        any = true;
        const void* found = std::memchr(_pos, '\n', static_cast<std::size_t>(_end - _pos));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : _end;
        // A line may span blocks: "ACG" at the end of one and "T\n" at the start of the next are
        // joined into "ACGT".
        line.text.append(_pos, stop);
        _pos = found != nullptr ? stop + 1 : _end;
        // Tested after each append, so a huge file without line feeds is given up early, not
        // gathered whole in memory.
        if (line.text.size() > kLongestLine) {
            _failed = true;
            return Fail(_lastNumber + 1, "the line is longer than " + std::to_string(kLongestLine) +
                                             " bytes; this is not a motif file.");
        }
        if (found != nullptr)
            break;
    }
    line.number = ++_lastNumber;
    if (line.number == 1 && line.text.starts_with(kByteOrderMark))
        line.text.erase(0, kByteOrderMark.size());
    if (!line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();
    if (std::any_of(line.text.begin(), line.text.end(),
                    [](char c) { return IsBinaryByte(static_cast<unsigned char>(c)); })) {
        _failed = true;
        return Fail(line.number, "the line holds bytes no text has (binary data?); this is not "
                                 "a motif file.");
    }
    return true;
}

bool MotifFileLines::Next() {
    if (!_ahead.empty()) {
        _current = std::move(_ahead.front());
        _ahead.pop_front();
        return true;
    }
    Line line;
    if (!_ReadLine(line))
        return false;
    // _current changes only on success, so after the last line Text() and Fail() still refer to
    // that line.
    _current = std::move(line);
    return true;
}

void MotifFileLines::Unread() {
    // A copy goes back, so Text() and Number() stay valid. Calling this twice without Next()
    // between would queue the line twice.
    _ahead.push_front(_current);
}

bool MotifFileLines::Peek(std::size_t ahead, std::string_view& text) {
    while (_ahead.size() <= ahead) {
        Line line;
        if (!_ReadLine(line))
            return false;
        _ahead.push_back(std::move(line));
    }
    // The view points into the queue and holds until Next() takes that line out.
    text = _ahead[ahead].text;
    return true;
}
