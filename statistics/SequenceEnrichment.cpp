#include "SequenceEnrichment.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "CountTests.h"

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

long long CountAtLeast(std::span<const double> scores, double threshold) {
    return std::count_if(scores.begin(), scores.end(),
                         [threshold](double score) { return score >= threshold; });
}

std::vector<double> Descending(std::span<const double> scores) {
    std::vector<double> sorted(scores.begin(), scores.end());
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    return sorted;
}

// The scores of the sequences dealt to `fold` (held) or to every other fold (not held).
std::vector<double> FoldScores(std::span<const double> scores, int folds, int fold, bool held) {
    std::vector<double> chosen;
    chosen.reserve(scores.size() / static_cast<std::size_t>(folds) + 1);
    for (std::size_t k = 0; k < scores.size(); ++k)
        if ((static_cast<int>(k % static_cast<std::size_t>(folds)) == fold) == held)
            chosen.push_back(scores[k]);
    return chosen;
}

} // namespace

int FoldsFor(long long sequences) {
    if (sequences >= 100)
        return 2;
    if (sequences < 2)
        return 1;
    return static_cast<int>(std::min(5LL, sequences));
}

double BestThreshold(std::span<const double> inputScores, std::span<const double> controlScores,
                     int minHits) {
    const std::vector<double> input = Descending(inputScores);
    const std::vector<double> control = Descending(controlScores);
    const long long inputSize = static_cast<long long>(input.size());
    const long long controlSize = static_cast<long long>(control.size());
    double best = kMinusInfinity;
    double bestLogP = std::numeric_limits<double>::infinity();
    std::size_t controlPassing = 0;
    for (std::size_t k = 0; k < input.size();) {
        const double threshold = input[k];
        if (threshold == kMinusInfinity || std::isnan(threshold))
            break;
        // Every input sequence of this score passes with it.
        while (k < input.size() && input[k] == threshold)
            ++k;
        while (controlPassing < control.size() && control[controlPassing] >= threshold)
            ++controlPassing;
        const long long hits = static_cast<long long>(k);
        if (hits < minHits)
            continue;
        const double logP =
            LogFisherGreater(hits, inputSize, static_cast<long long>(controlPassing), controlSize);
        if (logP < bestLogP) {
            bestLogP = logP;
            best = threshold;
        }
    }
    return best;
}

EnrichmentTest TestSequenceEnrichment(std::span<const double> inputScores,
                                      std::span<const double> controlScores,
                                      const EnrichmentSettings& settings) {
    EnrichmentTest test;
    test.inputSize = static_cast<long long>(inputScores.size());
    test.controlSize = static_cast<long long>(controlScores.size());
    test.threshold = BestThreshold(inputScores, controlScores, settings.minTrainingHits);
    test.inputHits =
        test.threshold == kMinusInfinity ? 0 : CountAtLeast(inputScores, test.threshold);
    test.controlHits =
        test.threshold == kMinusInfinity ? 0 : CountAtLeast(controlScores, test.threshold);

    const long long smaller = std::min(test.inputSize, test.controlSize);
    int folds = settings.folds > 0 ? settings.folds : FoldsFor(smaller);
    if (folds > smaller)
        folds = static_cast<int>(std::max(1LL, smaller));
    test.folds = folds;
    if (folds < 2) {
        test.heldOutInputHits = test.inputHits;
        test.heldOutControlHits = test.controlHits;
        test.logPValue =
            LogFisherGreater(test.inputHits, test.inputSize, test.controlHits, test.controlSize);
        return test;
    }
    for (int fold = 0; fold < folds; ++fold) {
        const std::vector<double> trainingInput = FoldScores(inputScores, folds, fold, false);
        const std::vector<double> trainingControl = FoldScores(controlScores, folds, fold, false);
        const double threshold =
            BestThreshold(trainingInput, trainingControl, settings.minTrainingHits);
        if (threshold == kMinusInfinity)
            continue;
        test.heldOutInputHits +=
            CountAtLeast(FoldScores(inputScores, folds, fold, true), threshold);
        test.heldOutControlHits +=
            CountAtLeast(FoldScores(controlScores, folds, fold, true), threshold);
    }
    test.logPValue = LogFisherGreater(test.heldOutInputHits, test.inputSize,
                                      test.heldOutControlHits, test.controlSize);
    return test;
}
