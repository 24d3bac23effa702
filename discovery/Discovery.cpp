#include "Discovery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "BackgroundChain.h"
#include "CandidateGroups.h"
#include "KmerShuffle.h"
#include "MotifSimilarity.h"
#include "PhaseAdjustment.h"
#include "SearchProgress.h"
#include "SplitMix64.h"
#include "ThreadRestartRunner.h"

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
// Inputs of at least this many sequences hold every fifth one out of the search; smaller
// ones of at least kMinSequencesToTest are tested by five further searches, each leaving
// one fifth out.
constexpr int kMinSequencesToHoldOut = 50;
constexpr int kMinSequencesToTest = 5;
constexpr int kFolds = 5;
// Restart numbers of the searches behind the cross-validation start past those of the
// reported search.
constexpr int kRestartNumbersPerSearch = 100000;

int SequencesWithSites(const std::vector<CalledSite>& sites) {
    std::vector<int> indices;
    for (const CalledSite& site : sites)
        indices.push_back(site.location.sequence);
    std::sort(indices.begin(), indices.end());
    return static_cast<int>(std::unique(indices.begin(), indices.end()) - indices.begin());
}

// The line that closes the search for a motif, to the log and to whoever follows the search.
void Conclude(std::ostream& log, const std::string& line) {
    log << line << std::endl;
    SearchProgress::Current().MotifConcluded(line);
}

// One line on a candidate: where it came from, how it refined, which motif it joined.
void ReportCandidate(std::ostream& log, const RestartCandidate& candidate, bool newGroup,
                     bool withSamplerLog) {
    if (withSamplerLog)
        log << candidate.restart.log;
    if (candidate.seedWord.empty())
        log << "  restart " << candidate.restart.number << " (seed " << candidate.restart.seed
            << ", " << candidate.restart.sequencesSearched << " sequences): ";
    else
        log << "  word " << candidate.seedWord << ": ";
    if (!candidate.found) {
        log << "no motif" << std::endl;
        return;
    }
    if (candidate.seedWord.empty())
        log << candidate.restart.sites.size() << " sites, phase " << candidate.phaseShift << ", ";
    log << "refined llr " << std::fixed << std::setprecision(2)
        << candidate.refined.logLikelihoodRatio << " (" << candidate.excess << " over the control)"
        << std::defaultfloat << std::setprecision(6) << ", candidate " << candidate.group + 1
        << (newGroup ? " (new)" : "") << std::endl;
}

} // namespace

Discovery::Discovery(std::vector<const SequenceObject*> sequences,
                     const BackgroundModel& background, DiscoverySettings settings)
    : _sequences(std::move(sequences)), _background(&background), _settings(settings),
      _runner(std::make_unique<ThreadRestartRunner>(_settings.threads)),
      _siteCaller(MakeSiteCaller(_settings.calls)) {
    const bool both = _settings.restart.strand == both_strands;
    const int width = _settings.restart.width;
    long long letters = 0;
    for (const SequenceObject* sequence : _sequences)
        letters += sequence->Length();
    _controlCopies = ControlCopies(letters);
    // The control keeps the words one letter longer than the background's order, the
    // composition the background model describes, so that only what the model cannot
    // explain (motif sites, or its own misfit) differs between input and control.
    const int order = background.IsEmpty() ? 0 : background.GetOrder();
    KmerShuffle shuffle(std::clamp(order + 1, 2, kLongestKeptWord), kControlSeed);
    _shuffled = shuffle.ShuffledCopies(_sequences, _controlCopies);
    std::vector<const SequenceObject*> shuffled;
    for (const auto& sequence : _shuffled)
        shuffled.push_back(sequence.get());

    const int n = static_cast<int>(_sequences.size());
    std::vector<int> all;
    for (int i = 0; i < n; ++i)
        all.push_back(i);
    _all = std::make_unique<SequencePart>(_sequences, all, shuffled, _controlCopies, background,
                                          width, both);
    _fingerprint = _Fingerprint();
    if (n < kMinSequencesToTest)
        return;
    // One hold-out (the last fold) for large inputs, every fold for small ones.
    const int firstFold = n >= kMinSequencesToHoldOut ? kFolds - 1 : 0;
    for (int fold = firstFold; fold < kFolds; ++fold) {
        std::vector<int> learning, heldOut;
        for (int i = 0; i < n; ++i)
            (i % kFolds == fold ? heldOut : learning).push_back(i);
        HeldOutTest test;
        test.learning = std::make_unique<SequencePart>(_sequences, learning, shuffled,
                                                       _controlCopies, background, width, both);
        test.heldOut = std::make_unique<SequencePart>(_sequences, heldOut, shuffled, _controlCopies,
                                                      background, width, both);
        _tests.push_back(std::move(test));
    }
}

std::uint64_t Discovery::_Fingerprint() const {
    std::uint64_t hash = 0x243f6a8885a308d3ULL;
    auto mix = [&hash](std::uint64_t value) { hash = SplitMix64::Mix(hash ^ value) + 1; };
    auto mixDouble = [&mix](double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    };
    mix(_sequences.size());
    for (const SequenceObject* sequence : _sequences) {
        for (char c : sequence->GetID())
            mix(static_cast<unsigned char>(c));
        mix(static_cast<std::uint64_t>(sequence->Length()));
        for (int p = 0; p < sequence->Length(); ++p)
            mix(static_cast<std::uint64_t>(sequence->GetNucleotideAt(plus_strand, p) + 1));
    }
    mix(static_cast<std::uint64_t>(_background->GetOrder() + 1));
    BackgroundChain(*_background).ForEachProbability(mixDouble);
    const RestartSettings& r = _settings.restart;
    mix(static_cast<std::uint64_t>(r.width));
    mix(static_cast<std::uint64_t>(r.strand + 2));
    mixDouble(r.prior);
    mix(static_cast<std::uint64_t>(r.maxSites.value_or(-1) + 2));
    mix(static_cast<std::uint64_t>(r.overlap));
    mix(static_cast<std::uint64_t>(r.subsetLetters));
    mix(static_cast<std::uint64_t>(_settings.seed));
    return hash;
}

int Discovery::HeldOutCount() const {
    int count = 0;
    for (const HeldOutTest& test : _tests)
        count += test.heldOut->Size();
    return count;
}

void Discovery::_MeasureAgainstControl(RestartCandidate& candidate,
                                       const SequencePart& part) const {
    candidate.controlLogLikelihoodRatio =
        ZoopsLogLikelihoodRatio(part.Control(), ScoringMatrix(candidate.refined.probabilities),
                                candidate.refined.fraction) /
        part.Copies();
    candidate.excess = candidate.refined.logLikelihoodRatio - candidate.controlLogLikelihoodRatio;
}

RestartCandidate Discovery::_RefineRestart(RestartOutcome outcome, const SequencePart& part) const {
    RestartCandidate candidate;
    candidate.restart = std::move(outcome);
    const std::vector<SiteLocation>& sites = candidate.restart.sites;
    candidate.found = !sites.empty();
    if (!candidate.found)
        return candidate;
    const SequenceSet& set = part.Set();
    PhasedSites phased = AdjustPhase(set, sites);
    candidate.phaseShift = phased.shift;
    const ProbabilityRows start = RowsFromCounts(CountSites(set, phased.sites), set.Frequencies());
    candidate.refined = RefineZoops(set, start);
    _MeasureAgainstControl(candidate, part);
    return candidate;
}

RestartCandidate Discovery::_RefineSeed(const WordSeed& seed, const SequencePart& part) const {
    RestartCandidate candidate;
    candidate.seedWord = seed.word;
    candidate.refined = RefineZoops(part.Set(), seed.start);
    candidate.found = true;
    _MeasureAgainstControl(candidate, part);
    return candidate;
}

std::vector<RestartCandidate> Discovery::_SearchCandidates(int motif, int search,
                                                           const SequencePart& learning,
                                                           std::ostream* log) const {
    // Word seeds come first in the order of decisions, then the restarts.
    const std::vector<WordSeed> seeds = OverRepresentedWords(
        learning.Set(), *_background, _settings.seedWordLengths, _settings.seedWordsPerLength);
    const int seedCount = static_cast<int>(seeds.size());
    const int total = seedCount + _settings.restarts;
    std::vector<SiteLocation> closed;
    for (SiteLocation site : _closedSites) {
        site.sequence = learning.IndexOf(site.sequence);
        if (site.sequence >= 0)
            closed.push_back(site);
    }

    // Restarts merged from elsewhere stand in for the first motif's own.
    const bool given = motif == 1 && search == 0 && !_givenRestarts.empty();
    auto compute = [&](int k) {
        if (k < seedCount)
            return _RefineSeed(seeds[k], learning);
        const int restart = k - seedCount + 1;
        if (given)
            return _givenRestarts[restart - 1];
        return _ComputeRestart(motif, search, restart, learning, closed);
    };

    // Decisions in candidate order: each candidate joins the first group whose best member
    // it resembles; restarting stops once the best group was reached by enough restarts.
    std::vector<RestartCandidate> candidates;
    CandidateGroups groups;
    auto decide = [&](int, RestartCandidate candidate) {
        candidates.push_back(std::move(candidate));
        const bool opened = JoinGroup(groups, candidates, SameMotif);
        if (log != nullptr) {
            const RestartCandidate& reported = candidates.back();
            ReportCandidate(*log, reported, opened, _settings.restart.keepLog);
            if (reported.seedWord.empty())
                SearchProgress::Current().RestartDone(reported.restart.number, _settings.restarts);
            else
                SearchProgress::Current().WordDone(reported.seedWord);
        }
        const int stopping =
            GroupThatStops(groups, candidates, total, _settings.stopAtSupport, given);
        if (stopping < 0)
            return true;
        if (log != nullptr)
            *log << "  candidate " << stopping + 1 << " reached by " << groups.restarts[stopping]
                 << " restarts: no further restarts" << std::endl;
        return false;
    };
    RunInItemOrder(*_runner, total, compute, decide);
    return candidates;
}

RestartCandidate Discovery::_ComputeRestart(int motif, int search, int restart,
                                            const SequencePart& part,
                                            const std::vector<SiteLocation>& closed) const {
    const int number =
        (motif - 1) * kRestartNumbersPerMotif + search * kRestartNumbersPerSearch + restart;
    RestartOutcome outcome = RunRestart(part.Sequences(), *_background, closed, _settings.restart,
                                        restart, RestartSeed(_settings.seed, number));
    return _RefineRestart(std::move(outcome), part);
}

std::vector<RestartCandidate> Discovery::RunRestarts(int first, int last) const {
    std::vector<RestartCandidate> restarts;
    RunInItemOrder(
        *_runner, std::max(0, last - first + 1),
        [&](int k) { return _ComputeRestart(1, 0, first + k, _SearchPart(), {}); },
        [&](int, RestartCandidate candidate) {
            restarts.push_back(std::move(candidate));
            return true;
        });
    return restarts;
}

bool Discovery::_CallSites(const RestartCandidate& best, DiscoveredMotif& motif) const {
    MotifCalls calls = _siteCaller->CallAll(*_all, best.refined);
    motif.calls = std::move(calls.summary);
    motif.siteRates = std::move(calls.siteRates);
    return !motif.calls.sites.empty();
}

void Discovery::_MeasureOnHeldOut(int motifNumber, DiscoveredMotif& motif) const {
    if (_tests.empty())
        return;
    int calls = 0, controlCalls = 0, copies = 0;
    for (std::size_t t = 0; t < _tests.size(); ++t) {
        const SequencePart& learning = *_tests[t].learning;
        const SequencePart& held = *_tests[t].heldOut;
        copies = held.Copies();
        // With one hold-out the reported motif itself never saw the held-out sequences;
        // with several folds, each fold's own search supplies the motif it is tested with.
        std::vector<RestartCandidate> candidates;
        const RefinedMotif* tested = &motif.refined;
        if (_tests.size() > 1) {
            candidates = _SearchCandidates(motifNumber, static_cast<int>(t) + 1, learning, nullptr);
            const RestartCandidate* best = Best(candidates);
            if (best == nullptr)
                continue;
            tested = &best->refined;
        }
        const HeldOutCalls heldOutCalls = _siteCaller->CallHeldOut(learning, held, *tested);
        calls += heldOutCalls.calls;
        controlCalls += heldOutCalls.controlCalls;
    }
    motif.heldOut = true;
    motif.heldOutCalls = calls;
    motif.heldOutControlCalls = static_cast<double>(controlCalls) / copies;
    motif.calls.fdr = calls == 0 ? 1.0 : std::min(1.0, motif.heldOutControlCalls / calls);
    motif.calls.pValue =
        PoissonUpperTail(calls, (controlCalls + 1.0) / static_cast<double>(copies));
}

void Discovery::_CloseCalledSites(const DiscoveredMotif& motif) {
    SequenceSet& all = _all->Set();
    for (const CalledSite& site : motif.calls.sites) {
        all.CloseAround(site.location, _settings.restart.overlap);
        _closedSites.push_back(site.location);
    }
    _all->FollowOpenWindows(all);
    for (HeldOutTest& test : _tests) {
        test.learning->FollowOpenWindows(all);
        test.heldOut->FollowOpenWindows(all);
    }
}

std::vector<DiscoveredMotif> Discovery::Run(std::ostream& log) {
    std::vector<DiscoveredMotif> found;
    if (_siteCaller == nullptr) {
        log << "Error: no site-calling rule named \"" << _settings.calls.rule << "\"." << std::endl;
        return found;
    }
    for (int j = 1; j <= _settings.motifs; ++j) {
        log << "Motif " << j << ":" << std::endl;
        SearchProgress::Current().MotifStarted(j);
        SearchProgress::Current().PhaseStarted(SearchProgress::Phase::Discovery);
        const std::vector<RestartCandidate> candidates =
            _SearchCandidates(j, 0, _SearchPart(), &log);
        const RestartCandidate* best = Best(candidates);
        if (best == nullptr) {
            Conclude(log,
                     "Motif " + std::to_string(j) + ": not found (no candidate reached a motif)");
            break;
        }

        DiscoveredMotif motif;
        motif.number = j;
        motif.refined = best->refined;
        motif.probabilities = best->refined.probabilities;
        motif.origin = best->seedWord.empty() ? "restart " + std::to_string(best->restart.number)
                                              : "word " + best->seedWord;
        const Support support = SupportOf(candidates, *best);
        motif.support = support.support;
        motif.restartsRun = support.restartsRun;
        motif.candidatesTried = static_cast<int>(candidates.size());
        if (!_CallSites(*best, motif)) {
            Conclude(log,
                     "Motif " + std::to_string(j) + ": not found (no site passes the threshold)");
            break;
        }
        _MeasureOnHeldOut(j, motif);
        motif.eValue = std::min(1.0, motif.calls.pValue) * motif.candidatesTried;
        std::vector<SiteLocation> called;
        for (const CalledSite& site : motif.calls.sites)
            called.push_back(site.location);
        motif.siteCounts = CountSites(_all->Set(), called);

        std::ostringstream summary;
        summary << "Motif " << j << ": " << motif.origin << ", " << motif.calls.sites.size()
                << " sites in " << SequencesWithSites(motif.calls.sites) << " sequences, support "
                << motif.support << "/" << motif.restartsRun;
        if (motif.heldOut)
            summary << "; tested on " << HeldOutCount() << " sequences"
                    << (CrossValidates() ? " in five folds" : " held out") << ": "
                    << motif.heldOutCalls << " sites against " << motif.heldOutControlCalls
                    << " per shuffled copy";
        summary << "; estimated fdr " << motif.calls.fdr << ", E " << motif.eValue;
        Conclude(log, summary.str());
        if (motif.eValue > _settings.maxEValue) {
            std::ostringstream rejection;
            rejection << "Motif " << j << ": not found (the best candidate's E " << motif.eValue
                      << " is above " << _settings.maxEValue << ")";
            Conclude(log, rejection.str());
            break;
        }
        _CloseCalledSites(motif);
        found.push_back(std::move(motif));
    }
    return found;
}
