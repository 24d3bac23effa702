#include "ZoopsRefinement.h"

#include "FastExp.h"
#include "ThreadRestartRunner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Posterior window weights below this add nothing measurable to the counts; skipping them
// keeps a round at about two passes over the windows.
constexpr double kNegligibleWeight = 1e-9;

// Factoring out the larger term keeps the exponential at or below 1. The early return also covers
// two infinite arguments, whose difference would be NaN.
double LogAddExp(double a, double b) {
    if (a < b)
        std::swap(a, b);
    if (b == -std::numeric_limits<double>::infinity())
        return a;
    return a + std::log1p(std::exp(b - a));
}

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// What the mixture makes of one sequence: the ln of its likelihood ratio and its posterior
// of holding a site, and what its window weights need (weights holds exp(score - best) of
// every window of both strands, one strand after the other, `longest` apart).
struct SequenceTerm {
    bool counts = false; // false: no open window, the sequence adds nothing
    double logSequence = 0.0;
    double posterior = 0.0;
    double scale = 0.0; // posterior / sum of weights: a window's posterior is weight * scale
};

SequenceTerm ScoreSequence(const SequenceSet& set, const ScoringMatrix& matrix, int i,
                           std::size_t longest, double logNoSite, double logSite, double* weights) {
    SequenceTerm term;
    const int windows = set.Windows(i);
    if (windows == 0)
        return term;
    const int strands = set.BothStrands() ? 2 : 1;
    double best = kMinusInfinity;
    int open = 0;
    for (int s = 0; s < strands; ++s) {
        const bool forward = s == 0;
        double* scores = weights + s * longest;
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
        return term;
    // Sum of the windows' likelihood ratios, scaled by the largest so nothing overflows.
    double sum = 0.0;
    for (int s = 0; s < strands; ++s) {
        double* scores = weights + s * longest;
        const std::uint8_t* isOpen = set.Open(i, s == 0);
        // The exponentials two windows at a time, summed window by window in order.
        sum = MaskedExpOfNonPositive(scores, isOpen, windows, best, sum);
    }
    const double logWithSite = logSite - std::log(static_cast<double>(open)) + best + std::log(sum);
    term.counts = true;
    term.logSequence = LogAddExp(logNoSite, logWithSite);
    term.posterior = std::exp(logWithSite - term.logSequence);
    term.scale = term.posterior / sum;
    return term;
}

// The windows of one strand that weigh something, listed without a branch (whether a window
// weighs enough follows no pattern a processor could predict), in window order; returns how
// many.
int KeptWindows(const double* scaled, double scale, int windows, int* keptWindows,
                double* keptWeights) {
    int kept = 0;
    for (int j = 0; j < windows; ++j) {
        const double z = scaled[j] * scale;
        keptWindows[kept] = j;
        keptWeights[kept] = z;
        kept += !(z < kNegligibleWeight);
    }
    return kept;
}

// Adds the kept windows of one strand of sequence i to the counts, in the order listed:
// three columns at a time through the letter triplets (into tripletWeights, 125 a block), the
// rest one by one.
void CountKept(const SequenceSet& set, int i, bool forward, const int* keptWindows,
               const double* keptWeights, int kept, double* tripletWeights,
               ProbabilityRows& counts) {
    const int width = set.Width();
    const int blocks = width / 3;
    const std::uint8_t* codes = set.Codes(i, forward);
    const std::uint8_t* triplets = set.Triplets(i, forward);
    for (int m = 0; m < kept; ++m) {
        const int j = keptWindows[m];
        const double z = keptWeights[m];
        for (int b = 0; b < blocks; ++b)
            tripletWeights[125 * b + triplets[j + 3 * b]] += z;
        for (int k = 3 * blocks; k < width; ++k) {
            const std::uint8_t c = codes[j + k];
            if (c < 4)
                counts[k][c] += z;
        }
    }
}

// Sequences taken together when the sequences are scored on threads: enough that an item
// outweighs handing it over, few enough that the threads share the work evenly.
constexpr int kSequencesPerItem = 32;

// One item of sequences scored on a thread: each sequence's term and, when counts are taken,
// its kept windows (strand after strand) for the calling thread to count in sequence order.
struct ScoredSequences {
    std::vector<SequenceTerm> terms;
    std::vector<int> kept; // windows kept, by sequence and strand
    std::vector<int> keptWindows;
    std::vector<double> keptWeights;
};

} // namespace

double ZoopsLogLikelihoodRatio(const SequenceSet& set, const ScoringMatrix& matrix, double fraction,
                               ProbabilityRows* counts, double* sequencesWithSite, int threads) {
    const int width = set.Width();
    const int strands = set.BothStrands() ? 2 : 1;
    const std::size_t longest = static_cast<std::size_t>(set.LongestWindows());
    const double logNoSite = std::log1p(-fraction);
    const double logSite = std::log(fraction);

    double total = 0.0;
    double withSite = 0.0;
    // Posterior weight of every letter triplet at every block of three motif columns.
    const int blocks = width / 3;
    std::vector<double> tripletWeights(
        counts != nullptr ? 125 * static_cast<std::size_t>(blocks) : 0, 0.0);
    const int items = (set.Size() + kSequencesPerItem - 1) / kSequencesPerItem;
    if (threads > 1 && items > 1) {
        // The sequences are scored on the threads, item by item; their terms and window
        // weights are added up here, in sequence order, as the loop below adds them.
        RunInItemOrder(
            ThreadRestartRunner(threads), items,
            [&](int item) {
                ScoredSequences scored;
                std::vector<double> weights(2 * longest);
                const int first = item * kSequencesPerItem;
                const int last = std::min(first + kSequencesPerItem, set.Size());
                for (int i = first; i < last; ++i) {
                    const SequenceTerm term =
                        ScoreSequence(set, matrix, i, longest, logNoSite, logSite, weights.data());
                    scored.terms.push_back(term);
                    if (!term.counts || counts == nullptr)
                        continue;
                    for (int s = 0; s < strands; ++s) {
                        const std::size_t at = scored.keptWindows.size();
                        scored.keptWindows.resize(at + static_cast<std::size_t>(set.Windows(i)));
                        scored.keptWeights.resize(at + static_cast<std::size_t>(set.Windows(i)));
                        const int kept = KeptWindows(weights.data() + s * longest, term.scale,
                                                     set.Windows(i), scored.keptWindows.data() + at,
                                                     scored.keptWeights.data() + at);
                        scored.keptWindows.resize(at + static_cast<std::size_t>(kept));
                        scored.keptWeights.resize(at + static_cast<std::size_t>(kept));
                        scored.kept.push_back(kept);
                    }
                }
                return scored;
            },
            [&](int item, ScoredSequences scored) {
                std::size_t list = 0, at = 0;
                for (std::size_t k = 0; k < scored.terms.size(); ++k) {
                    const SequenceTerm& term = scored.terms[k];
                    if (!term.counts)
                        continue;
                    total += term.logSequence;
                    withSite += term.posterior;
                    if (counts == nullptr)
                        continue;
                    const int i = item * kSequencesPerItem + static_cast<int>(k);
                    for (int s = 0; s < strands; ++s) {
                        const int kept = scored.kept[list++];
                        CountKept(set, i, s == 0, scored.keptWindows.data() + at,
                                  scored.keptWeights.data() + at, kept, tripletWeights.data(),
                                  *counts);
                        at += static_cast<std::size_t>(kept);
                    }
                }
                return true;
            });
    } else {
        std::vector<double> weights(2 * longest);
        std::vector<int> keptWindows(counts != nullptr ? longest : 0);
        std::vector<double> keptWeights(counts != nullptr ? longest : 0);
        for (int i = 0; i < set.Size(); ++i) {
            const SequenceTerm term =
                ScoreSequence(set, matrix, i, longest, logNoSite, logSite, weights.data());
            if (!term.counts)
                continue;
            total += term.logSequence;
            withSite += term.posterior;
            if (counts == nullptr)
                continue;
            for (int s = 0; s < strands; ++s) {
                const int kept =
                    KeptWindows(weights.data() + s * longest, term.scale, set.Windows(i),
                                keptWindows.data(), keptWeights.data());
                CountKept(set, i, s == 0, keptWindows.data(), keptWeights.data(), kept,
                          tripletWeights.data(), *counts);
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
                                &withSite, settings.threads);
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
        ZoopsLogLikelihoodRatio(set, ScoringMatrix(result.probabilities), result.fraction, nullptr,
                                nullptr, settings.threads);
    return result;
}
