/*
 * Checks the whole report before writing, so a damaged one leaves the stream untouched, then sends
 * each motif as one string. The counts become text first, because the widest must be known before
 * a row can be aligned; the rows are then printed by letter, across the positions.
 */
#include "JasparWriter.h"

#include <string>
#include <vector>

#include "FormatText.h"
#include "ReportCheck.h"

bool JasparWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Motifs(report, "JasparWriter", true))
        return false;
    static const char kLetters[] = "ACGT";
    for (const SearchReport::Motif& motif : report.motifs) {
        // Counts right-aligned in one width per motif, so the columns line up.
        std::vector<std::array<std::string, 4>> cells;
        std::size_t width = 1;
        for (const auto& row : motif.counts) {
            std::array<std::string, 4> texts;
            for (int c = 0; c < 4; ++c) {
                texts[c] = FormatText::Count(row[c]);
                width = std::max(width, texts[c].size());
            }
            cells.push_back(texts);
        }
        std::string text = ">";
        text += FormatText::Token(motif.id);
        text += ' ';
        text += FormatText::Token(motif.consensus);
        text += '\n';
        for (int c = 0; c < 4; ++c) {
            text += kLetters[c];
            text += " [";
            for (const auto& texts : cells) {
                // With width 2, "4" gets two blanks before it and "19" gets one.
                text.append(width + 1 - texts[c].size(), ' ');
                text += texts[c];
            }
            text += " ]\n";
        }
        out << text;
    }
    // Flushing before the test lets the result include errors of buffered output.
    out.flush();
    return static_cast<bool>(out);
}
