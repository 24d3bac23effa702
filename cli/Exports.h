#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "PlovaneOptions.h"
#include "SearchReport.h"

// The files in other formats a search writes beside its result file (--meme, --jaspar,
// --transfac, --homer, --gff3, --bed, --html, --logo). Their temporary files are created
// at start-up, so that a path that cannot be written is refused before the search; each is
// written in full and moved into place only when the search has completed.
class Exports {
  public:
    explicit Exports(const PlovaneOptions& options);

    bool Wanted() const { return !_files.empty() || _logoFolder.has_value(); }
    // False, with a message, when some export cannot be created.
    bool Ready() const;
    // Writes every export; false, with a message naming the file, when one failed (the
    // others are still written).
    bool Write(const SearchReport& report);
    // Paths of the exports, to check them against the inputs and the other outputs.
    std::vector<std::string> Paths() const;

  private:
    enum class Kind { Meme, Jaspar, Transfac, Homer, Gff3, Bed, Html };
    struct File {
        Kind kind;
        std::unique_ptr<OutputFile> output;
    };
    std::vector<File> _files;
    std::optional<std::string> _logoFolder;
};
