#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "BackgroundModel.h"
#include "InstanceMap.h"
#include "LeaveOneOutMotif.h"
#include "PWM.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "SiteGroups.h"
#include "SitePlacement.h"
#include "strand_modes.h"

class GFFWriter;

// One motif search over a set of sequences: the sequences and their score tables, the
// current alignment (instance map) and the motif matrix built from it.
//
// Score tables are kept in load (file) order; every per-sequence pass walks them in that
// order, so the order of random draws, and with it a seeded run, is the same everywhere.
//
// The run orchestrates the passes and owns their state; the rules they apply have units of
// their own: SiteGroups (sites by identifier, leave-one-out counts), SitePlacement (the
// sites of a sequence in a new alignment), AlignmentShift, MotifExtension, ClosedStarts (the
// masks between motifs), and the score tables themselves (SequenceComputation). What is left
// is long because the engine is driven step by step: every construction, sampling step and
// schedule phase is a member of its own that tests and callers call alone, each short.
class PlovaneRun {
  public:
    PlovaneRun(const std::string& fastaFile, strand_modes strand);
    // A run over sequences already in memory, in the given order; nothing is printed.
    PlovaneRun(std::vector<std::unique_ptr<SequenceObject>> sequences, strand_modes strand);
    PlovaneRun(const PlovaneRun&) = delete;
    PlovaneRun& operator=(const PlovaneRun&) = delete;
    ~PlovaneRun();

    // --- settings ---
    void SetMotifLength(int w);
    void SetOneInstancePrior(double p) { _oneInstancePrior = p; }
    void SetOverlap(int x) { _overlap = x; }
    void SetInstanceID(const std::string* id) { _instanceID = id; }
    void SetBackgroundModel(const BackgroundModel* bg);
    void UpdatePseudoCounts(const double* snf);
    void UpdatePseudoCounts(const double* snf, double weight);
    void UpdateBackgroundScores();
    bool UpdateBackgroundScore(const std::string& name, const BackgroundModel& bg);

    // --- motif from the alignment ---
    void BuildMotifFromInstanceMap();
    void BuildMotifFromReducedInstanceMap(const SequenceObject* s);
    PWM* GetMotifModel();
    void UpdateMotifScores();
    void UpdateMotifScoresFromReducedInstanceMap();
    void UpdateCopyProbabilityDistribution();

    // --- alignment constructions ---
    void InitFixedSizeInstanceMap(int n);
    void SampleFixedSizeInstanceMap(int n);
    void SampleMaxSizeInstanceMap(int M);
    void SampleInstanceMap();
    void SelectFixedSizeBestInstanceMap(int n);
    void SelectMaxSizeBestInstanceMap(int M);
    void SelectBestInstanceMap();
    void _ClearInstanceMap();

    // --- masks ---
    void ResetMasks();
    void ResetMasks(int w);
    void UpdateMasksFromInstanceMap();

    int NumberOfSequences() const { return _numberOfSequences; }
    int NumberOfInstances() const { return _numberOfInstances; }
    int NumberOfSequencesWithInstances() const { return _numberOfSequencesWithInstances; }

    // --- log-likelihood, shifting, schedule ---
    double LogLikelihoodScore();
    void ShiftInstanceMap(int range);
    void InitializationStep(int iterations);
    void CoreSamplingStep(int iterations, int shiftPeriod, int shiftRange);
    void CoreMaxSizeSamplingStep(int M, int iterations, int shiftPeriod, int shiftRange);
    void ConvergenceStep(int iterations);
    void MaxSizeConvergenceStep(int M, int iterations);
    void StderrPrintMotifInfo();
    void StderrPrintInstanceMap();

    // --- output ---
    void PrintInstanceMap(GFFWriter& writer, const std::string& source);

    // --- motif extension ---
    void ExtendLeftInstanceMap(int n);
    void ExtendRightInstanceMap(int n);
    int CheckLeftExtension(double threshold);
    int CheckRightExtension(double threshold);
    int CheckLeftExtension(double threshold, int windowSize);
    int CheckRightExtension(double threshold, int windowSize);

    // --- inspection (tests, diagnostics) ---
    int MotifLength() const { return _motifLength; }
    strand_modes Strand() const { return _strand; }
    InstanceMap* GetInstanceMap() { return _instanceMap.get(); }
    const std::array<double, 4>& GetPseudoCounts() const { return _pseudoCounts; }
    const CountRows& GetCounts() const { return _counts; }
    const SequenceObject& GetSequence(int i) const { return *_sequences[i]; }
    SequenceComputation& GetComputation(int i) { return *_computations[i]; }
    const PWM* CurrentMotif() const { return _motif.get(); }
    // Sampling steps normally rescore, update and draw each sequence in one pass; false makes
    // them rescore every sequence first and draw afterwards, as separate passes (the same
    // numbers, draws and lines; for comparing the two).
    void SetOnePassSteps(bool onePass) { _onePassAllowed = onePass; }
    // Asked after every sampling iteration: once it answers true, the steps return at once and
    // the run is given up (its alignment means nothing). For a run whose result may stop being
    // wanted while it samples, such as a restart its search no longer waits for.
    void SetGiveUp(std::function<bool()> giveUp) { _giveUp = std::move(giveUp); }
    bool GivenUp() const { return _givenUp; }

  private:
    // Whether to leave the iterations now (see SetGiveUp); stays true once it was.
    bool _GiveUpNow();
    void _UpdateCopyNumbers(SequenceComputation& computation, std::optional<int> maxSites);
    void _CoreSampling(std::optional<int> maxSites, int iterations, int shiftPeriod,
                       int shiftRange);
    void _Convergence(std::optional<int> maxSites, int iterations);

    void _LoadSequences(const std::string& fastaFile);
    // Score tables, identifier groups and pseudo-count weight of the loaded sequences.
    void _IndexSequences();
    void _ConstructInstanceMap(const PlacementRule& rule);
    void _PlaceSites(std::size_t i, const PlacementRule& rule, InstanceMap& map);
    void _SamplingStep(bool leaveOneOut, std::optional<int> maxSites, const PlacementRule& rule);

    // The motif without the sites of a group (SiteGroups) of the last grouping for reduced
    // motifs, into _counts and _motif.
    void _BuildReducedMotifFromGroups(int group, bool reportEmptyEntries = true);
    void _ReportEmptyEntries() const;
    void _RescoreLeavingOneOut(bool copyNumbers, std::optional<int> maxSites);
    void _ShiftInstanceMap(int range, bool rescore);
    void _PrefetchAhead(std::size_t i) const;
    void _RescoreWithMotif(SequenceComputation& computation, const PWM* motif);

    // Work space and cached tables shared by every score table of the run.
    std::unique_ptr<ComputationScratch> _scratch = std::make_unique<ComputationScratch>();
    std::vector<std::unique_ptr<SequenceObject>> _sequences;
    // Entry i is the score table of _sequences[i].
    std::vector<std::unique_ptr<SequenceComputation>> _computations;
    strand_modes _strand;
    int _numberOfSequences = 0;
    std::unique_ptr<InstanceMap> _instanceMap;
    int _numberOfInstances = 0;
    int _numberOfSequencesWithInstances = 0;
    int _motifLength = 0;
    double _oneInstancePrior = 0.5;
    int _overlap = 0;
    const std::string* _instanceID = nullptr;
    double _pseudoCountWeight = 1.0;
    std::array<double, 4> _pseudoCounts{0.25, 0.25, 0.25, 0.25};
    CountRows _counts;
    std::unique_ptr<PWM> _motif;
    // The motif of the whole alignment while sequences without sites are rescored.
    std::unique_ptr<PWM> _wholeMotif;
    PWM* _WholeMotif(bool& wholeBuilt);
    // The alignment a shift builds, kept with its sites for the next shift.
    std::unique_ptr<InstanceMap> _spareMap;
    // The alignment a one-pass sampling step builds while the current one gives the motifs.
    std::unique_ptr<InstanceMap> _nextMap;
    int _reportedShortFor = 0;   // the motif width sequences too short were reported for
    bool _onePassSteps = true;   // the sequence set allows one-pass steps
    bool _onePassAllowed = true; // SetOnePassSteps
    const BackgroundModel* _background = nullptr;
    std::function<bool()> _giveUp; // none: the run goes to its end
    bool _givenUp = false;

    // The alignment's sites by sequence identifier, and its counts for the reduced motifs.
    SiteGroups _groups;
    // Sequence object -> its position in _sequences and _computations.
    std::unordered_map<const SequenceObject*, int> _indexOfSequence;

    // Leave-one-out matrices of a pass, and the counts of the sites left out.
    LeaveOneOutMotif _leaveOneOut;
    CountRows _removedCounts;
    // The starts of one sequence's sites per strand, and the weights they were drawn with,
    // for the log-likelihood.
    std::vector<int> _plusStarts;
    std::vector<int> _minusStarts;
    std::vector<double> _plusWeights;
    std::vector<double> _minusWeights;
    // Starts chosen for one strand by the site choosers.
    std::vector<int> _chosenStarts;
};
