#include "MatchTableWriter.h"

#include <string>

#include "FormatText.h"

namespace {

// One field of a tab-separated line: unlike FormatText::Token, blanks stay (factor names
// such as "MAX::MYC" or "Zinc finger 5" are read by their column, not split on spaces).
std::string Field(const std::string& text) {
    std::string field = text.empty() ? "." : text;
    for (char& c : field)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return field;
}

} // namespace

bool MatchTableWriter::Write(const SearchReport& report, std::ostream& out) const {
    std::string text = "motif_id\ttarget_id\ttarget_name\torientation\toffset\tp_value\tE_value\t"
                       "q_value\n";
    for (const SearchReport::Motif& motif : report.motifs)
        for (const SearchReport::Match& match : motif.matches)
            text += Field(motif.id) + "\t" + Field(match.targetId) + "\t" +
                    Field(match.targetName) + "\t" + (match.reverse ? "-" : "+") + "\t" +
                    std::to_string(match.offset) + "\t" + FormatText::Number(match.pValue) + "\t" +
                    FormatText::Number(match.eValue) + "\t" + FormatText::Number(match.qValue) +
                    "\n";
    out << text;
    out.flush();
    return static_cast<bool>(out);
}
