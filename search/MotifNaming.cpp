/*
 * Pools the motifs of all given files in one list, compares reported motifs with it and copies the
 * closest ones into the report. Comparison results point into that list by index, so it must not
 * change once the prepared database is built from it. Summary reads only what Name stored in the
 * motif, so Name has to run first.
 */
#include "MotifNaming.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "MotifFileReader.h"

namespace {

// Complementary letters sit at mirrored positions, so reversing the column is enough: {0.7, 0.1,
// 0.2, 0.0} becomes {0.0, 0.2, 0.1, 0.7}.
std::array<double, 4> Complement(const std::array<double, 4>& column) {
    return {column[3], column[2], column[1], column[0]};
}

std::string Scientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

} // namespace

std::optional<MotifNaming> MotifNaming::Load(const std::vector<std::string>& files) {
    MotifNaming naming;
    for (const std::string& file : files) {
        std::optional<std::vector<KnownMotif>> motifs = MotifFileReader::Read(file);
        if (!motifs)
            return std::nullopt;
        naming._files.push_back(file);
        for (KnownMotif& motif : *motifs)
            naming._motifs.push_back(std::move(motif));
    }
    return naming;
}

void MotifNaming::Name(SearchReport::Motif& motif, const std::array<double, 4>& background) {
    // The prepared database is reused while the background stays exactly equal; a different one
    // forces a rebuild.
    if (!_prepared || _preparedFor != background) {
        _prepared = PrepareComparison(_motifs, background);
        _preparedFor = background;
    }
    motif.matches.clear();
    for (const MotifMatch& found : CompareMotif(motif.probabilities, *_prepared)) {
        // Stopping at the first match beyond the limit relies on CompareMotif returning the best
        // first. An E-value of exactly kKeptE is still kept.
        if (found.eValue > kKeptE || static_cast<int>(motif.matches.size()) == kMaxMatches)
            break;
        const KnownMotif& target = _motifs[found.target];
        SearchReport::Match match;
        match.targetId = target.id;
        match.targetName = target.name;
        match.database = target.file;
        match.reverse = found.orientation == '-';
        match.offset = found.offset;
        match.overlap = found.overlap;
        match.pValue = found.pValue;
        match.eValue = found.eValue;
        match.qValue = found.qValue;
        match.targetProbabilities = target.probabilities;
        // The copied rows are turned to the strand that matched, so they can be read alongside the
        // motif's own; the entry in _motifs stays as it was.
        if (match.reverse) {
            std::vector<std::array<double, 4>>& rows = match.targetProbabilities;
            std::reverse(rows.begin(), rows.end());
            for (std::array<double, 4>& row : rows)
                row = Complement(row);
        }
        motif.matches.push_back(std::move(match));
    }
}

std::string MotifNaming::Summary(const SearchReport::Motif& motif) {
    if (motif.matches.empty())
        return "no known motif resembles it (none with E up to " + Scientific(kKeptE) + ")";
    const SearchReport::Match& best = motif.matches.front();
    std::string text = "best match " + best.targetName;
    if (best.targetName != best.targetId)
        text += " (" + best.targetId + ")";
    text += ", E " + Scientific(best.eValue);
    // An E-value of exactly 0.05 still counts as significant, while 0.3 gets the suffix.
    if (best.eValue > kSignificantE)
        text += ", not significant";
    return text;
}
