#include "MemeMotifWriter.h"

#include <array>
#include <string>

#include "FormatText.h"
#include "ReportCheck.h"

namespace {

// Six decimals keep every probability the search computes, down to a few in a million.
constexpr int kDecimals = 6;

} // namespace

bool MemeMotifWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Motifs(report, "MemeMotifWriter", false))
        return false;
    std::string text = "MEME version 4\n\nALPHABET= ACGT\n\n";
    text += report.bothStrands ? "strands: + -\n\n" : "strands: +\n\n";
    text += "Background letter frequencies\n";
    // Searched on both strands, a letter and its complement are equally frequent: the
    // frequencies of both strands, as the strands line declares.
    std::array<double, 4> frequencies = report.backgroundFrequencies;
    if (report.bothStrands) {
        const double at = (frequencies[0] + frequencies[3]) / 2.0;
        const double cg = (frequencies[1] + frequencies[2]) / 2.0;
        frequencies = {at, cg, cg, at};
    }
    static const char kLetters[] = "ACGT";
    for (int c = 0; c < 4; ++c) {
        text += c == 0 ? "" : " ";
        text += kLetters[c];
        text += ' ';
        text += FormatText::Fixed(frequencies[c], kDecimals);
    }
    text += "\n\n";
    out << text;

    for (const SearchReport::Motif& motif : report.motifs) {
        text = "MOTIF " + FormatText::Token(motif.id) + " " + FormatText::Token(motif.consensus) +
               "\n";
        text += "letter-probability matrix: alength= 4 w= " + std::to_string(motif.Width()) +
                " nsites= " + std::to_string(motif.siteCount) +
                " E= " + (motif.eValue ? FormatText::Number(*motif.eValue) : std::string("0")) +
                "\n";
        for (const auto& row : motif.probabilities) {
            for (double p : row) {
                text += ' ';
                text += FormatText::Fixed(p, kDecimals);
                text += ' ';
            }
            text.back() = '\n';
        }
        text += "\n";
        out << text;
    }
    out.flush();
    return static_cast<bool>(out);
}
