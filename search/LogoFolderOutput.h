#pragma once

#include <string>

#include "SearchOutput.h"

// The folder of sequence logos: one SVG file per motif and strand, named after the motif
// (LogoWriter::FileName), drawn against the search's background once the search has
// completed.
//
// Opened before the search like every other output: the folder is made when it is missing
// (its parent folder must exist, as for any output file), and a path that is no folder, or a
// folder that takes no file, is refused before any work. Finished, every logo goes to a
// temporary file first and all are moved into place only once all are written, so a failure
// leaves the files in the folder as they were. Then the logos an earlier search left there
// for motifs this one did not report are removed, so that the folder shows this search's
// motifs and no others: only files whose names are those of a logo of a motif identifier
// this program gives (box_<run>_<motif>_<consensus>.svg and its _rc.svg), never any other.
class LogoFolderOutput : public SearchOutput {
  public:
    explicit LogoFolderOutput(std::string folder) : _folder(std::move(folder)) {}
    LogoFolderOutput(const LogoFolderOutput&) = delete;
    LogoFolderOutput& operator=(const LogoFolderOutput&) = delete;
    // A folder made by Open is removed again, when still empty, unless Finish came to
    // moving logos into place: a refused or failed search leaves no trace.
    ~LogoFolderOutput() override;

    bool Open() override;
    bool Finish(const SearchReport& report) override;
    bool NeedsEveryMotif() const override { return true; }
    // Logos are drawn from the motifs' probabilities alone.
    bool NeedsEverySite() const override { return false; }

    // True for exactly the names of the logo files of the motif identifiers a search gives
    // (GFFWriter::MotifIdentifier): the files Finish may replace or remove.
    static bool IsLogoFileName(const std::string& name);

  private:
    std::string _folder;
    bool _made = false; // the folder did not exist before Open
    bool _kept = false; // logos were moved into place: the folder stays
};
