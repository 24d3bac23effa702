#include "SequenceComputation.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "CopyNumberUpdate.h"
#include "Distribution.h"
#include "Log.h"
#include "PWM.h"

namespace {

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

bool IsPlusOrMinus(strand_modes strand) {
    return strand == plus_strand || strand == minus_strand;
}

bool IncludesPlus(strand_modes strand) {
    return strand == plus_strand || strand == both_strands;
}

bool IncludesMinus(strand_modes strand) {
    return strand == minus_strand || strand == both_strands;
}

double EntryOrZero(const std::vector<double>& table, int i) {
    return i < 0 || i >= static_cast<int>(table.size()) ? 0.0 : table[i];
}

// Chooses n non-overlapping starts from a distribution over every start of the strand.
// After each pick of a multi-site call the starts whose window would overlap the site,
// and the one right after it, leave the distribution.
template <typename Weight, typename Pick>
void ChooseStarts(std::vector<int>& starts, int n, int W, const std::vector<Weight>& weights,
                  Pick pick, const char* emptyWarning, const char* exhaustedWarning) {
    if (static_cast<int>(starts.size()) < n)
        starts.resize(n);
    for (int& start : starts)
        start = -1;

    Distribution distribution(weights);
    if (!distribution.IsNormalized()) {
        Log::Stream() << emptyWarning << std::endl;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int s = pick(distribution);
        starts[i] = s;
        if (n > 1) {
            distribution.ApplyMask(s - W + 1, 2 * W);
            if (!distribution.IsNormalized()) {
                Log::Stream() << exhaustedWarning << std::endl;
                return;
            }
        }
    }
}

} // namespace

SequenceComputation::SequenceComputation(const SequenceObject* sequence)
    : _sequence(sequence), _length(sequence != nullptr ? sequence->Length() : 0),
      _plusMotifScores(_length, 0.0), _plusBackgroundScores(_length, 0.0), _plusWx(_length, 0.0),
      _plusMask(std::make_unique<MaskVector>(_length)), _minusMotifScores(_length, 0.0),
      _minusBackgroundScores(_length, 0.0), _minusWx(_length, 0.0),
      _minusMask(std::make_unique<MaskVector>(_length)), _plusCopyProbabilities(10, 0.0),
      _minusCopyProbabilities(10, 0.0) {}

SequenceComputation::~SequenceComputation() = default;

// --- score tables -----------------------------------------------------------------------

void SequenceComputation::UpdateInstanceMotifScore(const PWM& matrix, strand_modes strand) {
    _motifWidth = matrix.Length();
    if (IncludesPlus(strand))
        VELDARINE::SegmentLogMatrixScore(_plusMotifScores, *_sequence, plus_strand, matrix);
    if (IncludesMinus(strand))
        VELDARINE::SegmentLogMatrixScore(_minusMotifScores, *_sequence, minus_strand, matrix);
}

void SequenceComputation::UpdateSequenceBackgroundScore(const BackgroundModel& model,
                                                        strand_modes strand) {
    if (IncludesPlus(strand))
        _plusSequenceBackgroundScore =
            VELDARINE::SequenceLogBackgroundScore(*_sequence, plus_strand, model);
    if (IncludesMinus(strand))
        _minusSequenceBackgroundScore =
            VELDARINE::SequenceLogBackgroundScore(*_sequence, minus_strand, model);
}

void SequenceComputation::UpdateInstanceBackgroundScore(const BackgroundModel& model, int W,
                                                        strand_modes strand) {
    if (IncludesPlus(strand))
        VELDARINE::SegmentLogBackgroundScore(_plusBackgroundScores, *_sequence, plus_strand, model,
                                             W);
    if (IncludesMinus(strand))
        VELDARINE::SegmentLogBackgroundScore(_minusBackgroundScores, *_sequence, minus_strand,
                                             model, W);
}

void SequenceComputation::_ComputeWx(const std::vector<double>& motif,
                                     const std::vector<double>& background, const MaskVector& mask,
                                     std::vector<double>& Wx) const {
    // A mask installed with SetMask may be shorter than the sequence; the starts it does
    // not cover count as blocked.
    const std::vector<int>& open = mask.GetMask();
    const int covered = std::min(_length, static_cast<int>(open.size()));
    for (int i = 0; i < covered; ++i)
        Wx[i] = static_cast<double>(open[i]) * std::exp(motif[i] - background[i]);
    for (int i = covered; i < _length; ++i)
        Wx[i] = 0.0;
}

void SequenceComputation::UpdateInstanceExpWx(strand_modes strand) {
    if (IncludesPlus(strand))
        _ComputeWx(_plusMotifScores, _plusBackgroundScores, *_plusMask, _plusWx);
    if (IncludesMinus(strand))
        _ComputeWx(_minusMotifScores, _minusBackgroundScores, *_minusMask, _minusWx);
}

double SequenceComputation::GetWxAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(strand == plus_strand ? _plusWx : _minusWx, i);
}

double SequenceComputation::GetMotifScoreAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(strand == plus_strand ? _plusMotifScores : _minusMotifScores, i);
}

double SequenceComputation::GetBackgroundScoreAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(strand == plus_strand ? _plusBackgroundScores : _minusBackgroundScores, i);
}

double SequenceComputation::GetLogBackgroundScore(strand_modes strand) const {
    if (strand == plus_strand)
        return _plusSequenceBackgroundScore;
    if (strand == minus_strand)
        return _minusSequenceBackgroundScore;
    return 0.0;
}

// --- masks ------------------------------------------------------------------------------

MaskVector* SequenceComputation::GetMask(strand_modes strand) {
    if (strand == plus_strand)
        return _plusMask.get();
    if (strand == minus_strand)
        return _minusMask.get();
    return nullptr;
}

void SequenceComputation::SetMask(std::unique_ptr<MaskVector> mask, strand_modes strand) {
    if (!mask)
        return;
    if (strand == plus_strand)
        _plusMask = std::move(mask);
    else if (strand == minus_strand)
        _minusMask = std::move(mask);
}

void SequenceComputation::UpdateMask(int start, int length, int value, strand_modes strand) {
    if (MaskVector* mask = GetMask(strand))
        mask->UpdateMask(start, length, value);
}

void SequenceComputation::SetMotifLength(int W) {
    if (W == _motifWidth)
        return;
    _motifWidth = W;
    // Block the trailing starts where a site of width W would run past the end. Starts
    // blocked for an earlier, larger width stay blocked.
    _plusMask->UpdateMask(_length - W + 1, W, 0);
    _minusMask->UpdateMask(_length - W + 1, W, 0);
}

// --- copy-number model ------------------------------------------------------------------

double SequenceComputation::GetCopyProbabilityAt(int k, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(_CopyProbabilities(strand), k);
}

ComputationScratch& SequenceComputation::_Scratch() {
    if (_sharedScratch != nullptr)
        return *_sharedScratch;
    if (!_ownScratch)
        _ownScratch = std::make_unique<ComputationScratch>();
    return *_ownScratch;
}

void SequenceComputation::UpdateCopyProbability(double p, strand_modes strand) {
    VELDARINE::ResetScoreVector(_plusCopyProbabilities);
    VELDARINE::ResetScoreVector(_minusCopyProbabilities);
    CopyNumberUpdate update(_Scratch(), _length, _motifWidth, _plusSequenceBackgroundScore);
    if (IncludesPlus(strand))
        update.AddStrand(_plusWx.data(), _plusCopyProbabilities);
    if (IncludesMinus(strand))
        update.AddStrand(_minusWx.data(), _minusCopyProbabilities);
    update.OpenEnded(p, _levelHint);
}

void SequenceComputation::UpdateFixedSizeCopyProbability(int M, double p, strand_modes strand) {
    if (M < 1) {
        Log::Stream()
            << "--Error-- SequenceComputation::UpdateFixedSizeCopyProbability(): number of "
               "maximal number of instances is smaller than 1."
            << std::endl;
        _plusCopyProbabilities.resize(2, 0.0);
        _minusCopyProbabilities.resize(2, 0.0);
        return;
    }
    CopyNumberUpdate update(_Scratch(), _length, _motifWidth, _plusSequenceBackgroundScore);
    if (IncludesPlus(strand))
        update.AddStrand(_plusWx.data(), _plusCopyProbabilities);
    if (IncludesMinus(strand))
        update.AddStrand(_minusWx.data(), _minusCopyProbabilities);
    update.Bounded(M, p);
}

void SequenceComputation::FixCopyProbability(const std::vector<double>& distribution,
                                             strand_modes strand) {
    _plusCopyProbabilities.resize(distribution.size(), 0.0);
    _minusCopyProbabilities.resize(distribution.size(), 0.0);
    if (strand == plus_strand)
        _plusCopyProbabilities = distribution;
    else if (strand == minus_strand)
        _minusCopyProbabilities = distribution;
}

int SequenceComputation::GetEstimatedNumberInstances(strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0;
    const std::vector<double>& probabilities = _CopyProbabilities(strand);
    double mean = 0.0;
    for (int k = 1; k < static_cast<int>(probabilities.size()); ++k)
        mean += k * probabilities[k];
    return static_cast<int>(mean + 0.5);
}

// --- site drawing -----------------------------------------------------------------------

void SequenceComputation::SampleInstanceStart(std::vector<int>& starts, int n,
                                              strand_modes strand) {
    ChooseStarts(
        starts, n, _motifWidth, WxTable(strand),
        [](Distribution& distribution) { return distribution.TakeSample(); },
        "-- Warning -- SequenceComputation::SampleInstanceStart(): distribution is NULL.",
        "SampleInstanceStart : distribution not normalized!!");
}

void SequenceComputation::SampleUniformInstanceStart(std::vector<int>& starts, int n,
                                                     strand_modes strand) {
    const MaskVector& mask = strand == plus_strand ? *_plusMask : *_minusMask;
    ChooseStarts(
        starts, n, _motifWidth, mask.GetMask(),
        [](Distribution& distribution) { return distribution.TakeSample(); },
        "-- Warning -- SequenceComputation::SampleUniformInstanceStart(): distribution is NULL.",
        "SampleUniformInstanceStart : distribution not normalized!!");
}

void SequenceComputation::SelectBestInstanceStart(std::vector<int>& starts, int n,
                                                  strand_modes strand) {
    ChooseStarts(
        starts, n, _motifWidth, WxTable(strand),
        [](Distribution& distribution) { return distribution.SelectMax(); },
        "-- Warning -- SequenceComputation::SelectBestInstanceStart(): distribution is NULL.",
        "SelectBestInstanceStart : distribution not normalized!!");
}

// --- score ------------------------------------------------------------------------------

double SequenceComputation::LogLikelihoodScore(const std::vector<int>& starts,
                                               strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return kNegativeInfinity;
    const std::vector<double>& probabilities = _CopyProbabilities(strand);
    const int N = static_cast<int>(probabilities.size());
    // Site i counts with the probability that the strand holds more than i sites.
    double total = EntryOrZero(probabilities, 0);
    for (int i = 0; i < static_cast<int>(starts.size()); ++i) {
        double tail = 0.0;
        for (int k = i + 1; k < N; ++k)
            tail += probabilities[k];
        total += tail * GetWxAt(starts[i], strand);
    }
    return std::log(total);
}
