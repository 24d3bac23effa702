#include "MatchTableWriter.h"

#include <string>

#include "FormatText.h"

bool MatchTableWriter::Write(const SearchReport& report, std::ostream& out) const {
    std::string text = "motif_id\ttarget_id\ttarget_name\torientation\toffset\tp_value\tE_value\t"
                       "q_value\n";
    for (const SearchReport::Motif& motif : report.motifs)
        for (const SearchReport::Match& match : motif.matches)
            text += FormatText::Field(motif.id) + "\t" + FormatText::Field(match.targetId) + "\t" +
                    FormatText::Field(match.targetName) + "\t" + (match.reverse ? "-" : "+") +
                    "\t" + std::to_string(match.offset) + "\t" + FormatText::Number(match.pValue) +
                    "\t" + FormatText::Number(match.eValue) + "\t" +
                    FormatText::Number(match.qValue) + "\n";
    out << text;
    out.flush();
    return static_cast<bool>(out);
}
