#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "OutputFile.h"
#include "OutputTable.h"
#include "SearchOutput.h"

// A file in a format written motif by motif (the sites for genome browsers): each motif is
// written as the search reports it, so that the search need not keep every site of every
// motif to its end. The text goes to a temporary file made when the output is opened (a path
// that cannot be written is refused before any work) and is moved into place once the search
// has completed; a motif the format cannot hold fails the output, which is then not moved
// into place.
class StreamedFileOutput : public SearchOutput {
  public:
    StreamedFileOutput(std::string path, MotifFormat format)
        : _path(std::move(path)), _format(format) {}
    StreamedFileOutput(const StreamedFileOutput&) = delete;
    StreamedFileOutput& operator=(const StreamedFileOutput&) = delete;

    bool Open() override;
    void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) override;
    bool Finish(const SearchReport& report) override;

  private:
    std::string _path;
    MotifFormat _format;
    std::unique_ptr<OutputFile> _file;
    std::ofstream _out;
    bool _refused = false; // a motif the format could not hold
};
