#pragma once

#include <memory>
#include <string>

#include "OutputFile.h"
#include "PWMIO.h"
#include "SearchOutput.h"

// The matrix file: each motif's matrix, as the search reports the motif, under the motif's
// identifier, with its log-likelihood as the score; read back by PWMIO.
class MatrixFileOutput : public SearchOutput {
  public:
    explicit MatrixFileOutput(std::string path);

    bool Open() override;
    void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) override;
    bool Finish(const SearchReport& report) override;

  private:
    std::string _path;
    std::unique_ptr<OutputFile> _file;
    std::unique_ptr<PWMIO> _writer;
};
