#include "SiteCalls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ThreadRestartRunner.h"

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kMinRate = 1e-7;
constexpr double kMaxRate = 0.5;
constexpr long long kRateLetters = 200000;

double LogAddExp(double a, double b) {
    if (a < b)
        std::swap(a, b);
    if (b == kMinusInfinity)
        return a;
    return a + std::log1p(std::exp(b - a));
}

// Work space of one sequence's forward and backward sums, indexed by input position.
struct Segmentation {
    std::vector<double> partStay, partStart;
    std::vector<double> stay;    // ln(1 - rate) at each letter
    std::vector<double> start;   // ln(rate per strand) at each window start
    std::vector<double> scores;  // window log-odds of one strand, by window start
    std::vector<double> plus;    // log-odds of the site whose leftmost letter is q, input strand
    std::vector<double> minus;   // the same on the reverse strand; -inf where closed
    std::vector<double> forward; // ln of the summed weight of the first p letters
    std::vector<double> backward;
    std::vector<double> plusPosterior;
    std::vector<double> minusPosterior;
};

// Work of many sequences is split into runs of neighbouring sequences, a few for each
// thread so that the threads finish together; one run without threads.
int ChunksFor(int items, int threads) {
    return threads <= 1 ? std::min(items, 1) : std::min(items, 4 * threads);
}

// The first item of run c of `chunks` runs over `items` items.
int ChunkStart(int items, int chunks, int c) {
    return static_cast<int>(static_cast<long long>(items) * c / chunks);
}

// One run's work space and the posteriors of its sequences, one after the other.
struct SequenceRun {
    Segmentation work;
    std::vector<double> plus, minus;
};

// Posterior of a site starting at every input position of sequence i, on each strand, under
// the segmentation model with the given site rate. Returns the log-likelihood ratio of the
// sequence against the background alone.
double Posteriors(const SequenceSet& set, const ScoringMatrix& matrix, int i,
                  const SiteRates& rates, Segmentation& w) {
    const int length = set.Length(i);
    const int width = set.Width();
    const int windows = set.Windows(i);
    w.plusPosterior.assign(static_cast<std::size_t>(windows), 0.0);
    w.minusPosterior.assign(static_cast<std::size_t>(windows), 0.0);
    if (windows == 0)
        return 0.0;
    const bool both = set.BothStrands();

    // ln of staying in the background at each letter, and of a site starting there on a
    // given strand, from the rate of the part the position falls in (logarithms taken once
    // per part, not per letter).
    const int parts = static_cast<int>(rates.parts.size());
    w.partStay.resize(static_cast<std::size_t>(parts));
    w.partStart.resize(static_cast<std::size_t>(parts));
    for (int b = 0; b < parts; ++b) {
        w.partStay[b] = std::log1p(-rates.parts[b]);
        w.partStart[b] = std::log(both ? rates.parts[b] / 2 : rates.parts[b]);
    }
    w.stay.resize(static_cast<std::size_t>(length));
    w.start.resize(static_cast<std::size_t>(windows));
    for (int p = 0; p < length; ++p) {
        const int part = rates.PartOf(std::min(p, windows - 1), length, width);
        w.stay[p] = w.partStay[part];
        if (p < windows)
            w.start[p] = w.partStart[part];
    }

    w.scores.resize(static_cast<std::size_t>(windows));
    w.plus.assign(static_cast<std::size_t>(windows), kMinusInfinity);
    w.minus.assign(static_cast<std::size_t>(windows), kMinusInfinity);
    matrix.ScoreStrand(set, i, true, w.scores.data());
    const std::uint8_t* open = set.Open(i, true);
    for (int q = 0; q < windows; ++q)
        if (open[q])
            w.plus[q] = w.start[q] + w.scores[q];
    if (both) {
        matrix.ScoreStrand(set, i, false, w.scores.data());
        open = set.Open(i, false);
        // Window j of the reverse strand has its leftmost input letter at L - j - W.
        for (int j = 0; j < windows; ++j) {
            const int q = length - j - width;
            if (open[j])
                w.minus[q] = w.start[q] + w.scores[j];
        }
    }

    w.forward.resize(static_cast<std::size_t>(length) + 1);
    w.backward.resize(static_cast<std::size_t>(length) + 1);
    w.forward[0] = 0.0;
    for (int p = 1; p <= length; ++p) {
        double f = w.forward[p - 1] + w.stay[p - 1];
        if (p >= width) {
            const int q = p - width;
            f = LogAddExp(f, w.forward[q] + w.plus[q]);
            if (both)
                f = LogAddExp(f, w.forward[q] + w.minus[q]);
        }
        w.forward[p] = f;
    }
    w.backward[length] = 0.0;
    for (int p = length - 1; p >= 0; --p) {
        double b = w.backward[p + 1] + w.stay[p];
        if (p < windows) {
            b = LogAddExp(b, w.plus[p] + w.backward[p + width]);
            if (both)
                b = LogAddExp(b, w.minus[p] + w.backward[p + width]);
        }
        w.backward[p] = b;
    }
    const double total = w.forward[length];
    for (int q = 0; q < windows; ++q) {
        const double around = w.forward[q] + w.backward[q + width] - total;
        if (w.plus[q] != kMinusInfinity)
            w.plusPosterior[q] = std::exp(around + w.plus[q]);
        if (both && w.minus[q] != kMinusInfinity)
            w.minusPosterior[q] = std::exp(around + w.minus[q]);
    }
    return total;
}

SiteLocation LocationAt(const SequenceSet& set, int i, int q, bool forward) {
    if (forward)
        return {i, true, q};
    return {i, false, set.Length(i) - q - set.Width()};
}

// Picks, best first, candidates whose windows do not overlap (in input coordinates).
template <typename Candidate>
void KeepNonOverlapping(std::vector<Candidate>& candidates, int length, int width,
                        std::vector<char>& taken) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank > b.rank; });
    taken.assign(static_cast<std::size_t>(length), 0);
    std::size_t kept = 0;
    for (const Candidate& c : candidates) {
        bool free = true;
        for (int k = 0; k < width && free; ++k)
            free = !taken[c.leftmost + k];
        if (!free)
            continue;
        for (int k = 0; k < width; ++k)
            taken[c.leftmost + k] = 1;
        candidates[kept++] = c;
    }
    candidates.resize(kept);
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.leftmost < b.leftmost; });
}

struct PosteriorCandidate {
    int leftmost;
    double rank; // posterior of a site at this position, both strands together
    bool forward;
    double posterior; // of a site overlapping this window by at least half
};

} // namespace

double SitePosteriors(const SequenceSet& set, const ScoringMatrix& matrix, int i,
                      const SiteRates& rates, std::vector<double>& plus,
                      std::vector<double>& minus) {
    Segmentation w;
    const double total = Posteriors(set, matrix, i, rates, w);
    plus = std::move(w.plusPosterior);
    minus = std::move(w.minusPosterior);
    return total;
}

int SiteRates::PartOf(int leftmost, int length, int width) const {
    const int count = static_cast<int>(parts.size());
    if (count <= 1)
        return 0;
    const double centre = (leftmost + width / 2.0) / std::max(length, 1);
    return std::clamp(static_cast<int>(centre * count), 0, count - 1);
}

double SiteRates::At(int leftmost, int length, int width) const {
    return parts[PartOf(leftmost, length, width)];
}

double SiteRates::Mean() const {
    double sum = 0.0;
    for (double rate : parts)
        sum += rate;
    return parts.empty() ? 0.0 : sum / static_cast<double>(parts.size());
}

SiteRates FitSiteRates(const SequenceSet& set, const ScoringMatrix& matrix, double startRate,
                       int parts, int rounds, double shrinkSites, int threads) {
    const int count = std::max(parts, 1);
    SiteRates rates;
    rates.parts.assign(static_cast<std::size_t>(count), std::clamp(startRate, kMinRate, kMaxRate));
    const int width = set.Width();
    std::vector<double> sites(static_cast<std::size_t>(count));
    std::vector<double> decisions(static_cast<std::size_t>(count));
    // A handful of rates needs no more than a couple of hundred thousand letters: larger
    // inputs are sampled, every stride-th sequence.
    const int stride = static_cast<int>(
        std::max<long long>(1, (set.TotalLength() + kRateLetters - 1) / kRateLetters));
    std::vector<int> sampled;
    for (int i = 0; i < set.Size(); i += stride)
        if (set.Windows(i) > 0)
            sampled.push_back(i);
    const int sampledCount = static_cast<int>(sampled.size());
    const int chunks = ChunksFor(sampledCount, threads);
    std::vector<SequenceRun> runs(static_cast<std::size_t>(chunks));
    for (int round = 0; round < rounds; ++round) {
        std::fill(sites.begin(), sites.end(), 0.0);
        std::fill(decisions.begin(), decisions.end(), 0.0);
        // The posteriors of runs of sequences on the threads; their sums here, in sequence
        // order, as one loop would add them.
        auto posteriors = [&](int c) {
            SequenceRun& run = runs[c];
            run.plus.clear();
            run.minus.clear();
            for (int k = ChunkStart(sampledCount, chunks, c);
                 k < ChunkStart(sampledCount, chunks, c + 1); ++k) {
                Posteriors(set, matrix, sampled[k], rates, run.work);
                run.plus.insert(run.plus.end(), run.work.plusPosterior.begin(),
                                run.work.plusPosterior.end());
                run.minus.insert(run.minus.end(), run.work.minusPosterior.begin(),
                                 run.work.minusPosterior.end());
            }
        };
        auto add = [&](int c) {
            const SequenceRun& run = runs[c];
            std::size_t offset = 0;
            for (int k = ChunkStart(sampledCount, chunks, c);
                 k < ChunkStart(sampledCount, chunks, c + 1); ++k) {
                const int i = sampled[k];
                const int windows = set.Windows(i);
                const int length = set.Length(i);
                // Every letter is one decision, but a site is one decision that covers W
                // letters: each expected site takes W - 1 decisions away from its part.
                for (int p = 0; p < length; ++p) {
                    const double centre = (std::min(p, windows - 1) + width / 2.0) / length;
                    decisions[std::clamp(static_cast<int>(centre * count), 0, count - 1)] += 1.0;
                }
                for (int q = 0; q < windows; ++q) {
                    const double expected = run.plus[offset + q] + run.minus[offset + q];
                    const double centre = (q + width / 2.0) / length;
                    const int part = std::clamp(static_cast<int>(centre * count), 0, count - 1);
                    sites[part] += expected;
                    decisions[part] -= (width - 1) * expected;
                }
                offset += static_cast<std::size_t>(windows);
            }
        };
        ThreadRestartRunner(threads).RunItems(chunks, posteriors, [&](int c) {
            add(c);
            return true;
        });
        double allSites = 0.0, allDecisions = 0.0;
        for (int b = 0; b < count; ++b) {
            allSites += sites[b];
            allDecisions += decisions[b];
        }
        if (allDecisions <= 0.0)
            break;
        const double overall = std::clamp(allSites / allDecisions, kMinRate, kMaxRate);
        // The overall rate weighs as much as shrinkSites sites would at that rate.
        const double weight = shrinkSites / overall;
        for (int b = 0; b < count; ++b)
            rates.parts[b] =
                std::clamp((sites[b] + overall * weight) / (std::max(decisions[b], 0.0) + weight),
                           kMinRate, kMaxRate);
    }
    return rates;
}

namespace {

// The calls in sequences first to last - 1, in sequence order.
std::vector<CalledSite> CallRange(const SequenceSet& set, const ScoringMatrix& matrix,
                                  const SiteRates& rates, double threshold, int first, int last) {
    Segmentation w;
    std::vector<CalledSite> calls;
    std::vector<PosteriorCandidate> candidates;
    std::vector<double> cumulative;
    std::vector<char> taken;
    const int width = set.Width();
    // Windows that overlap by at least half count as the same site: the posterior mass of
    // one site can be split among them (a palindrome read on both strands, a matrix a few
    // letters out of register), and since they exclude each other their posteriors add up.
    const int reach = width / 2;
    for (int i = first; i < last; ++i) {
        const int windows = set.Windows(i);
        if (windows == 0)
            continue;
        Posteriors(set, matrix, i, rates, w);
        cumulative.assign(static_cast<std::size_t>(windows) + 1, 0.0);
        for (int q = 0; q < windows; ++q)
            cumulative[q + 1] = cumulative[q] + w.plusPosterior[q] + w.minusPosterior[q];
        auto around = [&](int q) {
            return cumulative[std::min(q + reach + 1, windows)] -
                   cumulative[std::max(q - reach, 0)];
        };
        auto own = [&](int q) { return w.plusPosterior[q] + w.minusPosterior[q]; };
        candidates.clear();
        for (int q = 0; q < windows; ++q) {
            const double mass = around(q);
            if (mass < threshold)
                continue;
            // The call is made at the window of the group that holds most of its mass (the
            // first such), not at q: where the mass is split between two windows far apart,
            // q can lie between them, on letters of neither, and score below 0. A peak that
            // is itself a candidate is called as one; windows that lead only to the same
            // peak make one call, worth the most mass any of them gathers.
            int best = std::max(q - reach, 0);
            for (int k = best + 1; k < std::min(q + reach + 1, windows); ++k)
                if (own(k) > own(best))
                    best = k;
            if (best != q && around(best) >= threshold)
                continue;
            if (!candidates.empty() && candidates.back().leftmost == best) {
                candidates.back().posterior =
                    std::max(candidates.back().posterior, std::min(mass, 1.0));
                continue;
            }
            const bool forward = w.plusPosterior[best] >= w.minusPosterior[best];
            // Ranked by the window's own posterior, so each site is called at its peak.
            candidates.push_back({best, own(best), forward, std::min(mass, 1.0)});
        }
        KeepNonOverlapping(candidates, set.Length(i), width, taken);
        for (const PosteriorCandidate& c : candidates) {
            CalledSite call;
            call.location = LocationAt(set, i, c.leftmost, c.forward);
            call.score = matrix.ScoreWindow(set, i, c.forward, call.location.start);
            call.posterior = c.posterior;
            calls.push_back(call);
        }
    }
    return calls;
}

} // namespace

std::vector<CalledSite> CallByPosterior(const SequenceSet& set, const ScoringMatrix& matrix,
                                        const SiteRates& rates, double threshold, int threads) {
    const int size = set.Size();
    const int chunks = ChunksFor(size, threads);
    if (chunks <= 1)
        return CallRange(set, matrix, rates, threshold, 0, size);
    // Runs of sequences on the threads, their calls joined in sequence order.
    std::vector<CalledSite> calls;
    RunInItemOrder(
        ThreadRestartRunner(threads), chunks,
        [&](int c) {
            return CallRange(set, matrix, rates, threshold, ChunkStart(size, chunks, c),
                             ChunkStart(size, chunks, c + 1));
        },
        [&](int, std::vector<CalledSite> run) {
            calls.insert(calls.end(), run.begin(), run.end());
            return true;
        });
    return calls;
}

CallSummary CallByPosteriorWithControl(const SequenceSet& set, const SequenceSet& control,
                                       double copies, const ScoringMatrix& matrix,
                                       const SiteRates& rates, double threshold, int threads) {
    CallSummary summary;
    summary.sites = CallByPosterior(set, matrix, rates, threshold, threads);
    summary.threshold = threshold;
    summary.controlCopies = copies;
    summary.controlCalls =
        static_cast<int>(CallByPosterior(control, matrix, rates, threshold, threads).size());
    const double expected = static_cast<double>(summary.controlCalls) / copies;
    summary.fdr = summary.sites.empty() ? 1.0 : std::min(1.0, expected / summary.sites.size());
    summary.pValue = PoissonUpperTail(static_cast<int>(summary.sites.size()),
                                      (summary.controlCalls + 1.0) / copies);
    return summary;
}

namespace {

struct ScoredWindow {
    int leftmost;
    double rank; // log-odds score
    bool forward;
    int sequence;
};

// The best non-overlapping windows of positive log-odds on each strand of every sequence.
std::vector<ScoredWindow> BestWindows(const SequenceSet& set, const ScoringMatrix& matrix) {
    std::vector<ScoredWindow> all, strand;
    std::vector<double> scores(static_cast<std::size_t>(set.LongestWindows()));
    std::vector<char> taken;
    for (int i = 0; i < set.Size(); ++i) {
        const int windows = set.Windows(i);
        for (int s = 0; s < (set.BothStrands() ? 2 : 1); ++s) {
            const bool forward = s == 0;
            matrix.ScoreStrand(set, i, forward, scores.data());
            const std::uint8_t* open = set.Open(i, forward);
            strand.clear();
            for (int j = 0; j < windows; ++j)
                if (open[j] && scores[j] > 0.0)
                    strand.push_back({j, scores[j], forward, i});
            // Overlaps are judged along the strand itself: window starts on that strand.
            KeepNonOverlapping(strand, set.Length(i), set.Width(), taken);
            all.insert(all.end(), strand.begin(), strand.end());
        }
    }
    return all;
}

} // namespace

CallSummary CallByQValue(const SequenceSet& set, const SequenceSet& control, double copies,
                         const ScoringMatrix& matrix, double level) {
    CallSummary summary;
    summary.threshold = level;
    summary.controlCopies = copies;
    std::vector<ScoredWindow> windows = BestWindows(set, matrix);
    std::vector<ScoredWindow> controls = BestWindows(control, matrix);
    auto byScore = [](const ScoredWindow& a, const ScoredWindow& b) { return a.rank > b.rank; };
    std::stable_sort(windows.begin(), windows.end(), byScore);
    std::stable_sort(controls.begin(), controls.end(), byScore);

    // Estimated false-discovery rate of the threshold at each input window's score: control
    // windows at least as high, per copy, over input windows at least as high (ties share
    // the rate of the whole tie).
    const std::size_t n = windows.size();
    std::vector<double> q(n);
    std::vector<int> controlAbove(n);
    std::size_t c = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t tieEnd = i;
        while (tieEnd < n && windows[tieEnd].rank == windows[i].rank)
            ++tieEnd;
        while (c < controls.size() && controls[c].rank >= windows[i].rank)
            ++c;
        const double rate = (static_cast<double>(c) / copies) / static_cast<double>(tieEnd);
        for (std::size_t k = i; k < tieEnd; ++k) {
            q[k] = rate;
            controlAbove[k] = static_cast<int>(c);
        }
        i = tieEnd;
    }
    // A window's q-value: the smallest rate of any threshold that keeps it.
    for (std::size_t k = n; k-- > 1;)
        q[k - 1] = std::min(q[k - 1], q[k]);

    std::size_t called = 0;
    while (called < n && q[called] <= level)
        ++called;
    summary.fdr = called == 0 ? 1.0 : std::min(1.0, q[called - 1]);
    summary.controlCalls = called == 0 ? 0 : controlAbove[called - 1];

    // A location is one site: where the calls of the two strands overlap, the better stays.
    std::vector<std::vector<ScoredWindow>> bySequence(static_cast<std::size_t>(set.Size()));
    for (std::size_t k = 0; k < called; ++k) {
        ScoredWindow w = windows[k];
        if (!w.forward)
            w.leftmost = set.Length(w.sequence) - w.leftmost - set.Width();
        bySequence[w.sequence].push_back(w);
    }
    std::vector<char> taken;
    for (int i = 0; i < set.Size(); ++i) {
        auto& calls = bySequence[i];
        if (calls.empty())
            continue;
        KeepNonOverlapping(calls, set.Length(i), set.Width(), taken);
        for (const ScoredWindow& w : calls) {
            CalledSite site;
            site.location = LocationAt(set, i, w.leftmost, w.forward);
            site.score = w.rank;
            summary.sites.push_back(site);
        }
    }
    summary.pValue = PoissonUpperTail(static_cast<int>(summary.sites.size()),
                                      (summary.controlCalls + 1.0) / copies);
    return summary;
}

double PoissonUpperTail(int observed, double mean) {
    if (observed <= 0)
        return 1.0;
    if (mean <= 0.0)
        return 0.0;
    // Terms e^-m m^k / k! from k = observed upwards, summed in the log domain.
    const double logMean = std::log(mean);
    double logSum = kMinusInfinity;
    const int last = observed + 1000 + static_cast<int>(10.0 * mean);
    for (int k = observed; k <= last; ++k) {
        const double term = -mean + k * logMean - std::lgamma(k + 1.0);
        logSum = LogAddExp(logSum, term);
        if (k > mean && term < logSum - 40.0)
            break;
    }
    return std::min(1.0, std::exp(logSum));
}
