#pragma once

#include <fstream>
#include <string>

#include "Instance.h"

// Writes the GFF-style result file: a header line, then per motif one comment line and
// one line per site. Writes to standard output or to a named file.
class GFFWriter {
  public:
    GFFWriter();
    explicit GFFWriter(const std::string& path);
    GFFWriter(const GFFWriter&) = delete;
    GFFWriter& operator=(const GFFWriter&) = delete;
    ~GFFWriter();

    bool IsOpen() const { return _isOpen; }
    // False once a write has failed (a full disk, say).
    bool Good() const;
    // Writes text (which must begin with "#") and an end of line; nothing for null.
    void AddComment(const std::string* text);
    void WriteInstance(const Instance& instance, const std::string& source);

  private:
    std::ostream& _Out();

    bool _isOpen = false;
    std::ofstream _file;
    bool _useStdout = false;
};
