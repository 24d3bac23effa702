/*
 * Tests early that the file can be opened, then later writes its content to the temporary path and
 * commits it only after a complete write.
 */
#include "PendingFile.h"

#include <fstream>
#include <iostream>

bool PendingFile::Probe() const {
    std::ofstream probe(_file.WritePath(), std::ios::out | std::ios::app);
    if (probe)
        return true;
    std::cerr << "Error: unable to open " << _file.Path() << " for writing." << std::endl;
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
