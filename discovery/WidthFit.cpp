#include "WidthFit.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

#include "SequenceSet.h"
#include "ZoopsRefinement.h"

namespace {

// Columns added on each side per growth step: a motif grows by up to twice this per step.
constexpr int kGrowthPerSide = 4;

std::vector<double> Information(const ProbabilityRows& rows,
                                const std::array<double, 4>& background) {
    std::vector<double> bits;
    for (const auto& row : rows)
        bits.push_back(ColumnInformation(row, background));
    return bits;
}

// Added columns equal the background and so carry zero bits: they outlast the next trim only if
// refinement has filled them, or if the least width needs them.
ProbabilityRows Padded(const ProbabilityRows& rows, const std::array<double, 4>& background,
                       int left, int right) {
    ProbabilityRows padded(static_cast<std::size_t>(left), background);
    padded.insert(padded.end(), rows.begin(), rows.end());
    padded.insert(padded.end(), static_cast<std::size_t>(right), background);
    return padded;
}

// Takes every stride-th sequence and records its index in the full list, so that closed sites can
// be carried over. The stride rounds up: 750,000 letters give 3, so sequences 0, 3, 6 and so on
// are taken. It steps over sequences, not letters, so uneven lengths make the sample only roughly
// the intended size.
std::vector<const SequenceObject*> EvenSample(const std::vector<const SequenceObject*>& sequences,
                                              std::vector<int>& chosen) {
    long long letters = 0;
    for (const SequenceObject* sequence : sequences)
        letters += sequence->Length();
    const long long stride =
        std::max(1LL, (letters + kWidthFitSampleLetters - 1) / kWidthFitSampleLetters);
    std::vector<const SequenceObject*> sample;
    for (std::size_t i = 0; i < sequences.size(); i += static_cast<std::size_t>(stride)) {
        sample.push_back(sequences[i]);
        chosen.push_back(static_cast<int>(i));
    }
    return sample;
}

} // namespace

// Zero probabilities are left out because 0 * log2(0) would turn the sum into NaN. Against a
// uniform background, a column of 0.7, 0.1, 0.1, 0.1 gives 0.7 * log2(2.8) + 0.3 * log2(0.4),
// about 0.64 bits.
double ColumnInformation(const std::array<double, 4>& column,
                         const std::array<double, 4>& background) {
    double bits = 0.0;
    for (int c = 0; c < 4; ++c)
        if (column[c] > 0.0 && background[c] > 0.0)
            bits += column[c] * std::log2(column[c] / background[c]);
    return bits;
}

ProbabilityRows MostInformative(const ProbabilityRows& rows,
                                const std::array<double, 4>& background, int width) {
    const int total = static_cast<int>(rows.size());
    if (width >= total)
        return rows;
    const std::vector<double> bits = Information(rows, background);
    // Of stretches holding (nearly) as much, the one centred where the information is.
    double mass = 0.0, moment = 0.0;
    for (int k = 0; k < total; ++k) {
        mass += bits[k];
        moment += bits[k] * (k + 0.5);
    }
    // Without any information there is no centre of mass, so the middle of the matrix is used.
    const double centre = mass > 0.0 ? moment / mass : total / 2.0;
    std::vector<double> sums;
    double bestSum = -1.0;
    for (int first = 0; first + width <= total; ++first) {
        double sum = 0.0;
        for (int k = first; k < first + width; ++k)
            sum += bits[k];
        sums.push_back(sum);
        bestSum = std::max(bestSum, sum);
    }
    int best = 0;
    double bestDistance = 1e300;
    // A second pass, because ties can be judged only once the best sum is known; the 1e-9 absorbs
    // rounding. With bits 0, 0, 2, 0, 0 and width 3, all three stretches hold 2 bits, the centre
    // is 2.5, and the stretch starting at 1 wins.
    for (int first = 0; first + width <= total; ++first) {
        const double distance = std::fabs(first + width / 2.0 - centre);
        if (sums[first] >= bestSum - 1e-9 && distance < bestDistance) {
            bestDistance = distance;
            best = first;
        }
    }
    return ProbabilityRows(rows.begin() + best, rows.begin() + best + width);
}

double ChanceColumnInformation(double sites) {
    if (!(sites > 0.0))
        return 0.0;
    // Three free letter frequencies: the expected information of an estimate from n letters
    // drawn from the background is 3 / (2 n ln 2) bits; the pseudo-count of weight 1 shrinks
    // the estimate towards the background by n / (n + 1), and the bits by its square.
    return 3.0 / (2.0 * std::numbers::ln2) * sites / ((sites + 1.0) * (sites + 1.0));
}

double SitesCounted(const ProbabilityRows& counts) {
    if (counts.empty())
        return 0.0;
    double sites = 0.0;
    for (double count : counts.front())
        sites += count;
    return sites;
}

ProbabilityRows TrimEdges(const ProbabilityRows& rows, const std::array<double, 4>& background,
                          int keep, double sites) {
    const std::vector<double> bits = Information(rows, background);
    const double least = kMinEdgeColumnBits + ChanceColumnInformation(sites);
    int first = 0, last = static_cast<int>(rows.size()) - 1;
    while (first <= last && bits[first] < least)
        ++first;
    while (last >= first && bits[last] < least)
        --last;
    if (last - first + 1 >= keep)
        return ProbabilityRows(rows.begin() + first, rows.begin() + last + 1);
    return MostInformative(rows, background, keep);
}

FittedWidth FitWidth(const std::vector<const SequenceObject*>& sequences,
                     const BackgroundModel& background, bool bothStrands,
                     const std::vector<SiteSpan>& closed, int overlap, const ProbabilityRows& start,
                     WidthRange range, double startSites, int threads) {
    FittedWidth fitted;
    fitted.widthsTried.push_back(static_cast<int>(start.size()));
    std::vector<int> chosen;
    const std::vector<const SequenceObject*> sample = EvenSample(sequences, chosen);
    std::vector<int> sampleIndex(sequences.size(), -1);
    for (std::size_t k = 0; k < chosen.size(); ++k)
        sampleIndex[static_cast<std::size_t>(chosen[k])] = static_cast<int>(k);

    std::array<double, 4> frequencies{0.25, 0.25, 0.25, 0.25};
    if (const double* snf = background.GetSNF())
        frequencies = {snf[0], snf[1], snf[2], snf[3]};
    const int keep = std::min(range.min, static_cast<int>(start.size()));
    ProbabilityRows motif = TrimEdges(start, frequencies, keep, startSites);
    double sites = startSites;
    bool grew = false;
    // A motif still informative at both new edges keeps growing, up to past the range.
    for (int step = 0; step < 8 && static_cast<int>(motif.size()) < range.max + 2; ++step) {
        const ProbabilityRows wider = Padded(motif, frequencies, kGrowthPerSide, kGrowthPerSide);
        const int width = static_cast<int>(wider.size());
        fitted.widthsTried.push_back(width);
        SequenceSet set(sample, background, width, bothStrands);
        for (const SiteSpan& span : closed) {
            const int index = sampleIndex[static_cast<std::size_t>(span.location.sequence)];
            if (index < 0)
                continue;
            SiteLocation local = span.location;
            local.sequence = index;
            set.CloseAround(local, span.width, overlap);
        }
        ZoopsSettings refinement;
        refinement.threads = threads;
        const RefinedMotif refined = RefineZoops(set, wider, refinement);
        if (refined.probabilities.empty())
            break;
        // The sample may hold fewer sequences than the search did.
        sites = SitesCounted(refined.counts);
        const ProbabilityRows trimmed = TrimEdges(refined.probabilities, frequencies, keep, sites);
        const bool longer = trimmed.size() > motif.size();
        motif = trimmed;
        if (!longer)
            break;
        grew = true;
    }
    const int informative = static_cast<int>(motif.size());
    std::ostringstream reason;
    if (informative > range.max) {
        motif = MostInformative(motif, frequencies, range.max);
        reason << informative << " informative columns, the " << range.max
               << " most informative kept";
    } else if (informative < range.min) {
        const int left = (range.min - informative) / 2;
        motif = Padded(motif, frequencies, left, range.min - informative - left);
        reason << informative << " informative columns, widened to the least width " << range.min;
    } else {
        reason << (grew ? "grown on both sides, " : "")
               << "the columns beyond its edges carry less than " << kMinEdgeColumnBits << " bits";
        // Said where it matters: a few dozen sites and fewer.
        if (const double chance = ChanceColumnInformation(sites); chance >= 0.05)
            reason << " beyond the " << std::setprecision(2) << chance << " that chance gives "
                   << std::setprecision(3) << sites << " sites";
    }
    fitted.reason = reason.str();
    fitted.probabilities = std::move(motif);
    return fitted;
}
