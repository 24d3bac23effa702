#include "Discovery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "BackgroundChain.h"
#include "BestWindowScores.h"
#include "CandidateGroups.h"
#include "CountTests.h"
#include "Diagnostic.h"
#include "LocalShuffle.h"
#include "LowComplexity.h"
#include "MotifSimilarity.h"
#include "PWM.h"
#include "PhaseAdjustment.h"
#include "SearchProgress.h"
#include "SequenceEnrichment.h"
#include "ShuffledControl.h"
#include "SplitMix64.h"
#include "ThreadRestartRunner.h"

namespace {

// Restart numbers of the second and later motifs continue past this stride, so that the
// seed of restart k of the first motif is the seed of restart k, whatever -n is.
constexpr int kRestartNumbersPerMotif = 1000000;
// Restart numbers of the searches behind the cross-validation start past those of the
// reported search.
constexpr int kRestartNumbersPerSearch = 100000;
// The shuffled copies a small input is judged against are drawn from their own seed, apart
// from the search seed and from the control's, so that they never depend on -S.
constexpr std::uint64_t kNullSearchSeed = 0x5eedc0de2028ULL;
// Searches on shuffled copies number their restarts as motifs past the last a run can have,
// so that no restart seed of theirs is one of the run's own.
constexpr int kFirstNullSearchMotif = kMaxDiscoveryMotifs + 1;
// A threshold of the sequence-level test must be reached by at least this many learning
// sequences: one passed by a single sequence enriches by chance alone.
constexpr int kMinLearningHits = 2;

// The sequences whose best window reaches `threshold`; none when no threshold was learnt
// (minus infinity).
long long SequencesReaching(const std::vector<double>& bestScores, double threshold) {
    if (threshold == -std::numeric_limits<double>::infinity())
        return 0;
    return static_cast<long long>(
        std::count_if(bestScores.begin(), bestScores.end(),
                      [threshold](double score) { return score >= threshold; }));
}

// How well the best-window scores tell the input's sequences from the control's: the ln
// p-value of the one-sided Fisher test at the threshold that separates them best, or 0 when no
// threshold is reached by enough sequences.
double Separation(const std::vector<double>& input, const std::vector<double>& control) {
    const double threshold = BestThreshold(input, control, kMinLearningHits);
    if (threshold == -std::numeric_limits<double>::infinity())
        return 0.0;
    return LogFisherGreater(
        SequencesReaching(input, threshold), static_cast<long long>(input.size()),
        SequencesReaching(control, threshold), static_cast<long long>(control.size()));
}

// Counts distinct sequences by sorting the indices and dropping repeats: sites in sequences 4, 1
// and 4 count as 2.
int SequencesWithSites(const std::vector<CalledSite>& sites) {
    std::vector<int> indices;
    for (const CalledSite& site : sites)
        indices.push_back(site.location.sequence);
    std::sort(indices.begin(), indices.end());
    return static_cast<int>(std::unique(indices.begin(), indices.end()) - indices.begin());
}

std::string ConsensusOf(const ProbabilityRows& probabilities) {
    return PWM(static_cast<int>(probabilities.size()),
               ValueRows(probabilities.begin(), probabilities.end()))
        .GetConsensus();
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
    // Site count and phase shift come from sampling, so they are printed for restarts and left out
    // for word seeds, which have neither.
    if (candidate.seedWord.empty())
        log << candidate.restart.sites.size() << " sites, phase " << candidate.phaseShift << ", ";
    log << "refined llr " << std::fixed << std::setprecision(2)
        << candidate.refined.logLikelihoodRatio << " (" << candidate.excess << " over the control)"
        << std::defaultfloat << std::setprecision(6) << ", candidate " << candidate.group + 1
        << (newGroup ? " (new)" : "") << std::endl;
}

} // namespace

Discovery::Discovery(std::vector<const SequenceObject*> sequences,
                     const BackgroundModel& background, DiscoverySettings settings,
                     std::vector<const SequenceObject*> control)
    : _sequences(std::move(sequences)), _background(&background), _settings(settings),
      _controlSet(std::move(control)),
      _runner(std::make_unique<ThreadRestartRunner>(_settings.threads)),
      _siteCaller(MakeSiteCaller(_settings.calls)) {
    if (_siteCaller != nullptr)
        _siteCaller->SetThreads(_settings.threads);
    long long letters = 0;
    for (const SequenceObject* sequence : _sequences)
        letters += sequence->Length();
    const int n = static_cast<int>(_sequences.size());
    if (_controlSet.empty()) {
        _controlCopies = ShuffledControl::Copies(letters, ShuffledControl::kDiscovery);
        _shuffled = ShuffledControl::Make(_sequences, _controlCopies, background,
                                          ShuffledControl::kDiscovery.seed);
        for (const auto& sequence : _shuffled)
            _shuffledView.push_back(sequence.get());
        if (n >= kMinSequencesToHoldOut) {
            std::vector<const SequenceObject*> heldOut;
            long long heldOutLetters = 0;
            for (int i = kFolds - 1; i < n; i += kFolds) {
                heldOut.push_back(_sequences[i]);
                heldOutLetters += _sequences[i]->Length();
            }
            const ShuffledControl::Rule heldOutRule{
                static_cast<double>(_settings.heldOutControlLetters),
                ShuffledControl::kMostHeldOutCopies, ShuffledControl::kHeldOutSeed};
            _heldOutCopies =
                ShuffledControl::Copies(std::max(heldOutLetters, 1LL), heldOutRule, _controlCopies);
            if (_heldOutCopies > _controlCopies)
                _heldOutShuffled =
                    ShuffledControl::Make(heldOut, _heldOutCopies, background, heldOutRule.seed);
        }
    }
    _BuildParts(_settings.restart.width);
    _fingerprint = _Fingerprint();
}

// Builds the part made of the given input indices together with its matching control. A fold of -1
// stands for the whole input and takes the whole control set; otherwise heldOut says which side of
// the split the part is on.
std::unique_ptr<SequencePart> Discovery::_Part(std::vector<int> members, int fold,
                                               bool heldOut) const {
    const bool both = _settings.restart.strand == both_strands;
    if (!_controlSet.empty()) {
        // A control set is split as the input is, so that the sequences a motif is tested
        // against were never used to choose it: into the same five folds when every fold is
        // tested; with one hold-out, into halves, since a fifth of the control would make
        // the test's figures hang on a few chance calls, while ranking needs less of it.
        const bool oneHoldOut = static_cast<int>(_sequences.size()) >= kMinSequencesToHoldOut;
        std::vector<int> control;
        for (int c = 0; c < static_cast<int>(_controlSet.size()); ++c) {
            const bool testSide = oneHoldOut ? c % 2 == 0 : c % kFolds == fold;
            // Keeps a control sequence when its side matches the part's side. With one hold-out,
            // even indices go to the test and odd ones to learning; with five folds, fold 2 tests
            // against 2, 7, 12 and learns against the rest.
            if (fold < 0 || testSide == heldOut)
                control.push_back(c);
        }
        return SequencePart::WithControlSet(_sequences, std::move(members), _controlSet, control,
                                            *_background, _width, both);
    }
    if (heldOut && !_heldOutShuffled.empty()) {
        std::vector<const SequenceObject*> control;
        std::vector<int> sources;
        const std::size_t count = members.size();
        // The copies lie one after another, each holding all held-out sequences in member order:
        // with 3 members, member 1 of copy 2 is at 2 * 3 + 1 = 7. sources records the input
        // sequence each control sequence was shuffled from. This holds for the last fold only,
        // which is the one tested whenever these copies exist.
        for (int copy = 0; copy < _heldOutCopies; ++copy) {
            for (std::size_t k = 0; k < count; ++k) {
                control.push_back(_heldOutShuffled[copy * count + k].get());
                sources.push_back(members[k]);
            }
        }
        return std::make_unique<SequencePart>(_sequences, std::move(members), control,
                                              std::move(sources), _heldOutCopies, *_background,
                                              _width, both);
    }
    return SequencePart::WithShuffles(_sequences, std::move(members), _shuffledView, _controlCopies,
                                      *_background, _width, both);
}

void Discovery::_BuildParts(int width) {
    _all.reset();
    _tests.clear();
    _width = width;
    const int n = static_cast<int>(_sequences.size());
    // Every part is built apart from the others: the whole input first, then each test's
    // learning and held-out parts.
    struct PartToBuild {
        std::vector<int> members;
        int fold = -1;
        bool heldOut = false;
    };
    std::vector<PartToBuild> toBuild(1);
    for (int i = 0; i < n; ++i)
        toBuild[0].members.push_back(i);
    if (n >= kMinSequencesToTest && _settings.testMotifs) {
        // One hold-out (the last fold) for large inputs, every fold for small ones.
        const int firstFold = n >= kMinSequencesToHoldOut ? kFolds - 1 : 0;
        for (int fold = firstFold; fold < kFolds; ++fold) {
            PartToBuild learning{{}, fold, false}, heldOut{{}, fold, true};
            for (int i = 0; i < n; ++i)
                (i % kFolds == fold ? heldOut : learning).members.push_back(i);
            toBuild.push_back(std::move(learning));
            toBuild.push_back(std::move(heldOut));
        }
    }
    std::vector<std::unique_ptr<SequencePart>> parts(toBuild.size());
    ThreadRestartRunner(_settings.threads)
        .RunItems(
            static_cast<int>(toBuild.size()),
            [&](int k) {
                PartToBuild& part = toBuild[static_cast<std::size_t>(k)];
                parts[static_cast<std::size_t>(k)] =
                    _Part(std::move(part.members), part.fold, part.heldOut);
            },
            [](int) { return true; });
    _all = std::move(parts[0]);
    for (std::size_t k = 1; k + 1 < parts.size(); k += 2) {
        HeldOutTest test;
        test.learning = std::move(parts[k]);
        test.heldOut = std::move(parts[k + 1]);
        _tests.push_back(std::move(test));
    }
    if (_closedSites.empty())
        return;
    SequenceSet& set = _all->Set();
    for (const SiteSpan& span : _closedSites)
        set.CloseAround(span.location, span.width, _settings.restart.overlap);
    _all->FollowOpenWindows(set);
    for (HeldOutTest& test : _tests) {
        test.learning->FollowOpenWindows(set);
        test.heldOut->FollowOpenWindows(set);
    }
}

// Rewrites closed sites from input indices to the part's own. A negative index means the sequence
// is not in this part, and such a site is dropped.
std::vector<SiteSpan> Discovery::_ClosedIn(const SequencePart& part) const {
    std::vector<SiteSpan> closed;
    for (SiteSpan span : _closedSites) {
        span.location.sequence = part.IndexOf(span.location.sequence);
        if (span.location.sequence >= 0)
            closed.push_back(span);
    }
    return closed;
}

// Condenses the input, background, settings and any control set into one number. Each value is
// mixed into the running hash, so the order of the calls matters as much as the values, and
// changing either changes the result for the same search. The number of restarts and the stopping
// rule are left out, so searches that differ only in these get the same value.
std::uint64_t Discovery::_Fingerprint() const {
    std::uint64_t hash = 0x243f6a8885a308d3ULL;
    auto mix = [&hash](std::uint64_t value) { hash = SplitMix64::Mix(hash ^ value) + 1; };
    auto mixDouble = [&mix](double value) {
        // The bit pattern is hashed, so doubles that differ in their last digit count as
        // different.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    };
    mix(_sequences.size());
    for (const SequenceObject* sequence : _sequences) {
        for (char c : sequence->GetID())
            mix(static_cast<unsigned char>(c));
        mix(static_cast<std::uint64_t>(sequence->Length()));
        // The shift by one maps the unknown code -1 to 0 and A, C, G, T to 1 to 4, which keeps the
        // value from going negative before the cast.
        for (int p = 0; p < sequence->Length(); ++p)
            mix(static_cast<std::uint64_t>(sequence->GetNucleotideAt(plus_strand, p) + 1));
    }
    mix(static_cast<std::uint64_t>(_background->GetOrder() + 1));
    BackgroundChain(*_background).ForEachProbability(mixDouble);
    const RestartSettings& r = _settings.restart;
    // This is the width asked for, not _width, so a width fitted later has no bearing on the
    // fingerprint.
    mix(static_cast<std::uint64_t>(r.width));
    mix(static_cast<std::uint64_t>(r.strand + 2));
    mixDouble(r.prior);
    mix(static_cast<std::uint64_t>(r.maxSites.value_or(-1) + 2));
    mix(static_cast<std::uint64_t>(r.overlap));
    mix(static_cast<std::uint64_t>(r.subsetLetters));
    mix(static_cast<std::uint64_t>(_settings.seed));
    // Only searches that have them mix these, so fingerprints of other searches stay.
    if (_settings.widths) {
        mix(static_cast<std::uint64_t>(_settings.widths->min));
        mix(static_cast<std::uint64_t>(_settings.widths->max));
    }
    if (!_controlSet.empty()) {
        mix(_controlSet.size());
        for (const SequenceObject* sequence : _controlSet)
            for (int p = 0; p < sequence->Length(); ++p)
                mix(static_cast<std::uint64_t>(sequence->GetNucleotideAt(plus_strand, p) + 1));
    }
    return hash;
}

// Under cross-validation this comes to the whole input, as each sequence is held out once; with
// one hold-out it is the last fold alone.
int Discovery::HeldOutCount() const {
    int count = 0;
    for (const HeldOutTest& test : _tests)
        count += test.heldOut->Size();
    return count;
}

// Scores the control with the candidate's own matrix and site fraction, without fitting either to
// it. The ratio is divided by the number of copies to stand for one input's worth: 60 over 5
// copies is 12, so a candidate at 40 has an excess of 28. The excess is what candidates are ranked
// by.
void Discovery::_MeasureAgainstControl(RestartCandidate& candidate,
                                       const SequencePart& part) const {
    candidate.controlLogLikelihoodRatio =
        ZoopsLogLikelihoodRatio(part.Control(), ScoringMatrix(candidate.refined.probabilities),
                                candidate.refined.fraction) /
        part.Copies();
    candidate.excess = candidate.refined.logLikelihoodRatio - candidate.controlLogLikelihoodRatio;
}

void Discovery::_MeasureSeparations(std::vector<RestartCandidate>& candidates,
                                    const std::vector<int>& members,
                                    const SequencePart& part) const {
    // The best-window scores of every member, in the input and in the control, are items of
    // their own on the threads; the thresholds and tests follow in member order.
    const int count = static_cast<int>(members.size());
    std::vector<std::vector<double>> scores(2 * static_cast<std::size_t>(count));
    ThreadRestartRunner(_settings.threads)
        .RunItems(
            2 * count,
            [&](int item) {
                const RestartCandidate& candidate = candidates[members[item / 2]];
                const ScoringMatrix matrix(candidate.refined.probabilities);
                scores[item] =
                    BestWindowScores(item % 2 == 0 ? part.Set() : part.Control(), matrix);
            },
            [](int) { return true; });
    for (int k = 0; k < count; ++k)
        candidates[members[k]].separation = Separation(scores[2 * k], scores[2 * k + 1]);
}

RestartCandidate Discovery::_RefineRestart(RestartOutcome outcome, const SequencePart& part) const {
    RestartCandidate candidate;
    candidate.restart = std::move(outcome);
    // A reference into the candidate, taken after the move because outcome no longer holds the
    // sites.
    const std::vector<SiteLocation>& sites = candidate.restart.sites;
    candidate.found = !sites.empty();
    if (!candidate.found)
        return candidate;
    const SequenceSet& set = part.Set();
    // The sampler can settle on a motif shifted by some columns, so the sites are moved into phase
    // before counting. Their counts become the starting matrix that RefineZoops improves on the
    // part's sequences.
    PhasedSites phased = AdjustPhase(set, sites);
    candidate.phaseShift = phased.shift;
    const ProbabilityRows start = RowsFromCounts(CountSites(set, phased.sites), set.Frequencies());
    candidate.refined = RefineZoops(set, start);
    _MeasureAgainstControl(candidate, part);
    return candidate;
}

RestartCandidate Discovery::_RefineSeed(const RestartJob& job, const SequencePart& part) const {
    RestartCandidate candidate;
    candidate.seedWord = job.word;
    candidate.refined = RefineZoops(part.Set(), job.start);
    candidate.found = true;
    _MeasureAgainstControl(candidate, part);
    return candidate;
}

const SequencePart* Discovery::_LearningPart(int fold) const {
    if (fold == -1)
        return _all.get();
    // One hold-out tests the last fold only; small inputs test every fold, in order.
    const int first = _tests.size() == 1 ? kFolds - 1 : 0;
    const int test = fold - first;
    if (test < 0 || test >= static_cast<int>(_tests.size()))
        return nullptr;
    return _tests[test].learning.get();
}

RestartJob Discovery::_Job(int motif, int search, int fold,
                           const std::shared_ptr<const std::vector<SiteSpan>>& closed) const {
    RestartJob job;
    job.motif = motif;
    job.search = search;
    job.fold = fold;
    job.width = _width;
    job.closedSites = closed;
    return job;
}

namespace {

// The seed of restart `restart` of a search: its number is unique over the motifs and the
// searches of one run.
std::int64_t SeedOf(std::int64_t seed, int motif, int search, int restart) {
    return RestartSeed(seed, (motif - 1) * kRestartNumbersPerMotif +
                                 search * kRestartNumbersPerSearch + restart);
}

bool SameSpans(const std::vector<SiteSpan>& a, const std::vector<SiteSpan>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SiteSpan& x, const SiteSpan& y) {
                          return x.location == y.location && x.width == y.width;
                      });
}

} // namespace

RestartCandidate Discovery::Compute(const RestartJob& job) const {
    const SequencePart* part = _LearningPart(job.fold);
    if (part == nullptr || job.width != _width || !SameSpans(job.ClosedSites(), _closedSites))
        throw std::invalid_argument("a restart job for parts this search does not hold");
    // A job the search stopped before (enough restarts reached the best motif) is dropped
    // unseen: on threads, one already running gives up within its sampling, after the
    // iteration it is in, instead of keeping the search waiting.
    if (ThreadRestartRunner::ItemAbandoned())
        return {};
    if (job.kind == RestartJob::Kind::WordSeed)
        return _RefineSeed(job, *part);
    // Restarts search at the width the parts are held at.
    RestartSettings settings = _settings.restart;
    settings.width = job.width;
    RestartOutcome outcome = RunRestart(part->Sequences(), *_background, _ClosedIn(*part), settings,
                                        job.restart, job.seed, &ThreadRestartRunner::ItemAbandoned);
    if (ThreadRestartRunner::ItemAbandoned())
        return {};
    return _RefineRestart(std::move(outcome), *part);
}

void Discovery::HoldPartsFor(const RestartJob& job) {
    if (job.width == _width && SameSpans(job.ClosedSites(), _closedSites))
        return;
    _closedSites = job.ClosedSites();
    _BuildParts(job.width);
}

std::vector<RestartCandidate> Discovery::_SearchCandidates(int motif, int search, int fold,
                                                           std::ostream* log) const {
    const SequencePart& learning = *_LearningPart(fold);
    // Seeds are tested against the learning part's own control: the control set's sequences
    // when given, else the shuffled copies of the learning sequences.
    const std::vector<WordSeed> seeds = OverRepresentedWords(
        learning.Set(), learning.Control(), _settings.wordSeeds, _settings.threads);
    const int total = static_cast<int>(seeds.size()) + _settings.restarts;

    // Word seeds come first in the order of decisions, then the restarts. Restarts merged from
    // elsewhere stand in for the first motif's own.
    const bool given = motif == 1 && search == 0 && !_givenRestarts.empty();
    const auto closed = std::make_shared<const std::vector<SiteSpan>>(_closedSites);
    std::vector<RestartJob> jobs;
    jobs.reserve(static_cast<std::size_t>(total));
    for (const WordSeed& seed : seeds) {
        RestartJob job = _Job(motif, search, fold, closed);
        job.kind = RestartJob::Kind::WordSeed;
        job.word = seed.word;
        job.start = seed.start;
        jobs.push_back(std::move(job));
    }
    for (int restart = 1; !given && restart <= _settings.restarts; ++restart) {
        RestartJob job = _Job(motif, search, fold, closed);
        job.restart = restart;
        job.seed = SeedOf(_settings.seed, motif, search, restart);
        jobs.push_back(std::move(job));
    }

    // Decisions in candidate order: each candidate joins the first group whose best member
    // it resembles; restarting stops once the best group was reached by enough restarts.
    std::vector<RestartCandidate> candidates;
    CandidateGroups groups;
    bool goOn = true;
    auto decide = [&](RestartCandidate candidate) {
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
        if (stopping >= 0) {
            if (log != nullptr)
                *log << "  candidate " << stopping + 1 << " reached by "
                     << groups.restarts[stopping] << " restarts: no further restarts" << std::endl;
            goOn = false;
        }
        return goOn;
    };
    _runner->Run(*this, jobs,
                 [&](int, RestartCandidate candidate) { return decide(std::move(candidate)); });
    for (int restart = 1; given && goOn && restart <= _settings.restarts; ++restart)
        decide(_givenRestarts[restart - 1]);
    // Each group's best member, by its excess, stands for the group's motif; the motif
    // reported is the one that tells the sequences from the control best (see Best).
    _MeasureSeparations(candidates, groups.bestMember, learning);
    return candidates;
}

std::vector<RestartCandidate> Discovery::RunRestarts(int first, int last) const {
    const int fold = _SearchFold();
    const auto closed = std::make_shared<const std::vector<SiteSpan>>(_closedSites);
    std::vector<RestartJob> jobs;
    for (int restart = first; restart <= last; ++restart) {
        RestartJob job = _Job(1, 0, fold, closed);
        job.restart = restart;
        job.seed = SeedOf(_settings.seed, 1, 0, restart);
        jobs.push_back(std::move(job));
    }
    std::vector<RestartCandidate> restarts;
    _runner->Run(*this, jobs, [&](int, RestartCandidate candidate) {
        restarts.push_back(std::move(candidate));
        return true;
    });
    return restarts;
}

// Calls sites on the whole input, held-out sequences included, although the motif was learned on a
// part of it. Returns false when no site passes, and the summary is stored even then.
bool Discovery::_CallSites(const RefinedMotif& refined, DiscoveredMotif& motif) const {
    MotifCalls calls = _siteCaller->CallAll(*_all, refined);
    motif.calls = std::move(calls.summary);
    motif.siteRates = std::move(calls.siteRates);
    return !motif.calls.sites.empty();
}

void Discovery::_MeasureOnHeldOut(int motifNumber, DiscoveredMotif& motif) const {
    if (_tests.empty())
        return;
    int calls = 0, controlCalls = 0;
    double copies = 1.0;
    // The sequence-level test. With one hold-out, the threshold is chosen on the learning
    // sequences against their control, and every held-out sequence is counted at it: the
    // threshold never saw the sequences it counts, however flattering the learning sequences
    // are to the motif fitted to them. With five folds, a motif fitted to a few dozen
    // sequences scores its own sites far above where unseen sites fall, and a threshold
    // learnt there would pass next to none; the held-out scores of all folds are pooled
    // instead, and each sequence is counted at a threshold that other held-out sequences
    // chose (SequenceEnrichment).
    std::vector<double> inputScores, controlScores;
    HeldOutSequences sequences;
    for (std::size_t t = 0; t < _tests.size(); ++t) {
        const SequencePart& learning = *_tests[t].learning;
        const SequencePart& held = *_tests[t].heldOut;
        copies = held.Copies();
        // With one hold-out the reported motif itself never saw the held-out sequences;
        // with several folds, each fold's own search supplies the motif it is tested with.
        std::vector<RestartCandidate> candidates;
        const RefinedMotif* tested = &motif.refined;
        if (_tests.size() > 1) {
            candidates = _SearchCandidates(motifNumber, static_cast<int>(t) + 1,
                                           static_cast<int>(t), nullptr);
            const RestartCandidate* best = Best(candidates);
            if (best == nullptr)
                continue;
            tested = &best->refined;
        }
        const HeldOutCalls heldOutCalls = _siteCaller->CallHeldOut(learning, held, *tested);
        calls += heldOutCalls.calls;
        controlCalls += heldOutCalls.controlCalls;
        const ScoringMatrix matrix(tested->probabilities);
        const std::vector<double> input = BestWindowScores(held.Set(), matrix);
        const std::vector<double> control = BestWindowScores(held.Control(), matrix);
        sequences.input += static_cast<long long>(input.size());
        sequences.control += static_cast<long long>(control.size());
        if (_tests.size() > 1) {
            inputScores.insert(inputScores.end(), input.begin(), input.end());
            controlScores.insert(controlScores.end(), control.begin(), control.end());
            continue;
        }
        const double threshold =
            BestThreshold(BestWindowScores(learning.Set(), matrix),
                          BestWindowScores(learning.Control(), matrix), kMinLearningHits);
        sequences.inputWithSite = SequencesReaching(input, threshold);
        sequences.controlWithSite = SequencesReaching(control, threshold);
    }
    if (_tests.size() > 1) {
        const EnrichmentTest pooled = TestSequenceEnrichment(inputScores, controlScores);
        sequences.inputWithSite = pooled.heldOutInputHits;
        sequences.controlWithSite = pooled.heldOutControlHits;
        sequences.logPValue = pooled.logPValue;
    } else {
        sequences.logPValue = LogFisherGreater(sequences.inputWithSite, sequences.input,
                                               sequences.controlWithSite, sequences.control);
    }
    motif.sequenceTest = sequences;
    motif.heldOut = true;
    motif.heldOutCalls = calls;
    motif.heldOutControlCalls = static_cast<double>(controlCalls) / copies;
    motif.calls.fdr = calls == 0 ? 1.0 : std::min(1.0, motif.heldOutControlCalls / calls);
    motif.calls.pValue = PoissonUpperTail(calls, (controlCalls + 1.0) / copies);
}

bool Discovery::_JudgedByNullSearches() const {
    const int n = static_cast<int>(_sequences.size());
    return _controlSet.empty() && _settings.nullSearches > 0 && n >= kMinSequencesToTest &&
           n < kMinSequencesToHoldOut;
}

const std::vector<double>& Discovery::_NullSearchBests(std::ostream& log) {
    if (_nullBests)
        return *_nullBests;
    _nullBests.emplace();
    const int searches = NullSearches();
    const std::size_t n = _sequences.size();
    const std::vector<std::unique_ptr<SequenceObject>> shuffled =
        LocallyShuffledCopies(_sequences, searches, _settings.nullShufflePiece,
                              ShuffledControl::KeptWordLength(*_background), kNullSearchSeed);
    // Each copy is searched as the input is, for one motif at the searched width, and its best
    // candidate kept: the same word seeds and restarts, refined and ranked the same way.
    DiscoverySettings settings = _settings;
    settings.motifs = 1;
    settings.nullSearches = 0;
    settings.testMotifs = false;
    settings.restart.keepLog = false;
    // The searches are independent, each drawn from its copy's own seeds: they run side by
    // side, one a thread, which on a small input keeps every thread busy where the restarts
    // of one search could not, and their bests are kept in copy order, as one thread keeps
    // them.
    settings.threads = 1;
    const auto bestOfCopy = [&](int copy) -> std::optional<double> {
        std::vector<const SequenceObject*> input;
        for (std::size_t k = 0; k < n; ++k)
            input.push_back(shuffled[static_cast<std::size_t>(copy) * n + k].get());
        const Discovery null(std::move(input), *_background, settings);
        const std::vector<RestartCandidate> candidates =
            null._SearchCandidates(kFirstNullSearchMotif + copy, 0, -1, nullptr);
        if (const RestartCandidate* best = Best(candidates))
            return best->excess;
        return std::nullopt;
    };
    RunInItemOrder(ThreadRestartRunner(_settings.threads), searches, bestOfCopy,
                   [&](int, std::optional<double> best) {
                       if (best)
                           _nullBests->push_back(*best);
                       return true;
                   });
    log << "  searched " << searches
        << " shuffled copies of the input to judge its motifs by: " << _nullBests->size()
        << " reached a candidate" << std::endl;
    return *_nullBests;
}

// Takes the called sites out of later searches. They are closed in the parts as they stand and
// also recorded with the current width, because _BuildParts has to close them again. Must run
// before the width changes, or the recorded width would be wrong.
void Discovery::_CloseCalledSites(const DiscoveredMotif& motif) {
    SequenceSet& all = _all->Set();
    for (const CalledSite& site : motif.calls.sites) {
        all.CloseAround(site.location, _settings.restart.overlap);
        _closedSites.push_back({site.location, _width});
    }
    _all->FollowOpenWindows(all);
    for (HeldOutTest& test : _tests) {
        test.learning->FollowOpenWindows(all);
        test.heldOut->FollowOpenWindows(all);
    }
}

void Discovery::_FitWidth(const RestartCandidate& best, DiscoveredMotif& motif, std::ostream& log) {
    const SequencePart& search = _SearchPart();
    const FittedWidth fitted =
        FitWidth(search.Sequences(), *_background, _settings.restart.strand == both_strands,
                 _ClosedIn(search), _settings.restart.overlap, best.refined.probabilities,
                 *_settings.widths, SitesCounted(best.refined.counts), _settings.threads);
    const int width = static_cast<int>(fitted.probabilities.size());
    std::ostringstream choice;
    choice << "widths " << _settings.widths->min << "-" << _settings.widths->max << ": searched at "
           << fitted.widthsTried.front();
    if (fitted.widthsTried.size() > 1) {
        choice << ", refined at";
        for (std::size_t k = 1; k < fitted.widthsTried.size(); ++k)
            choice << (k > 1 ? ", " : " ") << fitted.widthsTried[k];
    }
    choice << "; width " << width << " (" << fitted.reason << ")";
    motif.widthChoice = choice.str();
    log << "  " << motif.widthChoice << std::endl;
    if (width != _width)
        _BuildParts(width);
    ZoopsSettings refinement;
    refinement.threads = _settings.threads;
    motif.refined = RefineZoops(_SearchPart().Set(), fitted.probabilities, refinement);
    motif.probabilities = motif.refined.probabilities;
}

std::vector<DiscoveredMotif> Discovery::Run(std::ostream& log) {
    std::vector<DiscoveredMotif> found;
    if (_siteCaller == nullptr) {
        Report(Level::Error, "no site-calling rule named \"" + _settings.calls.rule + "\"");
        return found;
    }
    _rejected.clear();
    // The best candidate of a search, turned down; with measured figures unless it had no sites.
    auto reject = [this](int search, const DiscoveredMotif& motif, RejectedCandidate::Reason reason,
                         bool measured, const char* detail) {
        RejectedCandidate rejected;
        rejected.search = search;
        rejected.consensus = ConsensusOf(motif.probabilities);
        rejected.width = static_cast<int>(motif.probabilities.size());
        rejected.reason = reason;
        if (detail != nullptr)
            rejected.detail = detail;
        if (measured) {
            rejected.eValue = motif.eValue;
            rejected.fdr = motif.calls.fdr;
        }
        _rejected.push_back(std::move(rejected));
    };
    int passedOver = 0;
    int notSignificant = 0; // in a row, since the last motif reported
    // search: which search for a motif this is (its restarts' seeds depend on it); j: the
    // number the next reported motif gets. Candidates passed over take a search but no number.
    for (int search = 1, j = 1; j <= _settings.motifs; ++search) {
        if (_width != _settings.restart.width)
            _BuildParts(_settings.restart.width);
        log << "Motif " << j << ":" << std::endl;
        SearchProgress::Current().MotifStarted(j);
        SearchProgress::Current().PhaseStarted(SearchProgress::Phase::Discovery);
        const std::vector<RestartCandidate> candidates =
            _SearchCandidates(search, 0, _SearchFold(), &log);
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
        if (_settings.widths)
            _FitWidth(*best, motif, log);
        motif.origin = best->seedWord.empty() ? "restart " + std::to_string(best->restart.number)
                                              : "word " + best->seedWord;
        const Support support = SupportOf(candidates, *best);
        motif.support = support.support;
        motif.restartsRun = support.restartsRun;
        motif.candidatesTried = static_cast<int>(candidates.size());
        if (!_CallSites(motif.refined, motif)) {
            reject(search, motif, RejectedCandidate::Reason::NoSites, false, nullptr);
            Conclude(log,
                     "Motif " + std::to_string(j) + ": not found (no site passes the threshold)");
            break;
        }

        // The motif's own calls against the shuffled copies, before the held-out ones replace
        // them.
        const double ownFdr = motif.calls.fdr;
        const double ownPValue = motif.calls.pValue;
        _MeasureOnHeldOut(search, motif);
        // Judged by the held-out sequences where there are any; a handful of sequences too
        // few to test is judged by its calls against the control instead.
        const double pValue =
            motif.sequenceTest ? std::exp(motif.sequenceTest->logPValue) : motif.calls.pValue;
        motif.eValue = std::min(1.0, pValue) * motif.candidatesTried;
        motif.searchExcess = best->excess;
        if (_JudgedByNullSearches()) {
            motif.nullTest = TestAgainstNullSearches(motif.searchExcess, _NullSearchBests(log),
                                                     _settings.nullSpreadWidening);
            if (motif.nullTest->searches > 0) {
                // Either test may find the motif: the searches on four fifths re-find a motif
                // that most sequences hold, the searches on shuffled copies see one that stands
                // out of what chance gives the whole input. The null searches kept the best of
                // as many candidates as this search did, so their p-value is already that of
                // the best of a search. The five folds alone next to never call an unplanted
                // set significant, so the better of the two keeps the null searches' rate.
                const double nullE = std::min(1.0, std::exp(motif.nullTest->logPValue));
                if (nullE < motif.eValue) {
                    // The folds' held-out calls are those of motifs of their own searches,
                    // fitted to four or five sequences: judged by the null searches, the
                    // motif's own calls against the shuffled copies describe it.
                    motif.eValue = nullE;
                    motif.calls.fdr = ownFdr;
                    motif.calls.pValue = ownPValue;
                }
            }
        }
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
                    << (HasControlSet() ? " in as much of the control set" : " per shuffled copy");
        if (const std::optional<HeldOutSequences>& test = motif.sequenceTest)
            summary << "; sequences with a site " << test->inputWithSite << "/" << test->input
                    << " against " << test->controlWithSite << "/" << test->control
                    << (HasControlSet() ? " of the control set" : " shuffled");
        if (const std::optional<SearchNullTest>& null = motif.nullTest; null && null->searches > 0)
            summary << "; excess " << motif.searchExcess << " against a best of " << null->mean
                    << " on average in " << null->searches << " searches of shuffled copies ("
                    << null->atLeast << " reached it)";
        summary << "; estimated fdr " << motif.calls.fdr << ", E " << motif.eValue;
        Conclude(log, summary.str());
        // The E-value alone decides; the calls' false-discovery rate is reported, no gate: a
        // true motif of a few letters (ACAATG) makes many chance calls too. The shuffles,
        // made in windows, keep the composition that varies along a sequence; what they do
        // not keep is sequence (the GC and CCAAT boxes of promoters), which a control set
        // of like sequences carries.
        if (motif.eValue > _settings.maxEValue) {
            // Listed with its figures, its calls closed, and the search goes on: what it
            // covered may hide a motif that is there.
            reject(search, motif, RejectedCandidate::Reason::NotSignificant, true, nullptr);
            ++notSignificant;
            std::ostringstream rejection;
            rejection << "Motif " << j << ": not significant " << ConsensusOf(motif.probabilities)
                      << " (E " << motif.eValue << " is above " << _settings.maxEValue << ")";
            if (notSignificant >= _settings.stopAfter)
                rejection << "; " << notSignificant << " in a row end the search";
            Conclude(log, rejection.str());
            if (notSignificant >= _settings.stopAfter)
                break;
            _CloseCalledSites(motif);
            continue;
        }
        // A significant repeat, pattern holding next to no information, or motif reported
        // already is passed over: its sites are closed and the search goes on.
        const char* why = nullptr;
        const bool lowComplexity =
            IsLowComplexity(motif.probabilities, _SearchPart().Set().Frequencies(), &why);
        bool again = false;
        for (const DiscoveredMotif& earlier : found)
            again = again || SameMotif(earlier.probabilities, motif.probabilities);
        if (lowComplexity || again) {
            reject(search, motif,
                   again ? RejectedCandidate::Reason::Repeat
                         : RejectedCandidate::Reason::LowComplexity,
                   true, again ? nullptr : why);
            std::ostringstream passed;
            passed << "Motif " << j << ": passed over " << ConsensusOf(motif.probabilities) << " ("
                   << (again ? "a motif reported already" : why) << ")";
            Conclude(log, passed.str());
            _CloseCalledSites(motif);
            if (++passedOver > _settings.maxPassedOver)
                break;
            continue;
        }

        _CloseCalledSites(motif);
        found.push_back(std::move(motif));
        notSignificant = 0;
        ++j;
    }
    return found;
}
