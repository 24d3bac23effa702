#include "ReportFileOutput.h"

#include "Diagnostic.h"

bool ReportFileOutput::Open() {
    _file = std::make_unique<PendingFile>(_path);
    return _file->Probe();
}

bool ReportFileOutput::Finish(const SearchReport& report) {
    if (_file->Write([&](std::ostream& out) { return _format(report, out); }))
        return true;
    Report(Level::Error, "writing " + _path + " failed; " + _file->LeftBehind());
    return false;
}
