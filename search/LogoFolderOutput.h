#pragma once

#include <string>

#include "SearchOutput.h"

// The folder of sequence logos (one SVG file per motif and strand), drawn against the
// search's background once the search has completed; the folder is made when missing.
class LogoFolderOutput : public SearchOutput {
  public:
    explicit LogoFolderOutput(std::string folder) : _folder(std::move(folder)) {}

    bool Open() override { return true; }
    bool Finish(const SearchReport& report) override;
    bool NeedsEveryMotif() const override { return true; }

  private:
    std::string _folder;
};
