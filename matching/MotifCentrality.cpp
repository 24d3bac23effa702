#include "MotifCentrality.h"

#include "KnownMotifEnrichment.h"
#include "MotifScanner.h"

std::optional<CentralEnrichmentTest>
MotifCentrality(const std::vector<std::array<double, 4>>& scores, bool bothStrands,
                const ScanSequences& sequences, double minScore) {
    if (sequences.Size() == 0 || scores.empty())
        return std::nullopt;
    const int length = sequences.Length(0);
    for (int i = 1; i < sequences.Size(); ++i)
        if (sequences.Length(i) != length)
            return std::nullopt;
    const MotifScanner scanner(scores, bothStrands);
    if (length < scanner.Width())
        return std::nullopt;
    const BestWindows best = BestWindowsOf(scanner, sequences, minScore);
    std::vector<int> starts;
    for (std::size_t k = 0; k < best.starts.size(); ++k)
        if (best.starts[k] >= 0)
            starts.push_back(best.starts[k]);
    return TestCentralEnrichment(starts, length, scanner.Width());
}
