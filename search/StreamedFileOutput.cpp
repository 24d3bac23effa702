#include "StreamedFileOutput.h"

#include <cerrno>

#include "Diagnostic.h"

bool StreamedFileOutput::Open() {
    _file = std::make_unique<OutputFile>(_path);
    errno = 0;
    _out.open(_file->WritePath(), std::ios::out | std::ios::trunc);
    if (!_out) {
        const int error = errno;
        Report(Level::Error, "cannot open " + _path + " for writing",
               error != 0 ? SystemReason(error) : std::string());
        return false;
    }
    if (_format.begin != nullptr)
        _format.begin(_out);
    return true;
}

void StreamedFileOutput::MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) {
    // After a refusal the file is not moved into place: the motifs after it need not be
    // written.
    if (!_refused && !_format.motif(report, motif, _out))
        _refused = true;
}

bool StreamedFileOutput::Finish(const SearchReport&) {
    _out.flush();
    _out.close();
    if (!_refused && !_out.fail() && _file->Commit())
        return true;
    Report(Level::Error, "writing " + _path + " failed; " + _file->LeftBehind());
    return false;
}
