#include "EnrichmentTableWriter.h"

#include <cmath>

#include "FormatText.h"
#include "LogProbabilityText.h"

bool EnrichmentTableWriter::Write(const SearchReport& report, std::ostream& out) const {
    std::string text = "rank\tmotif_id\tmotif_name\tconsensus\twidth\tthreshold\tthreshold_p\t"
                       "input_with_site\tinput_sequences\tcontrol_with_site\tcontrol_sequences\t"
                       "heldout_input_with_site\theldout_control_with_site\tp_value\tE_value\t"
                       "q_value\tcentral_window\tcentral_sites\tcentral_expected\t"
                       "central_p_value\n";
    int rank = 0;
    for (const SearchReport::KnownMotifRank& row : report.ranking) {
        const bool centred = row.centred;
        const std::string fields[] = {
            std::to_string(++rank),
            FormatText::Field(row.id),
            FormatText::Field(row.name),
            FormatText::Field(row.consensus),
            std::to_string(row.width),
            std::isfinite(row.threshold) ? FormatText::Fixed(row.threshold, 3) : ".",
            FormatText::Significant(row.thresholdPValue, 2),
            std::to_string(row.inputWithSite),
            std::to_string(row.inputSequences),
            std::to_string(row.controlWithSite),
            std::to_string(row.controlSequences),
            std::to_string(row.heldOutInputWithSite),
            std::to_string(row.heldOutControlWithSite),
            LogProbabilityText(row.logPValue),
            LogProbabilityText(row.logEValue),
            LogProbabilityText(row.logQValue),
            centred ? std::to_string(row.centralWindow) : ".",
            centred ? std::to_string(row.centralSites) : ".",
            centred ? FormatText::Fixed(row.centralExpected, 1) : ".",
            centred ? LogProbabilityText(row.centralLogPValue) : ".",
        };
        bool first = true;
        for (const std::string& field : fields) {
            if (!first)
                text.push_back('\t');
            text.append(field);
            first = false;
        }
        text.push_back('\n');
    }
    out << text;
    out.flush();
    return static_cast<bool>(out);
}
