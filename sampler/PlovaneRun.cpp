#include "PlovaneRun.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>

#include "AlignmentShift.h"
#include "ClosedStarts.h"
#include "GFFWriter.h"
#include "Log.h"
#include "MotifExtension.h"
#include "SearchProgress.h"
#include "SequenceLoader.h"
#include "SitePlacement.h"

namespace {

void ZeroCounts(CountRows& counts) {
    for (auto& row : counts)
        row = {0, 0, 0, 0};
}

const char* const kDashes = "-----------------------------------------------------------";

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------

PlovaneRun::PlovaneRun(const std::string& fastaFile, strand_modes strand) : _strand(strand) {
    _LoadSequences(fastaFile);
}

PlovaneRun::PlovaneRun(std::vector<std::unique_ptr<SequenceObject>> sequences, strand_modes strand)
    : _sequences(std::move(sequences)), _strand(strand) {
    _numberOfSequences = static_cast<int>(_sequences.size());
    for (const auto& sequence : _sequences)
        _computations.push_back(std::make_unique<SequenceComputation>(sequence.get()));
    _IndexSequences();
}

PlovaneRun::~PlovaneRun() = default;

void PlovaneRun::_LoadSequences(const std::string& fastaFile) {
    _sequences = SequenceLoader::Load(fastaFile, SequenceLoader::Echo::EachRecord);
    _numberOfSequences = static_cast<int>(_sequences.size());
    for (const auto& sequence : _sequences)
        _computations.push_back(std::make_unique<SequenceComputation>(sequence.get()));
    _IndexSequences();
}

void PlovaneRun::_IndexSequences() {
    // Sequences sharing an identifier share a group: the leave-one-out motif and the
    // log-likelihood match sites to sequences by identifier text.
    for (auto& computation : _computations)
        computation->ShareScratch(_scratch.get());
    _groups.AssignSequences(_sequences);
    for (std::size_t i = 0; i < _sequences.size(); ++i)
        _indexOfSequence.emplace(_sequences[i].get(), static_cast<int>(i));
    // Sampling steps run in one pass unless sequences share an identifier (a sequence's
    // score then reads another's weights) or hold codes no nucleotide or N has (scoring
    // them prints a message, which the two passes print in another order).
    _onePassSteps = _groups.IdentifierCount() == _sequences.size();
    for (const auto& sequence : _sequences) {
        for (std::int8_t code : sequence->Codes(plus_strand))
            if (code < -1 || code > 3)
                _onePassSteps = false;
    }

    _numberOfInstances = 0;
    _instanceMap = std::make_unique<InstanceMap>();
    _numberOfSequencesWithInstances = 0;
    _pseudoCounts = {0.25, 0.25, 0.25, 0.25};
    _pseudoCountWeight = 1.0;
    if (_numberOfSequences > 0)
        _pseudoCountWeight = 1.0 / std::sqrt(static_cast<double>(_numberOfSequences));
}

void PlovaneRun::SetMotifLength(int w) {
    if (w <= 0) {
        Log::Stream() << "--Error-- PlovaneRun::SetMotifLength(): Trying to set motif length to "
                         "value smaller than 1"
                      << std::endl;
        _motif.reset();
        // A width below 1 describes no motif; the run keeps the width it had.
        return;
    }
    if (w != _motifLength) {
        _motifLength = w;
        _counts.assign(static_cast<std::size_t>(w), {0, 0, 0, 0});
    }
    for (auto& computation : _computations)
        computation->SetMotifLength(_motifLength);
    // Sequences shorter than the motif can hold no site; their draws find nothing without a
    // word, and they are reported here, once for the width.
    if (_motifLength != _reportedShortFor) {
        _reportedShortFor = _motifLength;
        int shorter = 0;
        for (const auto& sequence : _sequences)
            if (sequence->Length() < _motifLength)
                ++shorter;
        if (shorter > 0)
            Log::Stream() << "Warning: " << shorter << " of " << _numberOfSequences
                          << " sequences are shorter than the motif length " << _motifLength
                          << " and cannot hold a site." << std::endl;
    }
}

void PlovaneRun::SetBackgroundModel(const BackgroundModel* bg) {
    _background = bg;
    if (bg)
        UpdatePseudoCounts(bg->GetSNF());
}

void PlovaneRun::UpdatePseudoCounts(const double* snf) {
    if (!snf)
        return;
    Log::Stream() << "Pseudo Counts = ";
    for (int j = 0; j < 4; ++j) {
        _pseudoCounts[j] = _pseudoCountWeight * snf[j];
        Log::Stream() << _pseudoCounts[j] << "  ";
    }
    Log::Stream() << std::endl;
}

void PlovaneRun::UpdatePseudoCounts(const double* snf, double weight) {
    _pseudoCountWeight = weight;
    UpdatePseudoCounts(snf);
}

void PlovaneRun::UpdateBackgroundScores() {
    if (!_background)
        return;
    for (auto& computation : _computations) {
        computation->UpdateInstanceBackgroundScore(*_background, _motifLength, _strand);
        computation->UpdateSequenceBackgroundScore(*_background, _strand);
    }
}

bool PlovaneRun::UpdateBackgroundScore(const std::string& name, const BackgroundModel& bg) {
    for (std::size_t i = 0; i < _sequences.size(); ++i) {
        if (_sequences[i]->GetID() == name) {
            _computations[i]->UpdateInstanceBackgroundScore(bg, _motifLength, _strand);
            _computations[i]->UpdateSequenceBackgroundScore(bg, _strand);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Motif from the alignment
// ---------------------------------------------------------------------------------------

void PlovaneRun::BuildMotifFromInstanceMap() {
    if (!_instanceMap) {
        Log::Stream() << "--Error-- PlovaneRun::MotifFromInstanceMap  Trying to make motif model "
                         "from empty instance map, returning NULL Pointer."
                      << std::endl;
        _motif.reset();
        return;
    }
    ZeroCounts(_counts);
    for (const auto& instance : *_instanceMap)
        if (instance)
            AddSiteCounts(_counts, *instance, _motifLength, 1);
    if (_motif)
        _motif->RebuildMatrix(_motifLength, _counts, _pseudoCounts);
    else
        _motif = std::make_unique<PWM>(_motifLength, _counts, _pseudoCounts);
}

void PlovaneRun::_ReportEmptyEntries() const {
    // The warnings a walk over the whole alignment would give, one per empty entry.
    for (int k = 0; k < _groups.EmptyEntries(); ++k)
        Log::Stream() << "--Warning-- PlovaneRun::BuildMotifFromReducedInstanceMap(): found empty "
                         "instance."
                      << std::endl;
}

void PlovaneRun::_BuildReducedMotifFromGroups(int group, bool reportEmptyEntries) {
    if (reportEmptyEntries)
        _ReportEmptyEntries();
    _groups.CountWithoutGroup(group, _motifLength, _counts);
    if (_motif)
        _motif->RebuildMatrix(_motifLength, _counts, _pseudoCounts);
    else
        _motif = std::make_unique<PWM>(_motifLength, _counts, _pseudoCounts);
}

namespace {
void ReportMissingAlignmentForReducedMotif() {
    Log::Stream() << "--Error-- PlovaneRun::MotifFromInstanceMap():  Trying to make motif model "
                     "from empty instance map."
                  << std::endl;
}
} // namespace

void PlovaneRun::BuildMotifFromReducedInstanceMap(const SequenceObject* s) {
    if (!_instanceMap) {
        ReportMissingAlignmentForReducedMotif();
        _motif.reset();
        return;
    }
    _groups.GroupForReducedMotifs(_instanceMap.get(), _motifLength);
    _BuildReducedMotifFromGroups(s ? _groups.FindGroup(s->GetID()) : -1);
}

PWM* PlovaneRun::GetMotifModel() {
    BuildMotifFromInstanceMap();
    return _motif.get();
}

void PlovaneRun::_RescoreWithMotif(SequenceComputation& computation, const PWM* motif) {
    if (!motif)
        return;
    // Motif scores and weights in one pass; the motif scores themselves are not kept.
    computation.UpdateInstanceWeights(*motif, _strand);
}

// Starts loading the data of the sequences a pass over the table order reaches next.
void PlovaneRun::_PrefetchAhead(std::size_t i) const {
    const std::size_t n = _computations.size();
    if (i + 3 < n)
        __builtin_prefetch(_computations[i + 3].get());
    if (i + 2 < n)
        _computations[i + 2]->Prefetch(0);
    if (i + 1 < n)
        _computations[i + 1]->Prefetch(1);
}

void PlovaneRun::UpdateMotifScores() {
    if (!_motif)
        BuildMotifFromInstanceMap();
    if (!_motif)
        return;
    for (auto& computation : _computations)
        _RescoreWithMotif(*computation, _motif.get());
}
// The motif of the whole alignment, built at most once per pass (wholeBuilt), into the
// matrix kept from the previous pass where there is one.
PWM* PlovaneRun::_WholeMotif(bool& wholeBuilt) {
    if (!wholeBuilt) {
        if (_wholeMotif)
            _wholeMotif->RebuildMatrix(_motifLength, _groups.AlignmentCounts(), _pseudoCounts);
        else
            _wholeMotif =
                std::make_unique<PWM>(_motifLength, _groups.AlignmentCounts(), _pseudoCounts);
        wholeBuilt = true;
    }
    return _wholeMotif.get();
}

// Every sequence rescored with the motif of all other sequences' sites, and, when asked,
// its copy numbers updated right after. A sequence without sites is scored with the motif
// of the whole alignment, built once: its leave-one-out counts are the whole table, so the
// matrix is the same number for number. _counts and _motif end as those of the last
// sequence, as if each sequence had had its own rebuild.
void PlovaneRun::_RescoreLeavingOneOut(bool copyNumbers, std::optional<int> maxSites) {
    if (_instanceMap)
        _groups.GroupForReducedMotifs(_instanceMap.get(), _motifLength);
    bool wholeBuilt = false;
    bool lastWasWhole = false;
    for (std::size_t i = 0; i < _computations.size(); ++i) {
        _PrefetchAhead(i);
        const PWM* motif = nullptr;
        if (_instanceMap) {
            const int group = _groups.GroupOfSequence(i);
            if (_groups.HasSites(group)) {
                _BuildReducedMotifFromGroups(group);
                motif = _motif.get();
                lastWasWhole = false;
            } else {
                _ReportEmptyEntries();
                motif = _WholeMotif(wholeBuilt);
                lastWasWhole = true;
            }
        } else {
            ReportMissingAlignmentForReducedMotif();
            _motif.reset();
            lastWasWhole = false;
        }
        _RescoreWithMotif(*_computations[i], motif);
        if (copyNumbers)
            _UpdateCopyNumbers(*_computations[i], maxSites);
    }
    if (lastWasWhole)
        _BuildReducedMotifFromGroups(-1, false);
}

void PlovaneRun::UpdateMotifScoresFromReducedInstanceMap() {
    _RescoreLeavingOneOut(false, std::nullopt);
}

void PlovaneRun::UpdateCopyProbabilityDistribution() {
    for (auto& computation : _computations)
        computation->UpdateCopyProbability(_oneInstancePrior, _strand);
}

// ---------------------------------------------------------------------------------------
// Alignment constructions
// ---------------------------------------------------------------------------------------

void PlovaneRun::_ClearInstanceMap() {
    if (_instanceMap)
        _instanceMap->ClearMap();
    _numberOfInstances = 0;
    _numberOfSequencesWithInstances = 0;
}

void PlovaneRun::_ConstructInstanceMap(const PlacementRule& rule) {
    if (_instanceMap)
        _instanceMap->ClearMap();
    else
        _instanceMap = std::make_unique<InstanceMap>();
    _numberOfInstances = 0;
    _numberOfSequencesWithInstances = 0;
    for (std::size_t i = 0; i < _computations.size(); ++i) {
        _PrefetchAhead(i);
        _PlaceSites(i, rule, *_instanceMap);
    }
}

// The sites of sequence i in a new alignment, counted in the run's two counters.
void PlovaneRun::_PlaceSites(std::size_t i, const PlacementRule& rule, InstanceMap& map) {
    const int placed = PlaceSites(*_computations[i], _sequences[i].get(), static_cast<int>(i),
                                  _strand, _motifLength, rule, _chosenStarts, map);
    _numberOfInstances += placed;
    if (placed > 0)
        ++_numberOfSequencesWithInstances;
}

// One sampling step in one pass over the sequences: each is rescored (with the motif of
// the other sequences' sites, or with _motif), has its copy numbers updated when asked,
// and receives its sites in the next alignment at once, while its weights are at hand in
// the shared work space. The numbers and draws are those of a rescoring pass followed by a
// construction pass: the draws come in the same order, and a sequence's copy numbers and
// sites only depend on its own weights and on the alignment the step started from.
//
// Where the two passes could differ in what they print or read (an alignment with empty
// entries, codes that make the matrix complain, no alignment or motif to score with), or a
// sequence's score must see the weights of another sequence sharing its identifier, the
// step runs as the two passes.
void PlovaneRun::_SamplingStep(bool leaveOneOut, std::optional<int> maxSites,
                               const PlacementRule& rule) {
    const bool copyNumbers = rule.count != SiteCount::Fixed;
    bool onePass = _onePassSteps && _onePassAllowed && _instanceMap && (leaveOneOut || _motif);
    if (onePass && leaveOneOut) {
        _groups.GroupForReducedMotifs(_instanceMap.get(), _motifLength);
        onePass = _groups.EmptyEntries() == 0;
    }
    if (!onePass) {
        if (leaveOneOut) {
            _RescoreLeavingOneOut(copyNumbers, maxSites);
        } else {
            for (auto& computation : _computations) {
                _RescoreWithMotif(*computation, _motif.get());
                _UpdateCopyNumbers(*computation, maxSites);
            }
        }
        _ConstructInstanceMap(rule);
        return;
    }

    if (!_nextMap)
        _nextMap = std::make_unique<InstanceMap>();
    _nextMap->ClearMap();
    _numberOfInstances = 0;
    _numberOfSequencesWithInstances = 0;
    bool wholeBuilt = false;
    bool lastWasWhole = false;
    int lastGroup = -1;
    if (leaveOneOut)
        _leaveOneOut.Begin(_groups.AlignmentCounts(), _pseudoCounts, _motifLength);
    for (std::size_t i = 0; i < _computations.size(); ++i) {
        _PrefetchAhead(i);
        const PWM* motif = _motif.get();
        if (leaveOneOut) {
            const int group = _groups.GroupOfSequence(i);
            if (_groups.HasSites(group)) {
                _groups.CountGroup(group, _motifLength, _removedCounts);
                if (!_motif)
                    _motif = std::make_unique<PWM>(_motifLength, _groups.AlignmentCounts(),
                                                   _pseudoCounts);
                _leaveOneOut.Build(_removedCounts, *_motif);
                motif = _motif.get();
                lastGroup = group;
                lastWasWhole = false;
            } else {
                motif = _WholeMotif(wholeBuilt);
                lastWasWhole = true;
            }
        }
        SequenceComputation& computation = *_computations[i];
        computation.UpdateInstanceWeights(*motif, _strand, false);
        if (copyNumbers)
            _UpdateCopyNumbers(computation, maxSites);
        _PlaceSites(i, rule, *_nextMap);
    }
    // _counts and _motif end as a rebuild for the last sequence leaves them.
    if (lastWasWhole)
        _BuildReducedMotifFromGroups(-1, false);
    else if (lastGroup >= 0)
        _BuildReducedMotifFromGroups(lastGroup, false);
    std::swap(_instanceMap, _nextMap);
    _nextMap->ClearMap();
}

void PlovaneRun::InitFixedSizeInstanceMap(int n) {
    if (n <= 0) {
        Log::Stream() << "--Error-- PlovaneRun::InitFixedSizeInstanceMap(): negative number of "
                         "instances asked for."
                      << std::endl;
        _instanceMap.reset();
        return;
    }
    _ConstructInstanceMap({SiteCount::Fixed, n, SiteChooser::Uniform});
}

void PlovaneRun::SampleFixedSizeInstanceMap(int n) {
    if (n <= 0) {
        _instanceMap.reset();
        return;
    }
    _ConstructInstanceMap({SiteCount::Fixed, n, SiteChooser::Sample});
}

void PlovaneRun::SampleMaxSizeInstanceMap(int M) {
    if (M <= 0) {
        Log::Stream() << "--Error-- PlovaneRun::SampleMaxSizeInstanceMap() maximal number of motif "
                         "should be greater than 1."
                      << std::endl;
        _instanceMap.reset();
        return;
    }
    _ConstructInstanceMap({SiteCount::AtMost, M, SiteChooser::Sample});
}

void PlovaneRun::SampleInstanceMap() {
    _ConstructInstanceMap({SiteCount::Estimated, 0, SiteChooser::Sample});
}

void PlovaneRun::SelectFixedSizeBestInstanceMap(int n) {
    if (n <= 0) {
        _instanceMap.reset();
        return;
    }
    _ConstructInstanceMap({SiteCount::Fixed, n, SiteChooser::SelectBest});
}

void PlovaneRun::SelectMaxSizeBestInstanceMap(int M) {
    if (M <= 0) {
        _instanceMap.reset();
        return;
    }
    _ConstructInstanceMap({SiteCount::AtMost, M, SiteChooser::SelectBest});
}

void PlovaneRun::SelectBestInstanceMap() {
    _ConstructInstanceMap({SiteCount::Estimated, 0, SiteChooser::SelectBest});
}

// ---------------------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------------------

void PlovaneRun::ResetMasks() {
    ResetMasks(_motifLength);
}

void PlovaneRun::ResetMasks(int w) {
    // A width below 1 blocks nothing, like a width of 1 (ResetMasks() before the motif
    // length is set included).
    if (w < 1)
        w = 1;
    for (std::size_t i = 0; i < _computations.size(); ++i) {
        const int length = _sequences[i]->Length();
        for (strand_modes strand : {plus_strand, minus_strand}) {
            MaskVector* mask = _computations[i]->GetMask(strand);
            if (!mask)
                continue;
            mask->ResetMask();
            mask->UpdateMask(length - w + 1, w - 1, 0);
        }
    }
}

void PlovaneRun::UpdateMasksFromInstanceMap() {
    if (!_instanceMap)
        return;
    for (const auto& entry : *_instanceMap) {
        const Instance* instance = entry.get();
        if (!instance || !instance->ParentSequence())
            continue;
        const SequenceObject* sequence = instance->ParentSequence();
        auto found = _indexOfSequence.find(sequence);
        if (found == _indexOfSequence.end()) {
            Log::Stream()
                << "--Warning-- PlovaneRun::UpdateMasksFromInstanceMap(): not found in map, "
                   "sequence "
                << sequence->GetID() << std::endl;
            continue;
        }
        SequenceComputation& computation = *_computations[found->second];
        for (const ClosedStarts& closed :
             StartsClosedBySite(instance->Start(), instance->Strand(), instance->Length(), _overlap,
                                sequence->Length()))
            computation.UpdateMask(closed.first, closed.Count(), 0, closed.strand);
    }
}

// ---------------------------------------------------------------------------------------
// Log-likelihood of the alignment
// ---------------------------------------------------------------------------------------

double PlovaneRun::LogLikelihoodScore() {
    // Sites of every identifier, in alignment order.
    _groups.Group(_instanceMap.get());
    double total = 0.0;
    for (std::size_t i = 0; i < _computations.size(); ++i) {
        _PrefetchAhead(i);
        const SequenceComputation& computation = *_computations[i];
        const int group = _groups.GroupOfSequence(i);
        _plusStarts.clear();
        _minusStarts.clear();
        _plusWeights.clear();
        _minusWeights.clear();
        // The weights the sites were drawn with serve as long as they are those of this
        // sequence's current weights; otherwise the table is read at every start.
        bool held = true;
        for (const Instance* instance : _groups.Sites(group)) {
            held = held && instance->SequenceIndex() == static_cast<int>(i) &&
                   instance->WeightsVersion() == computation.WeightsVersion();
            if (instance->Strand() == plus_strand) {
                _plusStarts.push_back(instance->Start());
                _plusWeights.push_back(instance->HeldWeight());
            } else if (instance->Strand() == minus_strand) {
                _minusStarts.push_back(instance->Start());
                _minusWeights.push_back(instance->HeldWeight());
            }
        }
        if (IncludesPlus(_strand))
            total += held ? computation.LogLikelihoodScoreOfWeights(_plusWeights, plus_strand)
                          : computation.LogLikelihoodScore(_plusStarts, plus_strand);
        if (IncludesMinus(_strand))
            total += held ? computation.LogLikelihoodScoreOfWeights(_minusWeights, minus_strand)
                          : computation.LogLikelihoodScore(_minusStarts, minus_strand);
    }
    return total;
}

// ---------------------------------------------------------------------------------------
// Shifting the alignment
// ---------------------------------------------------------------------------------------

void PlovaneRun::ShiftInstanceMap(int range) {
    _ShiftInstanceMap(range, true);
}

// rescore false leaves the score tables as they are: the core sampling step rescores every
// sequence right after a shift, before anything reads them.
void PlovaneRun::_ShiftInstanceMap(int range, bool rescore) {
    BuildMotifFromInstanceMap();
    const double* snf = _background ? _background->GetSNF() : nullptr;
    if (!_motif || !snf)
        return;
    const int bestShift =
        BestAlignmentShift(*_instanceMap, _motifLength, _motif->InformationContent(snf), range,
                           _pseudoCounts, snf, _counts);
    if (bestShift == 0)
        return;
    if (!_spareMap)
        _spareMap = std::make_unique<InstanceMap>();
    ShiftAlignment(*_instanceMap, bestShift, _motifLength, *_spareMap);
    std::swap(_instanceMap, _spareMap);
    BuildMotifFromInstanceMap();
    if (rescore)
        UpdateMotifScores();
}

// ---------------------------------------------------------------------------------------
// Sampling schedule
// ---------------------------------------------------------------------------------------

bool PlovaneRun::_GiveUpNow() {
    _givenUp = _givenUp || (_giveUp && _giveUp());
    return _givenUp;
}

void PlovaneRun::InitializationStep(int iterations) {
    Log::Stream() << "Initialize Instance Map" << std::endl;
    InitFixedSizeInstanceMap(1);
    StderrPrintInstanceMap();
    Log::Stream() << "Starting initial 1 copy step" << std::endl;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // UpdateMotifScoresFromReducedInstanceMap, then SampleFixedSizeInstanceMap(1).
        _SamplingStep(true, std::nullopt, {SiteCount::Fixed, 1, SiteChooser::Sample});
        Log::Stream() << iteration << "\t";
        StderrPrintMotifInfo();
        SearchProgress::Current().IterationDone(iteration);
        if (_GiveUpNow())
            return;
    }
}

namespace {
void ReportTooFewInstances() {
    Log::Stream() << "--Warning-- not enough instances to proceed procedure." << std::endl;
}
} // namespace

void PlovaneRun::CoreSamplingStep(int iterations, int shiftPeriod, int shiftRange) {
    _CoreSampling(std::nullopt, iterations, shiftPeriod, shiftRange);
}

void PlovaneRun::CoreMaxSizeSamplingStep(int M, int iterations, int shiftPeriod, int shiftRange) {
    if (M <= 0) {
        Log::Stream()
            << "--Warning-- PlovaneRun::CoreMaxSizeSamplingStep() negative maximal number "
               "of instances given."
            << std::endl;
        return;
    }
    _CoreSampling(M, iterations, shiftPeriod, shiftRange);
}

void PlovaneRun::ConvergenceStep(int iterations) {
    _Convergence(std::nullopt, iterations);
}

void PlovaneRun::MaxSizeConvergenceStep(int M, int iterations) {
    _Convergence(M, iterations);
}

// The copy-number update of one sequence: open-ended, or bounded by maxSites.
void PlovaneRun::_UpdateCopyNumbers(SequenceComputation& computation, std::optional<int> maxSites) {
    if (maxSites)
        computation.UpdateFixedSizeCopyProbability(*maxSites, _oneInstancePrior, _strand);
    else
        computation.UpdateCopyProbability(_oneInstancePrior, _strand);
}

// Gibbs sampling proper, in the plain form (no maxSites) or the bounded one.
void PlovaneRun::_CoreSampling(std::optional<int> maxSites, int iterations, int shiftPeriod,
                               int shiftRange) {
    for (int iteration = 0; iteration < iterations; ++iteration) {
        if (shiftRange != 0 && shiftPeriod > 0 && iteration % shiftPeriod == 0) {
            if (maxSites)
                Log::Stream() << "Shift Instances with " << shiftRange << std::endl;
            else
                Log::Stream() << "Shift Instances: " << std::endl;
            _ShiftInstanceMap(shiftRange, false);
        }
        if (maxSites)
            _SamplingStep(true, maxSites, {SiteCount::AtMost, *maxSites, SiteChooser::Sample});
        else
            _SamplingStep(true, std::nullopt, {SiteCount::Estimated, 0, SiteChooser::Sample});
        if (_numberOfInstances <= 1 || _numberOfSequencesWithInstances <= 1) {
            ReportTooFewInstances();
            return;
        }
        Log::Stream() << iteration << "\t";
        StderrPrintMotifInfo();
        SearchProgress::Current().IterationDone(iteration);
        if (_GiveUpNow())
            return;
    }
}

// Best-site selection with the motif of all sites, plain or bounded by maxSites.
void PlovaneRun::_Convergence(std::optional<int> maxSites, int iterations) {
    for (int iteration = 0; iteration < iterations; ++iteration) {
        BuildMotifFromInstanceMap();
        if (maxSites)
            _SamplingStep(false, maxSites, {SiteCount::AtMost, *maxSites, SiteChooser::SelectBest});
        else
            _SamplingStep(false, std::nullopt, {SiteCount::Estimated, 0, SiteChooser::SelectBest});
        if (_numberOfInstances <= 1 || _numberOfSequencesWithInstances <= 1) {
            ReportTooFewInstances();
            break;
        }
        Log::Stream() << iteration << "\t";
        StderrPrintMotifInfo();
        SearchProgress::Current().IterationDone(iteration);
        if (_GiveUpNow())
            return;
    }
    BuildMotifFromInstanceMap();
    StderrPrintInstanceMap();
}

void PlovaneRun::StderrPrintMotifInfo() {
    if (_numberOfInstances == 0) {
        Log::Stream() << "Warning: No instances in InstanceMap.\n";
        return;
    }
    BuildMotifFromInstanceMap();
    if (!_motif) {
        Log::Stream() << "Warning: Unable to build motif from current instance map." << std::endl;
        return;
    }
    std::ostream& out = Log::Stream();
    // The figures, the log-likelihood above all, are only worked out for a stream that
    // prints them (a discarded one fails every write).
    if (!out)
        return;
    out << _motif->GetConsensus() << "\t" << _numberOfSequencesWithInstances << "\t"
        << _numberOfInstances << "\tscore: " << _motif->ConsensusScore();
    const double* snf = _background ? _background->GetSNF() : nullptr;
    if (snf)
        out << "  " << _motif->InformationContent(snf);
    out << "  " << LogLikelihoodScore() << std::endl;
}

void PlovaneRun::StderrPrintInstanceMap() {
    Log::Stream() << "\n" << kDashes << "\n";
    if (_instanceMap) {
        for (const auto& entry : *_instanceMap) {
            const Instance* instance = entry.get();
            if (IsEmptyEntry(instance))
                continue;
            const std::string* letters = instance->PrintSite();
            Log::Stream() << "\t" << *instance->PrintSeqName() << "\t" << (letters ? *letters : "")
                          << "\t" << instance->Start() << "\t"
                          << static_cast<int>(instance->Strand()) << std::endl;
        }
    }
    Log::Stream() << kDashes << "\n\n";
}

// ---------------------------------------------------------------------------------------
// GFF output
// ---------------------------------------------------------------------------------------

void PlovaneRun::PrintInstanceMap(GFFWriter& writer, const std::string& source) {
    if (!_instanceMap)
        return;
    for (auto& entry : *_instanceMap) {
        Instance* instance = entry.get();
        if (IsEmptyEntry(instance))
            continue;
        instance->SetID(_instanceID);
        writer.WriteInstance(*instance, source);
    }
}

// ---------------------------------------------------------------------------------------
// Motif extension
// ---------------------------------------------------------------------------------------

void PlovaneRun::ExtendLeftInstanceMap(int n) {
    if (n > 0 && _instanceMap)
        _instanceMap->ExtendLeft(n);
}

void PlovaneRun::ExtendRightInstanceMap(int n) {
    if (n > 0 && _instanceMap)
        _instanceMap->ExtendRight(n);
}

int PlovaneRun::CheckLeftExtension(double threshold) {
    return ConservedDistance(_instanceMap.get(), threshold, 0, true);
}

int PlovaneRun::CheckRightExtension(double threshold) {
    return ConservedDistance(_instanceMap.get(), threshold, 0, false);
}

int PlovaneRun::CheckLeftExtension(double threshold, int windowSize) {
    return ConservedDistance(_instanceMap.get(), threshold, windowSize < 1 ? -1 : windowSize, true);
}

int PlovaneRun::CheckRightExtension(double threshold, int windowSize) {
    return ConservedDistance(_instanceMap.get(), threshold, windowSize < 1 ? -1 : windowSize,
                             false);
}
