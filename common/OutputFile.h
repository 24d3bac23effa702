#pragma once

#include <string>

// An output file written in full or not at all. The text goes to a temporary file beside the
// final one (same folder, so the final rename never crosses file systems), which Commit
// renames into place once the search has completed. Left uncommitted (a refusal, a failed
// write) it is removed when the object goes, and so it is when the program is interrupted
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT), loses the reader of its output or log (SIGPIPE) or
// meets a file size limit (SIGXFSZ): a file of the same name from an earlier run is never
// truncated or half-overwritten, and no temporary file is left. Targets that are not regular files
// (/dev/null, a terminal, a pipe) are written directly, as is any target whose folder refuses a
// temporary file (the writer then reports the failure to open it).
class OutputFile {
  public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const std::string& Path() const { return _path; }
    // Where writers open the file.
    const std::string& WritePath() const { return _temporary.empty() ? _path : _temporary; }
    // Moves the finished file into place; false, with a message, when that fails.
    bool Commit();
    // What a write that failed before Commit left at the path, as the end of its message:
    // "an earlier file of that name was left as it was" or "no file was left there"; for a
    // target written directly, "it is incomplete".
    std::string LeftBehind() const;

  private:
    std::string _path;
    std::string _temporary;
    int _slot = -1; // entry in the list of files removed on a signal
    bool _committed = false;
};
