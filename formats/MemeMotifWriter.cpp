#include "MemeMotifWriter.h"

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
    static const char kLetters[] = "ACGT";
    for (int c = 0; c < 4; ++c) {
        text += c == 0 ? "" : " ";
        text += kLetters[c];
        text += ' ';
        text += FormatText::Fixed(report.backgroundFrequencies[c], kDecimals);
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
