#include "BestWindowScores.h"

#include <algorithm>
#include <limits>

std::vector<double> BestWindowScores(const SequenceSet& set, const ScoringMatrix& matrix) {
    constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
    std::vector<double> best(static_cast<std::size_t>(set.Size()), kMinusInfinity);
    std::vector<double> scores(static_cast<std::size_t>(set.LongestWindows()));
    for (int i = 0; i < set.Size(); ++i) {
        const int windows = set.Windows(i);
        for (int strand = 0; strand < (set.BothStrands() ? 2 : 1); ++strand) {
            const bool forward = strand == 0;
            matrix.ScoreStrand(set, i, forward, scores.data());
            const std::uint8_t* open = set.Open(i, forward);
            for (int q = 0; q < windows; ++q)
                if (open[q])
                    best[i] = std::max(best[i], scores[q]);
        }
    }
    return best;
}
