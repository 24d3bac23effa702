#include "ScanCalls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "ScoreDistribution.h"

namespace {

// The calls are weighed over windows down to a p-value that widens tenfold while the
// weakest of them could still be called: while the ratio of false to true sites there is
// within this factor of the level.
constexpr double kWidenWithin = 2.0;

double LogChoose(int n, int k) {
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

std::vector<double> Scores(const std::vector<ScanHit>& hits) {
    std::vector<double> scores;
    scores.reserve(hits.size());
    for (const ScanHit& hit : hits)
        scores.push_back(hit.score);
    return scores;
}

// Windows of the motif's width a scan of the set scores.
double ScannedWindows(const ScanSequences& set, int width, bool bothStrands) {
    return static_cast<double>(set.KnownWindows(width)) * (bothStrands ? 2.0 : 1.0);
}

// Sequences holding at least one of the hits that pass (hits by sequence).
template <typename Passes> int SequencesWith(const std::vector<ScanHit>& hits, Passes passes) {
    int sequences = 0;
    int last = -1;
    for (const ScanHit& hit : hits) {
        if (!passes(hit))
            continue;
        sequences += hit.sequence != last;
        last = hit.sequence;
    }
    return sequences;
}

// What scanning one motif needs: its log-odds rows, their exact score distribution over the
// background, the scanner, and the ratio of input windows to control windows (infinite when
// the control has none) that turns control sites into expected false sites.
struct MotifScan {
    MotifScan(const std::vector<std::array<double, 4>>& probabilities, const ScanInput& input);

    std::vector<std::array<double, 4>> scores;
    ScoreDistribution background;
    MotifScanner scanner;
    double windowRatio;
};

} // namespace

std::vector<std::array<double, 4>>
ScanProbabilities(const std::vector<std::array<double, 4>>& probabilities,
                  const std::array<double, 4>& frequencies) {
    std::vector<std::array<double, 4>> mixed(probabilities.size());
    for (std::size_t k = 0; k < probabilities.size(); ++k)
        for (int c = 0; c < 4; ++c)
            mixed[k][c] = (1.0 - kScanPseudoWeight) * probabilities[k][c] +
                          kScanPseudoWeight * frequencies[c];
    return mixed;
}

void KeepBestOfOverlaps(std::vector<ScanHit>& hits, int width) {
    std::vector<std::size_t> order;
    std::vector<char> taken;
    std::vector<char> kept(hits.size(), 0);
    for (std::size_t first = 0; first < hits.size();) {
        std::size_t end = first;
        while (end < hits.size() && hits[end].sequence == hits[first].sequence)
            ++end;
        const int origin = hits[first].leftmost;
        order.resize(end - first);
        std::iota(order.begin(), order.end(), first);
        std::stable_sort(order.begin(), order.end(), [&hits](std::size_t a, std::size_t b) {
            return hits[a].score > hits[b].score;
        });
        taken.assign(static_cast<std::size_t>(hits[end - 1].leftmost - origin + width), 0);
        for (std::size_t k : order) {
            char* covered = taken.data() + (hits[k].leftmost - origin);
            if (std::find(covered, covered + width, 1) != covered + width)
                continue;
            std::fill(covered, covered + width, 1);
            kept[k] = 1;
        }
        first = end;
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < hits.size(); ++k)
        if (kept[k])
            hits[next++] = hits[k];
    hits.resize(next);
}

std::vector<double> QValues(const std::vector<double>& scores, std::vector<double> control,
                            double windowRatio) {
    const std::size_t n = scores.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&scores](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    std::sort(control.begin(), control.end(), std::greater<>());
    // Rate at each input score: control sites at least as high, and one more, scaled, over
    // input sites at least as high (a tie counts whole). The one more keeps a control that
    // happens to hold nothing as high from making the input's best windows certain: every
    // motif has a best window, and a control a few times the input's size misses the height
    // of it often.
    std::vector<double> rate(n);
    std::size_t above = 0;
    for (std::size_t i = 0; i < n;) {
        const double score = scores[order[i]];
        std::size_t tieEnd = i;
        while (tieEnd < n && scores[order[tieEnd]] == score)
            ++tieEnd;
        while (above < control.size() && control[above] >= score)
            ++above;
        const double falseSites = static_cast<double>(above + 1) * windowRatio;
        for (std::size_t k = i; k < tieEnd; ++k)
            rate[k] = falseSites / static_cast<double>(tieEnd);
        i = tieEnd;
    }
    // The smallest rate of any threshold that keeps the site: those at or below its score.
    std::vector<double> q(n);
    double lowest = 1.0;
    for (std::size_t k = n; k-- > 0;) {
        lowest = std::min(lowest, rate[k]);
        q[order[k]] = lowest;
    }
    return q;
}

double FisherUpperTail(int withSite, int sequences, int controlWithSite, int controlSequences) {
    const int total = sequences + controlSequences;
    const int marked = withSite + controlWithSite;
    const int lowest = std::max(0, marked - controlSequences);
    const int highest = std::min(marked, sequences);
    if (withSite <= lowest)
        return 1.0;
    if (withSite > highest)
        return 0.0;
    const double logAll = LogChoose(total, sequences);
    double logSum = -std::numeric_limits<double>::infinity();
    for (int x = withSite; x <= highest; ++x) {
        const double term =
            LogChoose(marked, x) + LogChoose(total - marked, sequences - x) - logAll;
        const double high = std::max(logSum, term);
        logSum = high + std::log(std::exp(logSum - high) + std::exp(term - high));
        // Terms fall away past the mode; far below the sum they change nothing.
        if (term < logSum - 40.0)
            break;
    }
    return std::min(1.0, std::exp(logSum));
}

namespace {

MotifScan::MotifScan(const std::vector<std::array<double, 4>>& probabilities,
                     const ScanInput& input)
    : scores(ScoreDistribution::LogOdds(ScanProbabilities(probabilities, input.frequencies),
                                        input.frequencies)),
      background(scores, input.frequencies), scanner(scores, input.bothStrands) {
    const double controlWindows =
        ScannedWindows(*input.control, scanner.Width(), input.bothStrands);
    windowRatio =
        controlWindows > 0.0
            ? ScannedWindows(*input.sequences, scanner.Width(), input.bothStrands) / controlWindows
            : std::numeric_limits<double>::infinity();
}

} // namespace

MotifScanCalls ScanMotif(const std::vector<std::array<double, 4>>& probabilities,
                         const ScanInput& input, const ScanRule& rule) {
    const MotifScan scan(probabilities, input);
    const ScoreDistribution& background = scan.background;
    const MotifScanner& scanner = scan.scanner;
    const int width = scanner.Width();
    const double windowRatio = scan.windowRatio;

    const bool byPValue = rule.by == ScanRule::By::PValue;
    double candidates =
        byPValue ? std::max(rule.level, kScanCandidatePValue) : kScanCandidatePValue;
    std::vector<ScanHit> hits, controlHits;
    std::vector<double> q;
    for (;;) {
        const double minScore = background.ScoreAtPValue(candidates);
        hits.clear();
        controlHits.clear();
        scanner.Scan(*input.sequences, minScore, hits);
        scanner.Scan(*input.control, minScore, controlHits);
        KeepBestOfOverlaps(hits, width);
        KeepBestOfOverlaps(controlHits, width);
        const std::vector<double> controlScores = Scores(controlHits);
        q = QValues(Scores(hits), controlScores, windowRatio);
        if (byPValue || hits.empty() || candidates >= 1.0)
            break;
        // A threshold below the weakest window weighed might still call: weigh more.
        double weakest = hits.front().score;
        for (const ScanHit& hit : hits)
            weakest = std::min(weakest, hit.score);
        const auto controlAbove = std::count_if(controlScores.begin(), controlScores.end(),
                                                [weakest](double s) { return s >= weakest; });
        const double rate =
            static_cast<double>(controlAbove + 1) * windowRatio / static_cast<double>(hits.size());
        if (rate > kWidenWithin * rule.level)
            break;
        candidates = std::min(1.0, candidates * 10.0);
    }

    MotifScanCalls calls;
    double weakestCalled = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const double pValue = background.PValue(hits[k].score);
        if ((byPValue ? pValue : q[k]) > rule.level)
            continue;
        calls.sites.push_back({hits[k], pValue, std::min(1.0, q[k])});
        weakestCalled = std::min(weakestCalled, hits[k].score);
    }
    // The control's sites are those the same rule calls there: by p-value, or above the
    // weakest site the q-values called.
    auto controlCalled = [&](const ScanHit& hit) {
        return byPValue ? background.PValue(hit.score) <= rule.level : hit.score >= weakestCalled;
    };
    std::vector<ScanHit> called;
    for (const ScanSite& site : calls.sites)
        called.push_back(site.hit);
    calls.sequencesWithSite = SequencesWith(called, [](const ScanHit&) { return true; });
    calls.controlSequencesWithSite = SequencesWith(controlHits, controlCalled);
    calls.enrichmentPValue = FisherUpperTail(calls.sequencesWithSite, input.sequences->Size(),
                                             calls.controlSequencesWithSite, input.control->Size());
    return calls;
}

MotifScanCalls ScanMotifAtScore(const std::vector<std::array<double, 4>>& probabilities,
                                const ScanInput& input, double minScore) {
    MotifScanCalls calls;
    if (!(minScore > -std::numeric_limits<double>::infinity()))
        return calls;
    const MotifScan scan(probabilities, input);
    const ScoreDistribution& background = scan.background;
    const MotifScanner& scanner = scan.scanner;
    const int width = scanner.Width();
    const double windowRatio = scan.windowRatio;
    std::vector<ScanHit> hits, controlHits;
    scanner.Scan(*input.sequences, minScore, hits);
    scanner.Scan(*input.control, minScore, controlHits);
    KeepBestOfOverlaps(hits, width);
    KeepBestOfOverlaps(controlHits, width);
    const std::vector<double> q = QValues(Scores(hits), Scores(controlHits), windowRatio);
    calls.sites.reserve(hits.size());
    for (std::size_t k = 0; k < hits.size(); ++k)
        calls.sites.push_back({hits[k], background.PValue(hits[k].score), std::min(1.0, q[k])});
    const auto all = [](const ScanHit&) { return true; };
    calls.sequencesWithSite = SequencesWith(hits, all);
    calls.controlSequencesWithSite = SequencesWith(controlHits, all);
    calls.enrichmentPValue = FisherUpperTail(calls.sequencesWithSite, input.sequences->Size(),
                                             calls.controlSequencesWithSite, input.control->Size());
    return calls;
}
