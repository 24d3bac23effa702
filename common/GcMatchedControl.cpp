#include "GcMatchedControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "SplitMix64.h"

namespace {

constexpr std::uint64_t kMatchSeed = 0x6cc0a7c4ed2029ULL;

std::vector<double> GcShares(const std::vector<const SequenceObject*>& sequences) {
    std::vector<double> shares;
    shares.reserve(sequences.size());
    for (const SequenceObject* sequence : sequences)
        shares.push_back(GcShare(*sequence));
    return shares;
}

double Mean(const std::vector<double>& values) {
    if (values.empty())
        return 0.0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The largest gap between the two sets' distribution functions.
double KolmogorovSmirnovDistance(std::vector<double> a, std::vector<double> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const double na = static_cast<double>(a.size());
    const double nb = static_cast<double>(b.size());
    std::size_t i = 0, j = 0;
    double distance = 0.0;
    while (i < a.size() && j < b.size()) {
        const double x = std::min(a[i], b[j]);
        while (i < a.size() && a[i] <= x)
            ++i;
        while (j < b.size() && b[j] <= x)
            ++j;
        distance = std::max(distance,
                            std::fabs(static_cast<double>(i) / na - static_cast<double>(j) / nb));
    }
    return distance;
}

// P(D >= distance) for sets of these sizes drawn from one law, by the limiting distribution
// with the usual small-sample correction of its argument.
double KolmogorovSmirnovPValue(double distance, std::size_t n, std::size_t m) {
    const double effective =
        static_cast<double>(n) * static_cast<double>(m) / static_cast<double>(n + m);
    const double root = std::sqrt(effective);
    const double lambda = (root + 0.12 + 0.11 / root) * distance;
    if (lambda < 0.2)
        return 1.0;
    double sum = 0.0;
    for (int k = 1; k <= 100; ++k) {
        const double term = std::exp(-2.0 * k * k * lambda * lambda);
        sum += (k % 2 == 1 ? term : -term);
        if (term < 1e-12 * sum)
            break;
    }
    return std::clamp(2.0 * sum, 0.0, 1.0);
}

int BinOf(double share) {
    const int bins = static_cast<int>(std::lround(1.0 / GcMatchedControl::kBinWidth));
    return std::clamp(static_cast<int>(share / GcMatchedControl::kBinWidth), 0, bins - 1);
}

} // namespace

double GcShare(const SequenceObject& sequence) {
    long long gc = 0, known = 0;
    for (std::int8_t code : sequence.Codes(plus_strand)) {
        if (code < 0 || code > 3)
            continue;
        ++known;
        gc += (code == 1 || code == 2);
    }
    return known == 0 ? 0.5 : static_cast<double>(gc) / static_cast<double>(known);
}

GcMatchedControl MatchGcContent(const std::vector<const SequenceObject*>& input,
                                const std::vector<const SequenceObject*>& control) {
    GcMatchedControl match;
    match.kept.resize(control.size());
    std::iota(match.kept.begin(), match.kept.end(), std::size_t{0});
    if (input.empty() || control.empty())
        return match;
    const std::vector<double> inputShares = GcShares(input);
    const std::vector<double> controlShares = GcShares(control);
    match.inputGc = Mean(inputShares);
    match.controlGc = Mean(controlShares);
    match.keptGc = match.controlGc;
    match.distance = KolmogorovSmirnovDistance(inputShares, controlShares);
    match.pValue = KolmogorovSmirnovPValue(match.distance, input.size(), control.size());
    if (match.pValue >= GcMatchedControl::kMostPValue ||
        match.distance < GcMatchedControl::kLeastDistance)
        return match;

    const int bins = BinOf(1.0) + 1;
    std::vector<long long> inputInBin(static_cast<std::size_t>(bins), 0);
    std::vector<std::vector<std::size_t>> controlInBin(static_cast<std::size_t>(bins));
    for (double share : inputShares)
        ++inputInBin[static_cast<std::size_t>(BinOf(share))];
    for (std::size_t k = 0; k < control.size(); ++k)
        controlInBin[static_cast<std::size_t>(BinOf(controlShares[k]))].push_back(k);

    // The ratio: bins from the poorest (fewest control sequences per input sequence) up, the
    // ratio of the bin at which the bins below it hold more than a tenth of the input.
    std::vector<std::pair<double, long long>> ratios;
    for (int b = 0; b < bins; ++b)
        if (inputInBin[b] > 0)
            ratios.emplace_back(static_cast<double>(controlInBin[b].size()) /
                                    static_cast<double>(inputInBin[b]),
                                inputInBin[b]);
    std::sort(ratios.begin(), ratios.end());
    const double unserved =
        (1.0 - GcMatchedControl::kInputServed) * static_cast<double>(input.size());
    double ratio = ratios.back().first;
    long long below = 0;
    for (const auto& [binRatio, count] : ratios) {
        below += count;
        if (static_cast<double>(below) >= unserved) {
            ratio = binRatio;
            break;
        }
    }

    SplitMix64 draws(kMatchSeed);
    std::vector<std::size_t> kept;
    for (int b = 0; b < bins; ++b) {
        std::vector<std::size_t>& members = controlInBin[static_cast<std::size_t>(b)];
        const std::size_t wanted = std::min<std::size_t>(
            members.size(),
            static_cast<std::size_t>(std::llround(ratio * static_cast<double>(inputInBin[b]))));
        // The first `wanted` of a partial shuffle of the bin.
        for (std::size_t k = 0; k < wanted; ++k) {
            const std::size_t pick = k + static_cast<std::size_t>(draws.Below(members.size() - k));
            std::swap(members[k], members[pick]);
        }
        kept.insert(kept.end(), members.begin(),
                    members.begin() + static_cast<std::ptrdiff_t>(wanted));
    }
    std::sort(kept.begin(), kept.end());
    if (kept.empty() || kept.size() == control.size())
        return match;
    match.kept = std::move(kept);
    match.thinned = true;
    double sum = 0.0;
    for (std::size_t k : match.kept)
        sum += controlShares[k];
    match.keptGc = sum / static_cast<double>(match.kept.size());
    return match;
}
