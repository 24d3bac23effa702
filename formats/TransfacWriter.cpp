/*
 * Builds each motif's record as one string and sends it to the stream whole, after ReportCheck has
 * passed the report, so a refused report leaves the stream untouched. Ids and consensus go through
 * FormatText::Token first, since they become values on keyed lines.
 */
#include "TransfacWriter.h"

#include <string>

#include "FormatText.h"
#include "ReportCheck.h"

namespace {

// Right-aligns text in a column of at least the given width, after one space at least.
std::string Column(const std::string& text, std::size_t width) {
    // The sizes are unsigned, so the comparison keeps a text wider than the column from wrapping
    // the subtraction. "A" in a column of 6 gets 5 spaces and the separating one.
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + " " + text;
}

} // namespace

bool TransfacWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Motifs(report, "TransfacWriter", true))
        return false;
    constexpr std::size_t kWidth = 6;
    for (const SearchReport::Motif& motif : report.motifs) {
        const std::string id = FormatText::Token(motif.id);
        std::string text = "AC  " + id + "\nXX\nID  " + id + "\nXX\n";
        const std::string consensus = FormatText::Token(motif.consensus);
        if (!motif.consensus.empty())
            text += "DE  " + consensus + "\nXX\n";
        text += "P0";
        for (const char* letter : {"A", "C", "G", "T"})
            text += Column(letter, kWidth);
        text += "\n";
        // A consensus of another length, or none, cannot be matched to the rows, so the letter
        // column is dropped.
        const bool letters = static_cast<int>(motif.consensus.size()) == motif.Width();
        for (int i = 0; i < motif.Width(); ++i) {
            text += FormatText::Padded(i + 1, 2);
            for (double count : motif.counts[i])
                text += Column(FormatText::Count(count), kWidth);
            if (letters) {
                text += "      ";
                text += consensus[i];
            }
            text += "\n";
        }
        text += "XX\nBA  " + std::to_string(motif.siteCount) + " sites in " +
                std::to_string(motif.sequencesWithSites) + " sequences\nXX\n//\n";
        out << text;
    }
    out.flush();
    return static_cast<bool>(out);
}
