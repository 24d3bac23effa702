/*
 * Computes which window starts a site closes on each strand, as half-open ranges. The equal-width
 * overload forwards to the general one, which mirrors the site's start for the other strand and
 * lets Around build both ranges.
 */
#include "ClosedStarts.h"

#include <algorithm>
#include <limits>

namespace {

ClosedStarts Around(strand_modes strand, int siteStart, int siteWidth, int windowWidth,
                    int overlap) {
    // Site at 100, site width 10, window width 8, overlap 3: first is 95, count 13, end 108. At
    // site start 2 the range -3..9 is clipped to 0..9.
    const int first = siteStart - windowWidth + overlap;
    const int count = windowWidth + siteWidth - 2 * overlap + 1;
    // An end past the largest int lies past every store's last start as well.
    const long long end =
        std::min<long long>(static_cast<long long>(first) + count, std::numeric_limits<int>::max());
    return {strand, std::max(first, 0), static_cast<int>(end)};
}

} // namespace

std::array<ClosedStarts, 2> StartsClosedBySite(int start, strand_modes strand, int width,
                                               int overlap, int length) {
    return StartsClosedBySite(start, strand, width, width, overlap, length);
}

std::array<ClosedStarts, 2> StartsClosedBySite(int start, strand_modes strand, int siteWidth,
                                               int windowWidth, int overlap, int length) {
    if (strand != plus_strand && strand != minus_strand)
        return {ClosedStarts{plus_strand, 0, 0}, ClosedStarts{minus_strand, 0, 0}};
    const strand_modes other = strand == plus_strand ? minus_strand : plus_strand;
    // Length 200, start 20, width 10 mirrors to 170.
    return {Around(strand, start, siteWidth, windowWidth, overlap),
            Around(other, length - start - siteWidth, siteWidth, windowWidth, overlap)};
}
