#pragma once

#include <memory>
#include <optional>
#include <string>

#include "GFFWriter.h"
#include "OutputFile.h"
#include "SearchOutput.h"

// The result file: its header line as soon as it is opened, then for each motif, as the
// search reports it, a comment line with the motif's figures and one line per site, in the
// report's order (alignment order in the specified search, call order in discovery mode).
// Written to the named file, or to standard output. Fields are separated by tabs:
//
//   #Veldarine GFF File
//   #id: box_1_1_TnTGA..  consensus: TnTGA..  sequences: 18  instances: 20  cs: 0.75  ic: 0.76
//        ll: 71.98  E: 7.49e-04  support: 3/5  fdr: 0.163  threshold: posterior>=0.70
//   ce1cg  Plovane  misc_feature  64  79  7.55205  +  .  id "box_1_1_TnTGA.."; site "TTTGA..";
//
// The comment line's figures after ll are those only discovery mode estimates. A scanned
// motif (--scan) has a comment line of its own:
//
//   #id: MA0139.1  name: CTCF  consensus: ..  sequences: 45  instances: 52
//        sequences searched: 60  control sequences: 30/1200  enrichment p: 1.20e-20
//        threshold: q<=0.05  control: shuffled
//
// (sequences with a site among those searched, and control sequences with a site among the
// control's, with the one-sided Fisher p-value of the difference). A site line
// gives the site's first and last position on the input strand (1-based), its weight, its
// strand, the motif's identifier and the site's letters read on its own strand.
class ResultFileOutput : public SearchOutput {
  public:
    // Standard output when path is absent.
    explicit ResultFileOutput(std::optional<std::string> path);

    bool Open() override;
    void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) override;
    bool Finish(const SearchReport& report) override;

    // The comment line that introduces a motif's sites.
    static std::string MotifComment(const SearchReport::Motif& motif);

  private:
    std::string _Name() const;

    std::optional<std::string> _path;
    std::unique_ptr<OutputFile> _file;
    std::unique_ptr<GFFWriter> _writer;
};
