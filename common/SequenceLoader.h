#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FastaIO.h"
#include "SequenceObject.h"

// Reads every record of a FASTA file (a plain or gzip-compressed file, or "-" for standard
// input) into memory, in file order. A file that breaks off partway (truncated or damaged
// compressed data) gives no sequences rather than a shorter set passed off as the whole
// file. Identifiers shared by several records are reported once, as the sampler treats such
// records as one sequence. U and u are read as T, with a note; a file that is not text, or
// whose letters are largely no nucleotide codes (protein), is refused (see FastaIO and
// LetterCensus).
class SequenceLoader {
  public:
    // EachRecord announces the file and every record on the log stream as it is read, the
    // plain search's progress; Silent reads without a word.
    enum class Echo { Silent, EachRecord };

    // Absent when the input was refused for what it holds or for going past the limits (a
    // message has said why); a file that breaks off gives an empty set.
    static std::optional<std::vector<std::unique_ptr<SequenceObject>>>
    Load(const std::string& path, Echo echo, const ReadingLimits& limits);
    // The same; with limits.quietFailures, a file that cannot be opened or breaks off is not
    // reported but given back in `failure` (and no sequences), for the caller to report once.
    static std::optional<std::vector<std::unique_ptr<SequenceObject>>>
    Load(const std::string& path, Echo echo, ReadingLimits limits, Status& failure);
    // The same within the limits every search has (records a search can index), an empty
    // set when refused.
    static std::vector<std::unique_ptr<SequenceObject>> Load(const std::string& path, Echo echo);
};
