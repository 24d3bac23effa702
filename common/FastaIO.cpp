#include "FastaIO.h"
#include "Log.h"

#include <algorithm>
#include <iostream>

namespace {

void ReportUnreadable(const std::string& path) {
    Log::Stream() << "--Error-- FastaIO::FastaIO() unable to open file: " << path << " for reading!"
                  << std::endl;
}

} // namespace

FastaIO::FastaIO(const std::string& path) : _ifs(path) {
    if (!_ifs.is_open()) {
        ReportUnreadable(path);
        _open = false;
        _hasNext = false;
        return;
    }
    _open = true;
    // Skip everything before the first header line.
    while (_ReadLine() && (_line.empty() || _line[0] != '>')) {
    }
    // A folder opens like a file but every read of it fails: a file that cannot be read
    // is reported like one that cannot be opened, not passed off as an empty file.
    if (_ifs.bad()) {
        ReportUnreadable(path);
        _ifs.close();
        _open = false;
        _hasNext = false;
        return;
    }
    // A header that is the last line without a line feed sets the end of the file while it
    // is read, so it yields no record.
    _hasNext = _ifs.good() && !_line.empty() && _line[0] == '>';
}

bool FastaIO::_ReadLine() {
    return static_cast<bool>(std::getline(_ifs, _line));
}

void FastaIO::Close() {
    _ifs.close();
    _open = false;
}

std::unique_ptr<SequenceObject> FastaIO::NextSequence() {
    if (!_open || !_hasNext)
        return nullptr;
    const std::string header = _line;
    std::string letters;
    while (_ifs.good()) {
        if (!_ReadLine())
            break;
        if (_line.empty())
            continue;
        if (_line[0] == '>')
            break;
        std::erase_if(_line, [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        });
        letters += _line;
    }
    _hasNext = _ifs.good();
    auto sequence = std::make_unique<SequenceObject>(letters);
    sequence->SetDescription(header);
    return sequence;
}
