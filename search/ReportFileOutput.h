#pragma once

#include <memory>
#include <string>

#include "OutputTable.h"
#include "PendingFile.h"
#include "SearchOutput.h"

// A file in one of the other formats (an export, the HTML report), written from the whole
// report once the search has completed.
class ReportFileOutput : public SearchOutput {
  public:
    ReportFileOutput(std::string path, ReportFormat format, ReportReads reads)
        : _path(std::move(path)), _format(format), _reads(reads) {}

    bool Open() override;
    bool Finish(const SearchReport& report) override;
    bool NeedsEveryMotif() const override { return _reads != ReportReads::Ranking; }
    bool NeedsEverySite() const override { return _reads == ReportReads::EverySite; }

  private:
    std::string _path;
    ReportFormat _format;
    ReportReads _reads;
    std::unique_ptr<PendingFile> _file;
};
