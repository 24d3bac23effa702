#include "BedWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "FormatText.h"
#include "GenomeCoordinates.h"
#include "ReportCheck.h"

namespace {

// Score of a weight on the 0..1000 scale of the motif's largest finite positive weight.
int Scaled(double weight, double largest) {
    // Tested before the division: an infinite weight takes the top score, though the maximum is
    // built from finite weights alone.
    if (std::isinf(weight) && weight > 0.0)
        return 1000;
    // NaN and minus infinity end here too, and a largest of 0 never becomes a divisor.
    if (!std::isfinite(weight) || weight <= 0.0 || largest <= 0.0)
        return 0;
    // Dividing first keeps a huge weight from overflowing: 3.0 against a largest of 8.0 gives
    // 0.375, so 375.
    return static_cast<int>(std::clamp(std::round(1000.0 * (weight / largest)), 0.0, 1000.0));
}

} // namespace

bool BedWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Sites(report, "BedWriter"))
        return false;
    const GenomeCoordinates coordinates(report);
    for (const SearchReport::Motif& motif : report.motifs)
        _Lines(coordinates, motif, out);
    out.flush();
    return static_cast<bool>(out);
}

bool BedWriter::WriteMotif(const SearchReport& report, const SearchReport::Motif& motif,
                           std::ostream& out) const {
    if (!ReportCheck::MotifSites(report, motif, "BedWriter"))
        return false;
    _Lines(GenomeCoordinates(report), motif, out);
    return static_cast<bool>(out);
}

void BedWriter::_Lines(const GenomeCoordinates& coordinates, const SearchReport::Motif& motif,
                       std::ostream& out) {
    const int width = motif.Width();
    const std::string name = FormatText::Token(motif.id);
    double largest = 0.0;
    for (const SearchReport::Site& site : motif.sites)
        if (std::isfinite(site.score))
            largest = std::max(largest, site.score);
    std::string text;
    for (const SearchReport::Site& site : motif.sites) {
        const SitePlacement place = coordinates.Place(site, width);
        text += FormatText::Token(place.reference) + "\t" + std::to_string(place.start) + "\t" +
                std::to_string(place.end) + "\t" + name + "\t" +
                std::to_string(Scaled(site.score, largest)) + "\t" + (place.forward ? "+" : "-") +
                "\n";
    }
    out << text;
}
