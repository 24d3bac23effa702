/*
 * AdjustPhase tries each shift of the whole site set, rebuilds the matrix from the sites that
 * still fit, and keeps the shift with the most information.
 */
#include "PhaseAdjustment.h"

namespace {

std::vector<SiteLocation> Moved(const SequenceSet& set, const std::vector<SiteLocation>& sites,
                                int shift) {
    std::vector<SiteLocation> moved;
    moved.reserve(sites.size());
    for (SiteLocation site : sites) {
        site.start += shift;
        // A site pushed past either end is dropped, not clamped.
        if (site.start >= 0 && site.start < set.Windows(site.sequence))
            moved.push_back(site);
    }
    return moved;
}

} // namespace

PhasedSites AdjustPhase(const SequenceSet& set, const std::vector<SiteLocation>& sites, int range) {
    PhasedSites best{sites, 0};
    if (sites.empty())
        return best;
    const std::array<double, 4>& background = set.Frequencies();
    double bestInformation =
        TotalInformation(RowsFromCounts(CountSites(set, sites), background), background);
    for (int shift = -range; shift <= range; ++shift) {
        if (shift == 0)
            continue;
        std::vector<SiteLocation> moved = Moved(set, sites, shift);
        // Of 10 sites, losing 2 is allowed (10 > 10 fails) and losing 3 is not.
        if (5 * (sites.size() - moved.size()) > sites.size())
            continue;
        const double information =
            TotalInformation(RowsFromCounts(CountSites(set, moved), background), background);
        // On a tie the earlier choice stays, so the unshifted sites win over an equal move.
        if (information > bestInformation) {
            bestInformation = information;
            best = {std::move(moved), shift};
        }
    }
    return best;
}
