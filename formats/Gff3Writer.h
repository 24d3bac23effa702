#pragma once

#include <ostream>
#include <string>

#include "GenomeCoordinates.h"
#include "SearchReport.h"

// Writes the sites of the reported motifs as GFF3 for genome browsers:
//
//   ##gff-version 3
//   seq7<TAB>Plovane<TAB>sequence_motif<TAB>101<TAB>107<TAB>0.912345<TAB>+<TAB>.<TAB>
//       ID=box_1_2_TGACTCA.1;Name=box_1_2_TGACTCA;site=TGACTCA;weight=0.912345
//
// one line per site, motif by motif in report order and each motif's sites in its order.
// Sites of discovery mode end their attributes with their p-value (;pvalue=1.23e-06, three
// significant digits), scanned sites with their p-value and q-value (;qvalue=0.0123).
// Coordinates are 1-based on the input strand, start never after end, whichever the strand
// of the site, or on the chromosome of a sequence named after the genome interval it was
// cut from (chr1:1000-1500, see GenomeCoordinates); the letters are those of the site on
// its own strand. ID is the motif identifier, a dot and the site's 1-based rank within its
// motif, unique in the file. The feature type is the Sequence Ontology's sequence_motif. A
// weight that is no number (one too large for a double is held as infinity) is written as
// GFF3's missing score, '.', and the weight attribute is left out.
//
// Text is percent-encoded as GFF3 requires: in the sequence identifier every character
// outside [a-zA-Z0-9.:^*$@!+_?-|]; in the source tab, newline, carriage return, '%' and
// control characters; in attribute values those and the reserved ';', '=', '&' and ','.
class Gff3Writer {
  public:
    explicit Gff3Writer(std::string source = "Plovane") : _source(std::move(source)) {}

    // Writes the header and every site; false (with a message) for a damaged report, or
    // when the stream failed.
    bool Write(const SearchReport& report, std::ostream& out) const;
    // The same file written motif by motif, as a search reports them: the header, then the
    // sites of each motif (false, with a message, for a motif whose sites do not lie in the
    // report's sequences, and nothing of it written).
    void WriteHeader(std::ostream& out) const;
    bool WriteMotif(const SearchReport& report, const SearchReport::Motif& motif,
                    std::ostream& out) const;

    // The three escapings described above.
    static std::string EscapeSequenceId(const std::string& text);
    static std::string EscapeColumn(const std::string& text);
    static std::string EscapeAttribute(const std::string& text);

  private:
    void _Lines(const GenomeCoordinates& coordinates, const SearchReport::Motif& motif,
                std::ostream& out) const;

    std::string _source;
};
