#include "HomerMotifReader.h"

#include <cmath>
#include <optional>

#include "MotifRows.h"

using MotifRows::Trim;
using MotifRows::Words;

namespace {

// How many lines after the first header recognition looks at: more than the rows of any
// real motif.
constexpr std::size_t kLookahead = 200;

// The fields of a header line after the '>': separated by tabs, or by blanks in a header
// without tabs (as hand-written files have).
std::vector<std::string_view> HeaderFields(std::string_view header) {
    // The header must hold at least its '>', as both callers ensure: substr throws on empty text.
    std::string_view body = header.substr(1);
    // Tabs keep empty fields in place, so ">ACGT", two tabs and "8.5" still has its threshold
    // third. Split at blanks, an empty field cannot be expressed.
    if (body.find('\t') == std::string_view::npos)
        return Words(body);
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = body.find('\t');
        // Without a further tab this takes the rest, so the last field is stored before the return
        // and the list is never empty on this path.
        fields.push_back(Trim(body.substr(0, tab)));
        if (tab == std::string_view::npos)
            return fields;
        body.remove_prefix(tab + 1);
    }
}

// A row of four numbers summing to 1.
bool IsProbabilityRow(std::string_view text) {
    const std::vector<std::string_view> words = Words(text);
    if (words.size() != 4)
        return false;
    double sum = 0.0;
    for (std::string_view word : words) {
        double value = 0.0;
        if (!MotifRows::ParseNumber(word, value))
            return false;
        sum += value;
    }
    // A sum that is NaN fails this comparison and is refused too.
    return std::fabs(sum - 1.0) <= MotifRows::kUnitSumTolerance;
}

} // namespace

std::string HomerMotifReader::FactorName(std::string_view motifName) {
    // With neither separator the search gives npos and the whole name is kept.
    std::string_view name = motifName.substr(0, motifName.find_first_of("/,"));
    const std::size_t bracket = name.find('(');
    // A bracket at the very start is no cut, since nothing would be left: "(x)/y" gives "(x)".
    if (bracket != std::string_view::npos && bracket > 0)
        name = name.substr(0, bracket);
    name = Trim(name);
    // When the cut leaves nothing, as for "/y", the full motif name is returned, so a non-empty
    // input never gives an empty result.
    return std::string(name.empty() ? motifName : name);
}

bool HomerMotifReader::Recognises(MotifFileLines& lines) {
    std::string_view header;
    if (!lines.Peek(0, header) || !Trim(header).starts_with('>'))
        return false;
    const std::vector<std::string_view> fields = HeaderFields(Trim(header));
    // A numeric third field settles it without looking at the rows, so faulty rows under such a
    // header come to light in Read.
    if (fields.size() >= 3 && MotifRows::IsNumber(fields[2]))
        return true;
    std::size_t rows = 0;
    std::string_view text;
    // Blank lines count towards the lookahead, though they are skipped as rows.
    for (std::size_t ahead = 1; ahead <= kLookahead && lines.Peek(ahead, text); ++ahead) {
        text = Trim(text);
        if (text.empty())
            continue;
        if (text.starts_with('>'))
            break;
        if (!IsProbabilityRow(text))
            return false;
        ++rows;
    }
    // A header with no rows before the next header or the end is not taken on its rows.
    return rows > 0;
}

bool HomerMotifReader::Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs) {
    std::optional<KnownMotif> open;
    MotifRows::Rows rows;
    std::vector<long> rowLines;
    auto close = [&]() {
        if (!open)
            return true;
        if (rows.empty())
            return lines.Fail(open->line, "the motif " + open->id + " has no rows.");
        if (!MotifRows::Normalise(lines, rows, rowLines, false, MotifRows::Given::kProbabilities,
                                  open->sites))
            return false;
        open->probabilities = std::move(rows);
        motifs.push_back(std::move(*open));
        open.reset();
        rows.clear();
        rowLines.clear();
        return true;
    };
    while (lines.Next()) {
        const std::string_view text = Trim(lines.Text());
        if (text.empty())
            continue;
        if (text.starts_with('>')) {
            if (!close())
                return false;
            const std::vector<std::string_view> fields = HeaderFields(text);
            const std::string_view consensus = fields.empty() ? "" : fields[0];
            const std::string_view name = fields.size() > 1 ? fields[1] : "";
            if (consensus.empty() && name.empty())
                return lines.Fail("the header line names no motif.");
            open.emplace();
            open->id = std::string(name.empty() ? consensus : name);
            open->name = name.empty() ? open->id : FactorName(name);
            open->line = lines.Number();
            if (fields.size() > 2 && !fields[2].empty()) {
                double threshold = 0.0;
                if (!MotifRows::ParseNumber(fields[2], threshold) || !std::isfinite(threshold))
                    return lines.Fail("the detection threshold \"" + std::string(fields[2]) +
                                      "\" is not a finite number.");
                open->threshold = threshold;
            }
            continue;
        }
        if (!open)
            return lines.Fail("a row before the first '>' header line.");
        if (!MotifRows::CheckWidth(lines, lines.Number(), rows.size() + 1) ||
            !MotifRows::ReadProbabilityRow(lines, text, "fields", rows, rowLines))
            return false;
    }
    return !lines.Failed() && close();
}
