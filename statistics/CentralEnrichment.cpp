#include "CentralEnrichment.h"

#include <algorithm>
#include <cmath>

#include "CountTests.h"

CentralEnrichmentTest TestCentralEnrichment(std::span<const int> starts, int length, int width,
                                            int bins) {
    CentralEnrichmentTest test;
    test.histogram.assign(static_cast<std::size_t>(std::max(bins, 1)), 0);
    const int positions = length - width + 1;
    if (positions < 1 || starts.empty())
        return test;
    test.sites = static_cast<long long>(starts.size());

    // Distance of each start from the central start, in half-positions so that an even number
    // of positions (two central starts) needs no rounding: a window of s starts (s odd when
    // positions is odd, even otherwise) holds the starts within (s - 1) / 2 of the centre.
    std::vector<int> offsets; // 2 * |start - centre|, centre = (positions - 1) / 2
    offsets.reserve(starts.size());
    for (int start : starts) {
        const int clamped = std::clamp(start, 0, positions - 1);
        offsets.push_back(std::abs(2 * clamped - (positions - 1)));
        const double middle = clamped + (width - 1) / 2.0;
        const int bin = std::min(static_cast<int>(middle * bins / length), bins - 1);
        test.histogram[static_cast<std::size_t>(std::max(bin, 0))] += 1;
    }
    std::sort(offsets.begin(), offsets.end());

    // Windows of s starts, s of the parity of `positions`, from the narrowest up to all but
    // the whole sequence (the whole holds every site: nothing to test).
    const int first = positions % 2 == 1 ? 1 : 2;
    std::vector<int> sizes;
    for (int s = first; s < positions; s += 2)
        sizes.push_back(s);
    if (sizes.empty())
        return test;
    test.windowsTried = static_cast<int>(sizes.size());
    double bestLogP = 1.0;
    for (int s : sizes) {
        // Starts inside: 2 |start - centre| <= s - 1.
        const long long inside =
            std::upper_bound(offsets.begin(), offsets.end(), s - 1) - offsets.begin();
        const double share = static_cast<double>(s) / positions;
        const double logP = LogBinomialGreater(inside, test.sites, share);
        if (logP < bestLogP) {
            bestLogP = logP;
            test.windowStarts = s;
            test.sitesInWindow = inside;
            test.expectedInWindow = test.sites * share;
        }
    }
    test.windowLetters = test.windowStarts + width - 1;
    test.logPValue = std::min(0.0, bestLogP + std::log(static_cast<double>(test.windowsTried)));
    return test;
}
