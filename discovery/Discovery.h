#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "RestartCandidate.h"
#include "RestartJob.h"
#include "RestartRunner.h"
#include "RestartSearch.h"
#include "ScoringMatrix.h"
#include "SearchNull.h"
#include "SequenceObject.h"
#include "SequencePart.h"
#include "ShuffledControl.h"
#include "SiteCallRules.h"
#include "SiteCaller.h"
#include "SiteCalls.h"
#include "WidthFit.h"
#include "WordSeeds.h"
#include "ZoopsRefinement.h"

// Discovery mode: for each motif, candidates from independent restarts of the sampler and
// from over-represented words, each put in phase and refined on every sequence; candidates
// are ranked by how much more the refined model explains of the input than of its control
// (shuffled copies of the input, or a control set), grouped by the motif they reached
// (support); the best motif's width is fitted when none was given (WidthFit), and its sites
// are called with a measured false-discovery rate and a significance. With several motifs,
// the calls of each are closed before the next is searched; repeats and motifs reported
// already are passed over, and so is a candidate that is not significant (listed with its
// E-value): the search ends after DiscoverySettings::stopAfter of those in a row.
//
// Significance and false-discovery rate are measured on sequences the search never saw. A
// motif fitted to an input always finds more sites in it than in its shuffles, even where
// there is nothing to find; in sequences it never saw, it does not. From 50 sequences on,
// every fifth sequence is held out of the search: the motif is learnt from the others, and
// the held-out sequences are tested against their shuffled copies (or the half of the
// control set that ranking did not use). Smaller inputs (5 to 49 sequences) cannot spare a
// fifth: the motif is learnt from all of them, and five further searches, each without one
// fifth of the sequences, are tested on the fifth they left out, so that every sequence is
// tested once. Searches fitted to four or five sequences rarely find again what seven hold,
// so without a control set a small input is also judged by the search itself: the best
// excess its search reached is compared with the bests of the same search run on copies of
// the input shuffled piece by piece (DiscoverySettings::nullSearches of them, see
// SearchNull), which already count every candidate those searches tried. The better of the
// two tests gives the E-value; when it is the null searches', the motif's own calls against
// the shuffled copies give its false-discovery rate, since the folds' calls are those of
// motifs of their own searches.
//
// A motif is judged by the sequences it explains, not by its sites: each tested sequence
// counts by the log-odds of its best open window, and the test asks whether more held-out
// input than control sequences reach a threshold chosen on other sequences than those it
// counts, where input and control differ most (the one-sided Fisher exact test of the
// counts; see _MeasureOnHeldOut for which sequences choose the threshold). Composition
// that input and control share (CpG islands, C-rich stretches, A/T runs) makes chance sites
// in both alike and cannot pass for a motif, however many of its calls are chance ones; the
// sets may differ in size. The E-value is that p-value times the candidates tried. The
// calls' false-discovery rate, from the posterior calls in the held-out sequences against
// their control, is measured and reported; it decides nothing with a control set, and
// against shuffles only turns down motifs of mostly chance calls.
//
// Results never depend on the number of threads, nor on what runs the restarts: restart k
// draws from its own seed, every candidate is refined alone, and all decisions (grouping,
// early stopping; see CandidateGroups) are taken in candidate order.

// The most restarts per motif and motifs a discovery search takes: restart k of motif j is
// numbered (j - 1) * 1,000,000 + k (and its cross-validation searches further up by 100,000
// each), which must stay unique and fit an int.
constexpr int kMaxRestartsPerMotif = 10000;
constexpr int kMaxDiscoveryMotifs = 1000;

// Every default of discovery mode lives here: the command line overrides only what it was
// given.
struct DiscoverySettings {
    // Restarts search a random subset of about 150,000 letters when the input is larger;
    // refinement, calls and controls always use every sequence. Measured on 2,000 x 500
    // letters with a motif in half the sequences: at 100,000 two restarts in five missed the
    // motif, at 150,000 none; 300,000 and all 1,000,000 gave the same calls in 2 to 4 times
    // the time. (A restart costs time in proportion to the letters it searches.)
    RestartSettings restart = [] {
        RestartSettings restart;
        restart.subsetLetters = 150000;
        return restart;
    }();
    // At most this many motifs.
    int motifs = 5;
    int restarts = 8; // per motif
    // When set, candidates are searched at restart.width and each motif's width is then
    // fitted in this range (see WidthFit); otherwise every motif has restart.width columns.
    std::optional<WidthRange> widths;
    // The range searched when the user gives neither -w nor --width: long palindromes (16 to
    // 20 letters) and short cores (6 to 8) both fit.
    WidthRange searchedWidths{6, 20};
    // Without -w, candidates are searched at this width (brought inside the range): a width
    // that both a short core and a piece of a long motif fill well; each motif's own width is
    // then fitted.
    int searchWidth = 12;
    int threads = 1;
    std::int64_t seed = 1;
    // How sites are called: a rule of SiteCallRules() and its value.
    SiteCallChoice calls{"posterior", 0.7};
    // Stop restarting once the best motif was found by this many restarts (0: never).
    int stopAtSupport = 3;
    // Words held by more input sequences than control sequences also start refinements.
    WordSeedSettings wordSeeds;
    // A motif whose E-value exceeds this is not reported: motifs are reported when
    // significant at 5%.
    double maxEValue = 0.05;
    // A small input without a control set (kMinSequencesToTest to kMinSequencesToHoldOut - 1
    // sequences) is also judged against this many searches on copies of it shuffled piece by
    // piece (LocalShuffle; 0: by the five further searches alone). Each costs about one search
    // of the input: on 25 promoters of 250 letters a run takes about 5 s on 2 threads instead
    // of 2 s. Fewer fit the tail of the null searches' bests more loosely.
    int nullSearches = 24;
    // Whether the motifs are tested at all (hold-outs or folds built); not in the searches
    // on shuffled copies, which only need their best candidate.
    bool testMotifs = true;
    // Pieces of this many letters keep where the composition of a real sequence changes.
    int nullShufflePiece = 25;
    // Real sequences still hold structure their shuffles lack (short repeats, words shared by
    // related sequences), so their chance bests spread further than the shuffles' do: the
    // spread fitted to the null searches is widened by this factor. Measured on 100 unplanted
    // sets of 7 to 25 human promoters (tools/small_set_calibration.py): as fitted, 9% of the
    // first candidates had a p-value below 0.05 and 15 sets reported a motif; widened by 1.5
    // (and the better of this test and the five folds taken), 4% of the first candidates had
    // E below 0.05 and 3 sets reported one (1 of 100 sets of shuffled promoters), while the
    // factors planted in the small sets of tools/real_benchmark.py stay significant; at 2
    // they lose a decade of E.
    double nullSpreadWidening = 1.5;
    // The search for more motifs ends after this many candidates in a row that are not
    // significant (each listed, its calls closed, before the next search); a reported motif
    // starts the count again. Measured on the planted sets of tools/real_benchmark.py (600
    // promoters, with and without a control set): 3 found no factor that 2 missed (10 of 12
    // and 6 of 12 either way) and took a third longer.
    int stopAfter = 2;
    // The held-out sequences of a large input are tested against shuffled copies of about
    // this many letters (at least as many copies as the rest of the search uses), so that the
    // significance and false-discovery rate of a motif do not hang on one copy's chance sites.
    long long heldOutControlLetters = 1000000;
    // Candidates passed over (a repeat, too little information, or a motif already reported)
    // before the search for more motifs stops.
    int maxPassedOver = 2;
};

// The sequence-level test of a motif on held-out sequences: how many of them, and of their
// control, hold a window scoring at least a threshold chosen on other sequences, and ln p of
// the one-sided Fisher exact test of those counts.
struct HeldOutSequences {
    long long input = 0;
    long long inputWithSite = 0;
    long long control = 0;
    long long controlWithSite = 0;
    double logPValue = 0.0;
};

struct DiscoveredMotif {
    int number = 0; // in report order, from 1
    ProbabilityRows probabilities;
    std::string widthChoice;    // how the width was fitted; empty when it was given
    ProbabilityRows siteCounts; // letter counts of the called sites
    RefinedMotif refined;
    CallSummary calls;  // sites called in every sequence; fdr and pValue as measured
    std::string origin; // "restart k" or "word W"
    int support = 0;    // restarts that found it
    int restartsRun = 0;
    int candidatesTried = 0; // restarts and word seeds
    double eValue = 1.0;
    bool heldOut = false; // significance and fdr measured on held-out sequences
    int heldOutCalls = 0;
    double heldOutControlCalls = 0.0; // per copy
    // The sequence-level test the E-value comes from (held-out sequences only; see above).
    std::optional<HeldOutSequences> sequenceTest;
    // The best candidate's excess over the control at the searched width, and, for a small
    // input without a control set, its test against searches on shuffled copies (the E-value
    // comes from it then).
    double searchExcess = 0.0;
    std::optional<SearchNullTest> nullTest;
    SiteRates siteRates; // posterior rule: fitted sites per position, by part
};

// A candidate the search turned down: the best candidate of a search for a motif that was not
// reported, with the figures that decided it.
struct RejectedCandidate {
    enum class Reason {
        NoSites,        // no site passed the calling rule
        NotSignificant, // E-value above DiscoverySettings::maxEValue
        LowComplexity,  // a short repeat, or too little information
        Repeat,         // the same motif as one reported already
    };
    int search = 0; // which search for a motif, from 1
    std::string consensus;
    int width = 0;
    Reason reason = Reason::NotSignificant;
    std::string detail; // LowComplexity: which ("a short repeat", "too little information")
    std::optional<double> eValue; // measured for all but NoSites
    std::optional<double> fdr;
};

class Discovery final : public RestartContext {
  public:
    // How an input is tested, by its number of sequences: from kMinSequencesToHoldOut on,
    // every kFolds-th sequence is held out of the search and tested against shuffled copies
    // of itself (at most kMaxHeldOutCopies); smaller inputs of at least kMinSequencesToTest
    // are tested by kFolds further searches, each leaving one fold out.
    static constexpr int kMinSequencesToHoldOut = 50;
    static constexpr int kMinSequencesToTest = 5;
    static constexpr int kFolds = 5;
    static constexpr long long kMaxHeldOutCopies = ShuffledControl::kMostHeldOutCopies;

    // control: sequences of a control set, in place of shuffled copies of the input (empty:
    // shuffled copies).
    Discovery(std::vector<const SequenceObject*> sequences, const BackgroundModel& background,
              DiscoverySettings settings, std::vector<const SequenceObject*> control = {});
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // Searches the motifs one after another; one summary line per candidate and per motif
    // goes to log (and the sampler's own progress with settings.restart.keepLog).
    std::vector<DiscoveredMotif> Run(std::ostream& log);
    // The candidates the last Run() turned down, in the order it met them. A search that found
    // no candidate at all has nothing to list.
    const std::vector<RejectedCandidate>& Rejected() const { return _rejected; }

    const SequenceSet& Sequences() const { return _all->Set(); }
    int ControlCopyCount() const { return _controlCopies; }
    bool HasControlSet() const { return !_controlSet.empty(); }
    // Sequences the reported motifs were tested on (0: none, the figures are in-sample).
    int HeldOutCount() const;

    // Splitting one search over processes: restarts first..last (1-based) of the first motif,
    // refined, as one process would compute them; and, in the process that merges them, the
    // refined restarts 1..R of the first motif to use instead of running them. A merged search
    // takes no early stop, so that it equals one process with --no-early-stop.
    std::vector<RestartCandidate> RunRestarts(int first, int last) const;
    void UseRestarts(std::vector<RestartCandidate> restarts) {
        _givenRestarts = std::move(restarts);
    }
    // Identifies the input, background and settings a restart depends on: shards of one
    // search share it.
    std::uint64_t Fingerprint() const { return _fingerprint; }
    bool CrossValidates() const { return _tests.size() > 1; }
    // Searches on shuffled copies of the input its motifs are judged against (0: none, they
    // are tested on held-out sequences or in-sample).
    int NullSearches() const {
        return _JudgedByNullSearches() ? std::min(_settings.nullSearches, kMaxDiscoveryMotifs) : 0;
    }
    // Where restarts and word seeds are computed: on settings.threads threads unless another
    // runner is given. Results never depend on the runner.
    void UseRunner(std::unique_ptr<RestartRunner> runner) { _runner = std::move(runner); }

    // A job of this search (a restart or a word seed), refined and measured against the
    // control. The parts must be held at the job's width and closed sites: they are, while a
    // runner computes the jobs this search gave it; elsewhere, HoldPartsFor brings them there.
    RestartCandidate Compute(const RestartJob& job) const override;
    // For a Discovery that computes jobs arriving from another one (RestartWorker): holds every
    // part at the job's width with the job's closed sites closed, as the search that made the
    // job held them. Not while a runner computes jobs of this Discovery.
    void HoldPartsFor(const RestartJob& job);

  private:
    // One test of generalisation: what is learnt from `learning` is tested on `heldOut`.
    struct HeldOutTest {
        std::unique_ptr<SequencePart> learning;
        std::unique_ptr<SequencePart> heldOut;
    };

    // The candidates of one search on the part that leaves `fold` out (-1: none); log, when
    // given, gets one line per candidate.
    std::vector<RestartCandidate> _SearchCandidates(int motif, int search, int fold,
                                                    std::ostream* log) const;
    // A job of this search at the parts' width, closing `closed` (the parts' closed sites).
    RestartJob _Job(int motif, int search, int fold,
                    const std::shared_ptr<const std::vector<SiteSpan>>& closed) const;
    RestartCandidate _RefineRestart(RestartOutcome outcome, const SequencePart& part) const;
    RestartCandidate _RefineSeed(const RestartJob& job, const SequencePart& part) const;
    void _MeasureAgainstControl(RestartCandidate& candidate, const SequencePart& part) const;
    // Sets the separation of the part's sequences from its control's of each of `members`
    // (indices into candidates).
    void _MeasureSeparations(std::vector<RestartCandidate>& candidates,
                             const std::vector<int>& members, const SequencePart& part) const;
    bool _CallSites(const RefinedMotif& refined, DiscoveredMotif& motif) const;
    // Rebuilds every part at this width, keeping earlier motifs' sites closed.
    void _BuildParts(int width);
    std::unique_ptr<SequencePart> _Part(std::vector<int> members, int fold, bool heldOut) const;
    // Sites of earlier motifs in the given part, as its own indices.
    std::vector<SiteSpan> _ClosedIn(const SequencePart& part) const;
    void _FitWidth(const RestartCandidate& best, DiscoveredMotif& motif, std::ostream& log);
    void _MeasureOnHeldOut(int motifNumber, DiscoveredMotif& motif) const;
    // Whether the input is judged against searches on shuffled copies of it.
    bool _JudgedByNullSearches() const;
    // The best excess of the search on each shuffled copy of the input that reached a
    // candidate, searched once and kept for every motif of the run.
    const std::vector<double>& _NullSearchBests(std::ostream& log);
    void _CloseCalledSites(const DiscoveredMotif& motif);
    // The fold left out of the part the reported motif is learnt from (-1: none).
    int _SearchFold() const { return _tests.size() == 1 ? kFolds - 1 : -1; }
    // The sequences searched when `fold` is left out: all of them for -1; null for a fold
    // that is not tested.
    const SequencePart* _LearningPart(int fold) const;
    // The part the reported motif is learnt from.
    const SequencePart& _SearchPart() const { return *_LearningPart(_SearchFold()); }

    std::vector<const SequenceObject*> _sequences;
    const BackgroundModel* _background;
    DiscoverySettings _settings;
    int _controlCopies = 1;
    std::vector<std::unique_ptr<SequenceObject>> _shuffled;
    std::vector<const SequenceObject*> _shuffledView;
    std::vector<const SequenceObject*> _controlSet;
    // Further shuffled copies of the held-out sequences (one hold-out only): copy after copy.
    std::vector<std::unique_ptr<SequenceObject>> _heldOutShuffled;
    int _heldOutCopies = 0;
    int _width = 0; // of every part now
    std::unique_ptr<SequencePart> _all;
    std::vector<HeldOutTest> _tests;    // one hold-out, five folds, or none
    std::vector<SiteSpan> _closedSites; // input indices
    std::vector<RestartCandidate> _givenRestarts;
    std::unique_ptr<RestartRunner> _runner;
    std::unique_ptr<SiteCaller> _siteCaller; // null when the settings name no rule
    std::uint64_t _fingerprint = 0;
    std::vector<RejectedCandidate> _rejected;
    std::optional<std::vector<double>> _nullBests;

    std::uint64_t _Fingerprint() const;
};
