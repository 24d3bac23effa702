#include "Discovery.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <iomanip>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "KmerShuffle.h"
#include "MotifSimilarity.h"

namespace {

// The shuffled controls have a seed of their own, the same for every search, so the
// control of an input never depends on the search seed.
constexpr std::uint64_t kControlSeed = 0x5eedc0de2026ULL;
// Restart numbers of the second and later motifs continue past this stride, so that the
// seed of restart k of the first motif is the seed of restart k, whatever -n is.
constexpr int kRestartNumbersPerMotif = 1000000;
// The control keeps word counts up to this length; longer would leave short sequences
// nearly unshuffled.
constexpr int kLongestKeptWord = 4;
// Rounds of fitting the site rate of the posterior rule.
constexpr int kRateRounds = 5;

int SequencesWithSites(const std::vector<SiteLocation>& sites) {
    std::vector<int> indices;
    for (const SiteLocation& site : sites)
        indices.push_back(site.sequence);
    std::sort(indices.begin(), indices.end());
    return static_cast<int>(std::unique(indices.begin(), indices.end()) - indices.begin());
}

} // namespace

Discovery::Discovery(std::vector<const SequenceObject*> sequences,
                     const BackgroundModel& background, DiscoverySettings settings)
    : _sequences(std::move(sequences)), _background(&background), _settings(settings) {
    const bool both = _settings.restart.strand == both_strands;
    _set = std::make_unique<SequenceSet>(_sequences, background, _settings.restart.width, both);
    _controlCopies = ControlCopies(_set->TotalLength());
    // The control keeps the words one letter longer than the background's order, the
    // composition the background model describes, so that only what the model cannot
    // explain (motif sites, or its own misfit) differs between input and control.
    const int order = background.IsEmpty() ? 0 : background.GetOrder();
    KmerShuffle shuffle(std::clamp(order + 1, 2, kLongestKeptWord), kControlSeed);
    _controlSequences = shuffle.ShuffledCopies(_sequences, _controlCopies);
    std::vector<const SequenceObject*> control;
    control.reserve(_controlSequences.size());
    for (const auto& sequence : _controlSequences)
        control.push_back(sequence.get());
    _control = std::make_unique<SequenceSet>(control, background, _settings.restart.width, both);
}

RestartCandidate Discovery::_Refine(RestartOutcome outcome) const {
    RestartCandidate candidate;
    candidate.restart = std::move(outcome);
    const std::vector<SiteLocation>& sites = candidate.restart.sites;
    candidate.found = !sites.empty();
    if (!candidate.found)
        return candidate;
    PhasedSites phased = AdjustPhase(*_set, sites);
    candidate.phaseShift = phased.shift;
    const ProbabilityRows start =
        RowsFromCounts(CountSites(*_set, phased.sites), _set->Frequencies());
    candidate.refined = RefineZoops(*_set, start);
    _MeasureAgainstControl(candidate);
    return candidate;
}

void Discovery::_MeasureAgainstControl(RestartCandidate& candidate) const {
    candidate.controlLogLikelihoodRatio =
        ZoopsLogLikelihoodRatio(*_control, ScoringMatrix(candidate.refined.probabilities),
                                candidate.refined.fraction) /
        _controlCopies;
    candidate.excess = candidate.refined.logLikelihoodRatio - candidate.controlLogLikelihoodRatio;
}

RestartCandidate Discovery::_RefineSeed(const WordSeed& seed) const {
    RestartCandidate candidate;
    candidate.seedWord = seed.word;
    candidate.refined = RefineZoops(*_set, seed.start);
    candidate.found = true;
    _MeasureAgainstControl(candidate);
    return candidate;
}

std::vector<RestartCandidate> Discovery::_RunRestarts(int motif, std::ostream& log) {
    // Word seeds come first in the order of decisions, then the restarts.
    const std::vector<WordSeed> seeds = OverRepresentedWords(
        *_set, *_background, _settings.seedWordLengths, _settings.seedWordsPerLength);
    const int seedCount = static_cast<int>(seeds.size());
    const int total = seedCount + _settings.restarts;
    std::vector<std::optional<RestartCandidate>> results(static_cast<std::size_t>(total));
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<int> next{0};
    std::atomic<int> stopAt{total};

    auto compute = [&](int k) {
        if (k < seedCount)
            return _RefineSeed(seeds[k]);
        const int restart = k - seedCount + 1;
        const int number = (motif - 1) * kRestartNumbersPerMotif + restart;
        RestartOutcome outcome =
            RunRestart(_sequences, *_background, _closedSites, _settings.restart, restart,
                       RestartSeed(_settings.seed, number));
        return _Refine(std::move(outcome));
    };
    auto work = [&] {
        for (;;) {
            const int k = next.fetch_add(1);
            if (k >= stopAt.load())
                return;
            RestartCandidate candidate = compute(k);
            std::lock_guard<std::mutex> lock(mutex);
            results[k] = std::move(candidate);
            ready.notify_all();
        }
    };
    // With one thread the calling thread computes each restart when its turn comes.
    const int threads = std::max(1, std::min(_settings.threads, total));
    std::vector<std::thread> workers;
    if (threads > 1)
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(work);

    // Decisions in restart order: group each restart's motif with the best member of the
    // first group it resembles, and stop once the best group has enough support.
    std::vector<RestartCandidate> candidates;
    std::vector<int> groupBest;  // candidate index of each group's best member
    std::vector<int> groupSize;  // restarts in each group
    std::vector<int> groupFirst; // candidate that opened each group
    for (int k = 0; k < total; ++k) {
        if (threads == 1) {
            results[k] = compute(k);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return results[k].has_value(); });
        }
        RestartCandidate candidate = std::move(*results[k]);
        const int index = static_cast<int>(candidates.size());
        if (candidate.found) {
            for (std::size_t g = 0; g < groupBest.size(); ++g) {
                if (SameMotif(candidates[groupBest[g]].refined.probabilities,
                              candidate.refined.probabilities)) {
                    candidate.group = static_cast<int>(g);
                    break;
                }
            }
            if (candidate.group < 0) {
                candidate.group = static_cast<int>(groupBest.size());
                groupBest.push_back(index);
                groupSize.push_back(0);
                groupFirst.push_back(index);
            } else if (candidate.excess > candidates[groupBest[candidate.group]].excess) {
                groupBest[candidate.group] = index;
            }
            if (candidate.seedWord.empty())
                ++groupSize[candidate.group];
        }
        if (_settings.restart.keepLog)
            log << candidate.restart.log;
        if (candidate.seedWord.empty())
            log << "  restart " << candidate.restart.number << " (seed " << candidate.restart.seed
                << ", " << candidate.restart.sequencesSearched << " sequences): ";
        else
            log << "  word " << candidate.seedWord << ": ";
        if (candidate.found) {
            if (candidate.seedWord.empty())
                log << candidate.restart.sites.size() << " sites, phase " << candidate.phaseShift
                    << ", ";
            const bool isNew = groupFirst[candidate.group] == index;
            log << "refined llr " << std::fixed << std::setprecision(2)
                << candidate.refined.logLikelihoodRatio << " (" << candidate.excess
                << " over the control)" << std::defaultfloat << std::setprecision(6)
                << ", candidate " << candidate.group + 1 << (isNew ? " (new)" : "") << std::endl;
        } else {
            log << "no motif" << std::endl;
        }
        candidates.push_back(std::move(candidate));

        int best = -1;
        for (std::size_t g = 0; g < groupBest.size(); ++g)
            if (best < 0 || candidates[groupBest[g]].excess > candidates[groupBest[best]].excess)
                best = static_cast<int>(g);
        if (_settings.stopAtSupport > 0 && best >= 0 &&
            groupSize[best] >= _settings.stopAtSupport && k + 1 < total) {
            stopAt.store(k + 1);
            log << "  candidate " << best + 1 << " found by " << groupSize[best]
                << " restarts: no further restarts" << std::endl;
            break;
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    return candidates;
}

bool Discovery::_CallSites(const RestartCandidate& best, DiscoveredMotif& motif) const {
    const ScoringMatrix matrix(best.refined.probabilities);
    if (_settings.rule == CallRule::QValue) {
        motif.calls = CallByQValue(*_set, *_control, _controlCopies, matrix, _settings.fdrLevel);
    } else {
        // Start the site rate from the refined fraction of sequences with a site.
        double windows = 0.0;
        int eligible = 0;
        for (int i = 0; i < _set->Size(); ++i) {
            if (_set->Windows(i) > 0) {
                windows += _set->Windows(i);
                ++eligible;
            }
        }
        const double startRate = windows > 0 ? best.refined.fraction * eligible / windows : 0.0;
        motif.siteRates = FitSiteRates(*_set, matrix, startRate, _settings.rateParts, kRateRounds);
        motif.calls = CallByPosteriorWithControl(*_set, *_control, _controlCopies, matrix,
                                                 motif.siteRates, _settings.posteriorThreshold);
    }
    return !motif.calls.sites.empty();
}

std::vector<DiscoveredMotif> Discovery::Run(std::ostream& log) {
    std::vector<DiscoveredMotif> found;
    for (int j = 1; j <= _settings.motifs; ++j) {
        log << "Motif " << j << ": " << _settings.restarts << " restarts" << std::endl;
        std::vector<RestartCandidate> candidates = _RunRestarts(j, log);

        const RestartCandidate* best = nullptr;
        int support = 0;
        for (const RestartCandidate& candidate : candidates) {
            if (!candidate.found)
                continue;
            if (best == nullptr || candidate.excess > best->excess)
                best = &candidate;
        }
        if (best == nullptr) {
            log << "Motif " << j << ": not found (no restart reached a motif)" << std::endl;
            break;
        }
        int restarts = 0;
        for (const RestartCandidate& candidate : candidates) {
            if (!candidate.seedWord.empty())
                continue;
            ++restarts;
            if (candidate.group == best->group)
                ++support;
        }

        DiscoveredMotif motif;
        motif.number = j;
        motif.refined = best->refined;
        motif.probabilities = best->refined.probabilities;
        motif.bestRestart = best->restart.number;
        motif.support = support;
        motif.restartsRun = restarts;
        motif.candidatesTried = static_cast<int>(candidates.size());
        if (!_CallSites(*best, motif)) {
            log << "Motif " << j << ": not found (no site passes the threshold)" << std::endl;
            break;
        }
        std::vector<SiteLocation> called;
        for (const CalledSite& site : motif.calls.sites)
            called.push_back(site.location);
        motif.siteCounts = CountSites(*_set, called);
        motif.eValue = std::min(1.0, motif.calls.pValue) * motif.candidatesTried;
        log << "Motif " << j << ": "
            << (best->seedWord.empty() ? "restart " + std::to_string(motif.bestRestart)
                                       : "word " + best->seedWord)
            << ", " << motif.calls.sites.size() << " sites in " << SequencesWithSites(called)
            << " sequences, support " << motif.support << "/" << motif.restartsRun
            << ", estimated fdr " << motif.calls.fdr << ", E " << motif.eValue
            << ", refined fraction " << motif.refined.fraction << ", site rate "
            << motif.siteRates.Mean() << std::endl;

        for (const SiteLocation& site : called) {
            _set->CloseAround(site, _settings.restart.overlap);
            _closedSites.push_back(site);
        }
        _control->CopyOpenWindows(*_set);
        found.push_back(std::move(motif));
    }
    return found;
}
