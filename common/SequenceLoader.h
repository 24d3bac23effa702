#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SequenceObject.h"

// Reads every record of a FASTA file (a plain or gzip-compressed file, or "-" for standard
// input) into memory, in file order. A file that breaks off partway (truncated or damaged
// compressed data) gives no sequences rather than a shorter set passed off as the whole
// file. Identifiers shared by several records are reported once, as the sampler treats such
// records as one sequence.
class SequenceLoader {
  public:
    // EachRecord announces the file and every record on the log stream as it is read, the
    // plain search's progress; Silent reads without a word.
    enum class Echo { Silent, EachRecord };

    static std::vector<std::unique_ptr<SequenceObject>> Load(const std::string& path, Echo echo);
};
