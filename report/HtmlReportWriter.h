#pragma once

#include <ostream>

#include "LogoWriter.h"
#include "SearchReport.h"

// Writes one self-contained HTML page about a search: nothing is fetched over the network,
// the style sheet and every picture (inline SVG) are in the file. It shows the command line
// and seed; the input (sequences, bases, strands, background order and letter frequencies);
// then per motif, in report order: its logo and that of its reverse complement, consensus,
// figures (sites, sequences with sites, consensus score, information content,
// log-likelihood, and the E-value, support k/R, false-discovery rate and the calling rule
// with its threshold when the search estimated them; a scanned motif's name and enrichment in
// place of the log-likelihood), a table of its sites (sequence, 1-based start
// on the input strand, strand, letters, weight, the site's p-value in discovery mode and its
// p- and q-value when scanned; the first
// kSitesShown, with a note when there are more), and a histogram of where the site centres lie
// relative to the centres of their sequences (central enrichment is the mark of direct binding in
// ChIP-seq peaks).
//
// All text taken from the report is escaped, so identifiers from a FASTA file cannot inject
// markup.
class HtmlReportWriter {
  public:
    static constexpr int kSitesShown = 100;
    static constexpr int kHistogramBins = 20;

    HtmlReportWriter() = default;
    explicit HtmlReportWriter(LogoWriter logos) : _logos(std::move(logos)) {}

    // false (with a message) when a site names no sequence of the report, or when the stream
    // failed.
    bool Write(const SearchReport& report, std::ostream& out) const;

  private:
    LogoWriter _logos;
};
