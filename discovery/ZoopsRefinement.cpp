#include "ZoopsRefinement.h"

#include "FastExp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Posterior window weights below this add nothing measurable to the counts; skipping them
// keeps a round at about two passes over the windows.
constexpr double kNegligibleWeight = 1e-9;

double LogAddExp(double a, double b) {
    if (a < b)
        std::swap(a, b);
    if (b == -std::numeric_limits<double>::infinity())
        return a;
    return a + std::log1p(std::exp(b - a));
}

} // namespace

double ZoopsLogLikelihoodRatio(const SequenceSet& set, const ScoringMatrix& matrix, double fraction,
                               ProbabilityRows* counts, double* sequencesWithSite) {
    const int width = set.Width();
    const int strands = set.BothStrands() ? 2 : 1;
    const std::size_t longest = static_cast<std::size_t>(set.LongestWindows());
    std::vector<double> weights(2 * longest);
    const double logNoSite = std::log1p(-fraction);
    const double logSite = std::log(fraction);
    constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

    double total = 0.0;
    double withSite = 0.0;
    // Posterior weight of every letter triplet at every block of three motif columns.
    const int blocks = width / 3;
    std::vector<double> tripletWeights(
        counts != nullptr ? 125 * static_cast<std::size_t>(blocks) : 0, 0.0);
    std::vector<int> keptWindows(counts != nullptr ? longest : 0);
    std::vector<double> keptWeights(counts != nullptr ? longest : 0);
    for (int i = 0; i < set.Size(); ++i) {
        const int windows = set.Windows(i);
        if (windows == 0)
            continue;
        double best = -std::numeric_limits<double>::infinity();
        int open = 0;
        for (int s = 0; s < strands; ++s) {
            const bool forward = s == 0;
            double* scores = weights.data() + s * longest;
            matrix.ScoreStrand(set, i, forward, scores);
            const std::uint8_t* isOpen = set.Open(i, forward);
            // Without a branch: a closed window counts as minus infinity.
            for (int j = 0; j < windows; ++j) {
                const bool isOpenHere = isOpen[j] != 0;
                open += isOpenHere;
                best = std::max(best, isOpenHere ? scores[j] : kMinusInfinity);
            }
        }
        if (open == 0)
            continue;
        // Sum of the windows' likelihood ratios, scaled by the largest so nothing overflows.
        double sum = 0.0;
        for (int s = 0; s < strands; ++s) {
            double* scores = weights.data() + s * longest;
            const std::uint8_t* isOpen = set.Open(i, s == 0);
            // The exponentials two windows at a time, summed window by window in order.
            sum = MaskedExpOfNonPositive(scores, isOpen, windows, best, sum);
        }
        const double logWithSite =
            logSite - std::log(static_cast<double>(open)) + best + std::log(sum);
        const double logSequence = LogAddExp(logNoSite, logWithSite);
        total += logSequence;
        const double posterior = std::exp(logWithSite - logSequence);
        withSite += posterior;
        if (counts == nullptr)
            continue;
        const double scale = posterior / sum;
        for (int s = 0; s < strands; ++s) {
            const double* scaled = weights.data() + s * longest;
            const std::uint8_t* codes = set.Codes(i, s == 0);
            const std::uint8_t* triplets = set.Triplets(i, s == 0);
            // The windows that weigh something, listed first without a branch (whether a
            // window weighs enough follows no pattern a processor could predict), then
            // counted in window order.
            int kept = 0;
            for (int j = 0; j < windows; ++j) {
                const double z = scaled[j] * scale;
                keptWindows[kept] = j;
                keptWeights[kept] = z;
                kept += !(z < kNegligibleWeight);
            }
            for (int m = 0; m < kept; ++m) {
                const int j = keptWindows[m];
                const double z = keptWeights[m];
                // Three columns at a time through the letter triplets, the rest one by one.
                for (int b = 0; b < blocks; ++b)
                    tripletWeights[125 * b + triplets[j + 3 * b]] += z;
                for (int k = 3 * blocks; k < width; ++k) {
                    const std::uint8_t c = codes[j + k];
                    if (c < 4)
                        (*counts)[k][c] += z;
                }
            }
        }
    }
    if (counts != nullptr) {
        for (int b = 0; b < blocks; ++b) {
            for (int t = 0; t < 125; ++t) {
                const double z = tripletWeights[125 * b + t];
                if (z == 0.0)
                    continue;
                const int letters[3] = {t / 25, (t / 5) % 5, t % 5};
                for (int k = 0; k < 3; ++k)
                    if (letters[k] < 4)
                        (*counts)[3 * b + k][letters[k]] += z;
            }
        }
    }
    if (sequencesWithSite != nullptr)
        *sequencesWithSite = withSite;
    return total;
}

RefinedMotif RefineZoops(const SequenceSet& set, const ProbabilityRows& start,
                         const ZoopsSettings& settings) {
    RefinedMotif result;
    result.probabilities = start;
    result.fraction = settings.startFraction;
    const std::array<double, 4> pseudoCounts = set.Frequencies();
    int eligible = 0;
    for (int i = 0; i < set.Size(); ++i)
        if (set.Windows(i) > 0)
            ++eligible;
    if (eligible == 0 || start.empty()) {
        result.logLikelihoodRatio = -std::numeric_limits<double>::infinity();
        return result;
    }

    for (int round = 0; round < settings.maxRounds; ++round) {
        ProbabilityRows counts(start.size(), {0.0, 0.0, 0.0, 0.0});
        double withSite = 0.0;
        ZoopsLogLikelihoodRatio(set, ScoringMatrix(result.probabilities), result.fraction, &counts,
                                &withSite);
        ProbabilityRows next = RowsFromCounts(counts, pseudoCounts);
        double moved = 0.0;
        for (std::size_t k = 0; k < next.size(); ++k)
            for (int c = 0; c < 4; ++c)
                moved = std::max(moved, std::fabs(next[k][c] - result.probabilities[k][c]));
        result.probabilities = std::move(next);
        result.counts = std::move(counts);
        result.fraction =
            std::clamp(withSite / eligible, settings.minFraction, settings.maxFraction);
        result.rounds = round + 1;
        if (moved < settings.tolerance)
            break;
    }
    result.logLikelihoodRatio =
        ZoopsLogLikelihoodRatio(set, ScoringMatrix(result.probabilities), result.fraction);
    return result;
}
