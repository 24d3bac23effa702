#include "PendingFile.h"

#include <cerrno>
#include <fstream>

#include "Diagnostic.h"

bool PendingFile::Probe() const {
    errno = 0;
    std::ofstream probe(_file.WritePath(), std::ios::out | std::ios::app);
    if (probe)
        return true;
    const int error = errno;
    Report(Level::Error, "cannot open " + _file.Path() + " for writing",
           error != 0 ? SystemReason(error) : std::string());
    return false;
}

bool PendingFile::Write(const std::function<bool(std::ostream&)>& write) {
    bool written;
    {
        std::ofstream out(_file.WritePath(), std::ios::out | std::ios::trunc);
        written = write(out);
        // Closing flushes the last buffered bytes, so a full disk may show only here, before the
        // check.
        out.close();
        written = written && !out.fail();
    }
    return written && _file.Commit();
}
