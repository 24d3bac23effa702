#pragma once

#include <ostream>

#include "LogoWriter.h"
#include "SearchReport.h"

// Writes one self-contained HTML page about a search: nothing is fetched over the network,
// the style sheet and every picture (inline SVG) are in the file. It is written for the
// biologist who ran the search, every figure with what it means in plain words:
// - the run: program version, when it started, the command line and seed; the input (sequence
//   file, sequences, bases, strands, background and control);
// - a scan's ranking of the known motifs by enrichment, first;
// - an overview of the motifs found (of a scan, those with sites; the others named in a line);
// - per motif, in report order (of a scan, the kScannedMotifsDrawn motifs with sites ranked
//   highest, or without a ranking those whose calls are most enriched, best first): a one-line
//   summary; its logo and, for a motif found by the search, that of its reverse complement; beside
//   them the best kMatchesShown known motifs it resembles (with --compare), each logo lined up with
//   the motif's by the match's offset; its figures (width and how it was chosen, a scanned motif's
//   name and enrichment, sites and the threshold that called them, E-value, support,
//   false-discovery rate, cs, ic, ll), each with a line on what it means; a table of its sites
//   (sequence, strand, 1-based start on the input strand, the letters with their flanks, weight
//   (">1.79769e+308" for a weight too large for a double), the site's p-value in discovery
//   mode and its p- and q-value when scanned; the first kSitesShown, with a note when there are
//   more); and a histogram of where the site centres lie relative to the centres of their sequences
//   (central enrichment is the mark of direct binding in ChIP-seq peaks);
// - in discovery mode, the candidates the search turned down and why.
//
// All text taken from the report is escaped, so identifiers from a FASTA file cannot inject
// markup; the page is well-formed XML as well as HTML.
class HtmlReportWriter {
  public:
    static constexpr int kSitesShown = 100;
    static constexpr int kHistogramBins = 20;
    static constexpr int kMatchesShown = 3;
    // Scanned motifs with sites drawn in full, those ranked highest; the others are a line of
    // the overview.
    static constexpr int kScannedMotifsDrawn = 25;
    // Bins of the overview's curve of where a motif's sites lie.
    static constexpr int kPositionBins = 20;

    HtmlReportWriter() = default;
    explicit HtmlReportWriter(LogoWriter logos) : _logos(std::move(logos)) {}

    // false (with a message) when a site names no sequence of the report, or when the stream
    // failed.
    bool Write(const SearchReport& report, std::ostream& out) const;

    // How many sites a motif has and where they lie, as the page draws them: what a report
    // of a motif needs of its sites beyond the first kSitesShown.
    static SearchReport::Motif::Spread Spread(const SearchReport& report,
                                              const SearchReport::Motif& motif);

  private:
    LogoWriter _logos;
};
