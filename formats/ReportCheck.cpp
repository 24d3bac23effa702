#include "ReportCheck.h"

#include <cmath>

#include "Log.h"

namespace {

// NaN is not below 0, so isfinite has to catch it along with infinity. An empty list passes, which
// is why Motifs() tests the width and the number of count rows separately.
bool RowsUsable(const std::vector<std::array<double, 4>>& rows) {
    for (const auto& row : rows)
        for (double value : row)
            if (!std::isfinite(value) || value < 0.0)
                return false;
    return true;
}

} // namespace

bool ReportCheck::Motifs(const SearchReport& report, const char* writer, bool needCounts) {
    for (const SearchReport::Motif& motif : report.motifs) {
        if (motif.Width() == 0) {
            Log::Errors() << "--Error-- " << writer << ": motif " << motif.id
                          << " has no positions; nothing written." << std::endl;
            return false;
        }
        if (!RowsUsable(motif.probabilities)) {
            Log::Errors() << "--Error-- " << writer << ": motif " << motif.id
                          << " has a probability that is negative or not a number; nothing "
                             "written."
                          << std::endl;
            return false;
        }
        if (needCounts &&
            (static_cast<int>(motif.counts.size()) != motif.Width() || !RowsUsable(motif.counts))) {
            Log::Errors() << "--Error-- " << writer << ": motif " << motif.id
                          << " lacks one row of usable site counts per position; nothing "
                             "written."
                          << std::endl;
            return false;
        }
    }
    return true;
}

namespace {

bool OneLengthPerIdentifier(const SearchReport& report, const char* writer) {
    if (report.sequenceIds.size() == report.sequenceLengths.size())
        return true;
    Log::Errors() << "--Error-- " << writer
                  << ": the report has not one length per sequence identifier; nothing "
                     "written."
                  << std::endl;
    return false;
}

bool SitesPlaced(const SearchReport& report, const SearchReport::Motif& motif, const char* writer) {
    const int sequences = static_cast<int>(report.sequenceLengths.size());
    const int width = motif.Width();
    for (const SearchReport::Site& site : motif.sites) {
        const bool known = site.sequence >= 0 && site.sequence < sequences;
        const bool inside =
            known && site.start >= 0 &&
            static_cast<long long>(site.start) + width <= report.sequenceLengths[site.sequence];
        if (!inside || static_cast<int>(site.letters.size()) != width) {
            Log::Errors() << "--Error-- " << writer << ": a site of motif " << motif.id
                          << " (sequence " << site.sequence << ", start " << site.start
                          << ") lies outside its sequence or has not " << width
                          << " letters; nothing written." << std::endl;
            return false;
        }
    }
    return true;
}

} // namespace

bool ReportCheck::Sites(const SearchReport& report, const char* writer) {
    if (!OneLengthPerIdentifier(report, writer))
        return false;
    for (const SearchReport::Motif& motif : report.motifs)
        if (!SitesPlaced(report, motif, writer))
            return false;
    return true;
}

bool ReportCheck::MotifSites(const SearchReport& report, const SearchReport::Motif& motif,
                             const char* writer) {
    return OneLengthPerIdentifier(report, writer) && SitesPlaced(report, motif, writer);
}
