#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "SearchReport.h"

// Draws a motif as an SVG sequence logo: one stack of letters per position, A C G T in the
// usual colours (green, blue, orange, red), the tallest letter on top. A stack is as tall as
// the position's information content in bits and each letter takes its probability's share
// of it. Information is measured against uniform letter frequencies (at most 2 bits) or
// against the search's background frequencies (a relative entropy, which exceeds 2 bits for
// a letter the background makes rare); the y axis names which. The y axis runs from 0 to 2
// bits, and further to the next whole bit when a position needs it. Letters are drawn as
// filled outlines, so the picture needs no font.
class LogoWriter {
  public:
    enum class Reference { Uniform, Background };

    // Information against uniform letter frequencies.
    LogoWriter() = default;
    // Information against the given frequencies of A, C, G, T when reference is Background.
    // Frequencies that are not all positive and finite fall back to uniform, with a message.
    LogoWriter(Reference reference, const std::array<double, 4>& background);

    // Where a logo's stacks stand: after leadingColumns empty columns, in a frame of columns
    // positions (widened to fit the rows when smaller). Logos drawn in frames of one size
    // line up column for column when shown one above the other, as a motif and a known motif
    // it resembles are. A compact logo is a low one without a title or axis name.
    struct Frame {
        int leadingColumns = 0;
        int columns = 0;
        bool compact = false;
    };

    // The logo of the motif, or of its reverse complement, as one <svg> element (suitable
    // for a file of its own and for inline use in HTML).
    std::string Svg(const SearchReport::Motif& motif, bool reverseComplement) const;
    // The logo of any rows of probabilities of A, C, G, T; title (plain text, escaped here)
    // names it in the picture and, for a compact logo, only in its <title>.
    std::string Svg(const std::vector<std::array<double, 4>>& rows, const std::string& title,
                    const Frame& frame) const;
    // Writes Svg(); false when the stream failed.
    bool Write(const SearchReport::Motif& motif, bool reverseComplement, std::ostream& out) const;

    // The name of the file of a motif's logo: <stem>.svg, or <stem>_rc.svg for its reverse
    // complement, the stem being FileStem(id).
    static std::string FileName(const std::string& id, bool reverseComplement);
    // The motif identifier as a file name: characters other than letters, digits, '.', '_'
    // and '-' become '_', and a name of dots only is prefixed, so no identifier can reach
    // outside the folder.
    static std::string FileStem(const std::string& id);
    // The rows of the reverse complement: positions reversed, A with T and C with G swapped.
    static std::vector<std::array<double, 4>>
    ReverseComplement(const std::vector<std::array<double, 4>>& rows);

  private:
    // Heights in bits of the letters A, C, G, T of every position.
    std::vector<std::array<double, 4>>
    _LetterHeights(const std::vector<std::array<double, 4>>& rows) const;

    Reference _reference = Reference::Uniform;
    std::array<double, 4> _background{0.25, 0.25, 0.25, 0.25};
};
