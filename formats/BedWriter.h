#pragma once

#include <ostream>

#include "GenomeCoordinates.h"
#include "SearchReport.h"

// Writes the sites of the reported motifs as BED6, one tab-separated line per site:
//
//   seq7<TAB>100<TAB>107<TAB>box_1_2_TGACTCA<TAB>1000<TAB>+
//
// chromStart is 0-based and chromEnd exclusive, on the input strand, whichever the strand
// of the site; a sequence named after the genome interval it was cut from
// (chr1:1000-1500, see GenomeCoordinates) gives the site's place on that chromosome and
// strand instead. The name is the motif identifier. BED scores are whole numbers from 0 to
// 1000 (browsers shade by them), so the score is the site weight scaled to the largest
// weight among the sites of the same motif: round(1000 * weight / largest); the weights
// themselves are in the GFF3 export. White space and control characters in identifiers
// become '_', since readers of BED split on white space.
class BedWriter {
  public:
    // Writes every site; false (with a message) for a damaged report, or when the stream
    // failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
    // The same file written motif by motif, as a search reports them: the sites of one motif
    // (false, with a message, for a motif whose sites do not lie in the report's sequences,
    // and nothing of it written).
    bool WriteMotif(const SearchReport& report, const SearchReport::Motif& motif,
                    std::ostream& out) const;

  private:
    static void _Lines(const GenomeCoordinates& coordinates, const SearchReport::Motif& motif,
                       std::ostream& out);
};
