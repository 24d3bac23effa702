#include "KnownMotifEnrichment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ScoreDistribution.h"

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Every sequence of the set has this one length (> 0), or 0.
int CommonLength(const ScanSequences& set) {
    if (set.Size() == 0)
        return 0;
    const int length = set.Length(0);
    for (int i = 1; i < set.Size(); ++i)
        if (set.Length(i) != length)
            return 0;
    return length;
}

} // namespace

BestWindows BestWindowsOf(const MotifScanner& scanner, const ScanSequences& set, double minScore) {
    BestWindows best;
    best.scores.assign(static_cast<std::size_t>(set.Size()), kMinusInfinity);
    best.starts.assign(static_cast<std::size_t>(set.Size()), -1);
    std::vector<ScanHit> hits;
    scanner.Scan(set, minScore, hits);
    for (const ScanHit& hit : hits) {
        const auto k = static_cast<std::size_t>(hit.sequence);
        if (hit.score > best.scores[k]) {
            best.scores[k] = hit.score;
            best.starts[k] = hit.leftmost;
        }
    }
    return best;
}

KnownMotifEnrichment
MeasureKnownMotifEnrichment(const std::vector<std::array<double, 4>>& probabilities,
                            const ScanInput& input) {
    const std::vector<std::array<double, 4>> scores = ScoreDistribution::LogOdds(
        ScanProbabilities(probabilities, input.frequencies), input.frequencies);
    const ScoreDistribution background(scores, input.frequencies);
    const MotifScanner scanner(scores, input.bothStrands);
    const double minScore = background.ScoreAtPValue(kScanCandidatePValue);

    const BestWindows inputBest = BestWindowsOf(scanner, *input.sequences, minScore);
    const BestWindows controlBest = BestWindowsOf(scanner, *input.control, minScore);

    KnownMotifEnrichment enrichment;
    enrichment.test = TestSequenceEnrichment(inputBest.scores, controlBest.scores);
    if (enrichment.test.threshold != kMinusInfinity) {
        enrichment.thresholdPValue = background.PValue(enrichment.test.threshold);
        enrichment.callScore =
            std::min(enrichment.test.threshold, background.ScoreAtPValue(kDefaultScanWindowPValue));
    }

    const int length = CommonLength(*input.sequences);
    enrichment.centred = length >= scanner.Width() && scanner.Width() > 0;
    if (enrichment.centred && enrichment.test.threshold != kMinusInfinity) {
        std::vector<int> starts;
        for (std::size_t k = 0; k < inputBest.scores.size(); ++k)
            if (inputBest.scores[k] >= enrichment.test.threshold)
                starts.push_back(inputBest.starts[k]);
        enrichment.central = TestCentralEnrichment(starts, length, scanner.Width());
    }
    return enrichment;
}
