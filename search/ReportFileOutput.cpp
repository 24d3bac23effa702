/*
 * Checks on opening that the report file can be written, then has the format function write the
 * finished report. Open must come first, as it creates the file Finish uses.
 */
#include "ReportFileOutput.h"

#include <iostream>

bool ReportFileOutput::Open() {
    _file = std::make_unique<PendingFile>(_path);
    return _file->Probe();
}

bool ReportFileOutput::Finish(const SearchReport& report) {
    if (_file->Write([&](std::ostream& out) { return _format(report, out); }))
        return true;
    std::cerr << "Error: writing " << _path << " failed; " << _file->LeftBehind() << "."
              << std::endl;
    return false;
}
