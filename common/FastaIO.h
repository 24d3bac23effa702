#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "SequenceObject.h"

// Reads the records of a FASTA file one at a time. Text before the first header is
// ignored; blanks and line-end characters inside sequence lines are dropped.
class FastaIO {
  public:
    explicit FastaIO(const std::string& path);
    FastaIO(const FastaIO&) = delete;
    FastaIO& operator=(const FastaIO&) = delete;

    void Close();
    // The next record, or null when the reader is closed or exhausted.
    std::unique_ptr<SequenceObject> NextSequence();
    bool IsOpen() const { return _open; }
    bool HasNext() const { return _hasNext; }

  private:
    bool _ReadLine();

    std::ifstream _ifs;
    bool _open = false;
    bool _hasNext = false;
    std::string _line;
};
