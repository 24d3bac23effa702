#include "ShuffledCopiesTest.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "CountTests.h"

namespace {

// The log odds ratio of a motif's counts and its counting variance.
struct LogOdds {
    double value = 0.0;
    double variance = 0.0;
};

LogOdds LogOddsOf(const CopiesCounts& counts, long long controlLetters) {
    // Half a sequence on each cell keeps the odds finite (0 or every sequence with a site);
    // the copies' cells get the credit of their letters as well.
    const double credit = 0.5 + kCopySitesPerLetter * static_cast<double>(controlLetters);
    const double a = static_cast<double>(counts.inputHits) + 0.5;
    const double b = static_cast<double>(counts.inputSize - counts.inputHits) + 0.5;
    const double c = static_cast<double>(counts.controlHits) + credit;
    const double d = static_cast<double>(counts.controlSize - counts.controlHits) + credit;
    return {std::log(a / b) - std::log(c / d), 1.0 / a + 1.0 / b + 1.0 / c + 1.0 / d};
}

double Median(std::vector<double> values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return 0.5 * (upper + *std::max_element(values.begin(),
                                            values.begin() + static_cast<std::ptrdiff_t>(middle)));
}

// The standard deviation of the motifs' z-scores at this spread, read from their median
// absolute deviation (1.4826 times it: the standard deviation of a normal distribution).
double RobustDeviation(const std::vector<LogOdds>& motifs, double spread) {
    std::vector<double> z;
    z.reserve(motifs.size());
    for (const LogOdds& motif : motifs)
        z.push_back(motif.value / std::sqrt(motif.variance + spread * spread));
    const double centre = Median(z);
    for (double& value : z)
        value = std::abs(value - centre);
    return 1.4826 * Median(z);
}

} // namespace

CopiesCounts HeldOutCounts(const EnrichmentTest& test) {
    return {test.heldOutInputHits, test.inputSize, test.heldOutControlHits, test.controlSize};
}

double ShuffleExcessSpread(std::span<const CopiesCounts> motifs, long long controlLetters) {
    std::vector<LogOdds> measured;
    for (const CopiesCounts& counts : motifs)
        if (counts.inputHits + counts.controlHits > 0 && counts.inputSize > 0 &&
            counts.controlSize > 0)
            measured.push_back(LogOddsOf(counts, controlLetters));
    if (static_cast<int>(measured.size()) < kFewestMotifsForSpread ||
        RobustDeviation(measured, 0.0) <= 1.0)
        return 0.0;
    // The spread at which the z-scores scatter as counting alone would make them scatter;
    // their deviation falls as the spread grows.
    double low = 0.0;
    double high = 4.0;
    for (int step = 0; step < 50; ++step) {
        const double middle = 0.5 * (low + high);
        (RobustDeviation(measured, middle) > 1.0 ? low : high) = middle;
    }
    return kSpreadOfTheMostExcessive * high;
}

double LogShuffledCopiesPValue(const CopiesCounts& counts, long long controlLetters,
                               double spread) {
    const double exact = LogFisherGreater(counts.inputHits, counts.inputSize, counts.controlHits,
                                          counts.controlSize);
    if (counts.inputHits <= 0 || counts.inputSize <= 0 || counts.controlSize <= 0)
        return exact;
    const LogOdds odds = LogOddsOf(counts, controlLetters);
    const double z = odds.value / std::sqrt(odds.variance + spread * spread);
    return std::max(exact, LogNormalUpperTail(z));
}

double LogNormalUpperTail(double z) {
    // erfc keeps its precision down to about 1e-300; beyond z = 30 the first three terms of
    // the asymptotic series of the tail are exact to double precision.
    if (z < 30.0)
        return std::log(0.5 * std::erfc(z / std::sqrt(2.0)));
    const double inverse = 1.0 / (z * z);
    return -0.5 * z * z - std::log(z) - 0.5 * std::log(2.0 * std::numbers::pi) +
           std::log1p(-inverse + 3.0 * inverse * inverse);
}
