#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "OutputFile.h"

// A file written in one go once its content is ready (an export, a shard): its temporary
// file is made at once, so that a path that cannot be written is refused before the work,
// and the content is moved into place only when written in full.
class PendingFile {
  public:
    explicit PendingFile(std::string path) : _file(std::move(path)) {}

    const std::string& Path() const { return _file.Path(); }
    // False, with a message, when the file cannot be opened for writing.
    bool Probe() const;
    // Writes the content and moves the file into place; false when write returned false,
    // the stream failed or the move did not happen (leaving the earlier file, if any).
    bool Write(const std::function<bool(std::ostream&)>& write);
    // What a failed Write left at the path (OutputFile::LeftBehind).
    std::string LeftBehind() const { return _file.LeftBehind(); }

  private:
    OutputFile _file;
};
