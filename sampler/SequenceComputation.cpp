#include "SequenceComputation.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "Distribution.h"
#include "Log.h"
#include "PWM.h"

namespace {

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

// Copy-number passes stop once the top copy number is this unlikely.
constexpr double kNegligibleCopyProbability = 0.001;

// Each further copy of the motif is four times less likely a priori than the one before.
constexpr double kPriorDecay = 4.0;

bool IsPlusOrMinus(strand_modes strand) {
    return strand == plus_strand || strand == minus_strand;
}

bool IncludesPlus(strand_modes strand) {
    return strand == plus_strand || strand == both_strands;
}

bool IncludesMinus(strand_modes strand) {
    return strand == minus_strand || strand == both_strands;
}

// A likelihood the copy-number passes cannot use: the copy number then counts as impossible.
bool IsUnusableLikelihood(double v) {
    return std::isinf(v) || std::isnan(v) || v < -std::numeric_limits<double>::max();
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
      _minusCopyProbabilities(10, 0.0), _copyPrior(10, 0.0) {}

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

// Posteriors of copy numbers 0..n from the log-likelihoods l(0..n) and the current prior.
// The plus-strand background score B is factored out of the sum so that the exponentials
// stay in range; it cancels in every posterior.
void SequenceComputation::_Posteriors(int n, std::vector<double>& probabilities) {
    const double B = _plusSequenceBackgroundScore;
    if (static_cast<int>(_logTerms.size()) <= n)
        _logTerms.resize(n + 1);
    double sum = 0.0;
    for (int k = 0; k <= n; ++k) {
        _logTerms[k] = _logLikelihoods[k] + std::log(_copyPrior[k]);
        sum += std::exp(_logTerms[k] - B);
    }
    const double logSum = B + std::log(sum);
    if (static_cast<int>(probabilities.size()) == n)
        probabilities.push_back(0.0);
    for (int k = 0; k <= n; ++k)
        probabilities[k] = std::exp(_logTerms[k] - logSum);
}

void SequenceComputation::_OpenEndedPass(const std::vector<double>& Wx,
                                         std::vector<double>& probabilities) {
    const double B = _plusSequenceBackgroundScore;
    const int L = _length;
    const int W = _motifWidth;
    if (probabilities.empty())
        probabilities.push_back(0.0);
    probabilities[0] = 1.0;
    if (_logLikelihoods.empty())
        _logLikelihoods.resize(1);
    _logLikelihoods[0] = B;

    double last = 1.0;
    for (int n = 1; n * W < L && last >= kNegligibleCopyProbability; ++n) {
        const double v = B + VELDARINE::ComputeNInstancesProbability(Wx, n, L, W, _scratch);
        if (IsUnusableLikelihood(v)) {
            // n copies are impossible; 0..n-1 keep the posteriors of the previous step.
            if (n < static_cast<int>(probabilities.size()))
                probabilities[n] = 0.0;
            last = 0.0;
        } else {
            if (static_cast<int>(_logLikelihoods.size()) <= n)
                _logLikelihoods.resize(n + 1);
            _logLikelihoods[n] = v;
            _Posteriors(n, probabilities);
            last = probabilities[n];
        }
        // The prior gains the next copy number even on the step that ends the pass: the
        // minus-strand pass starts from the prior this one leaves behind.
        if (static_cast<int>(_copyPrior.size()) == n + 1)
            _copyPrior.push_back(0.0);
        _copyPrior[n + 1] = _copyPrior[n] / kPriorDecay;
        double priorSum = 0.0;
        for (double weight : _copyPrior)
            priorSum += weight;
        for (double& weight : _copyPrior)
            weight /= priorSum;
    }
}

void SequenceComputation::UpdateCopyProbability(double p, strand_modes strand) {
    VELDARINE::ResetScoreVector(_plusCopyProbabilities);
    VELDARINE::ResetScoreVector(_minusCopyProbabilities);
    VELDARINE::ResetScoreVector(_copyPrior);
    if (_copyPrior.size() < 2)
        _copyPrior.resize(2, 0.0);
    _copyPrior[0] = 1.0 - p;
    _copyPrior[1] = p;

    if (IncludesPlus(strand))
        _OpenEndedPass(_plusWx, _plusCopyProbabilities);
    if (IncludesMinus(strand))
        _OpenEndedPass(_minusWx, _minusCopyProbabilities);
}

void SequenceComputation::_BoundedPass(int M, const std::vector<double>& Wx,
                                       std::vector<double>& probabilities) {
    const double B = _plusSequenceBackgroundScore;
    const int L = _length;
    const int W = _motifWidth;
    if (static_cast<int>(probabilities.size()) < M + 1)
        probabilities.resize(M + 1, 0.0);
    VELDARINE::ResetScoreVector(probabilities);
    probabilities[0] = 1.0;
    if (static_cast<int>(_logLikelihoods.size()) < M + 1)
        _logLikelihoods.resize(M + 1);
    _logLikelihoods[0] = B;

    for (int n = 1; n * W < L && n <= M; ++n) {
        const double v = B + VELDARINE::ComputeNInstancesProbability(Wx, n, L, W, _scratch);
        if (IsUnusableLikelihood(v)) {
            // An impossible copy number also carries no weight in the posteriors of the
            // larger copy numbers evaluated after it.
            _logLikelihoods[n] = kNegativeInfinity;
            probabilities[n] = 0.0;
        } else {
            _logLikelihoods[n] = v;
            _Posteriors(n, probabilities);
        }
    }
}

void SequenceComputation::UpdateFixedSizeCopyProbability(int M, double p, strand_modes strand) {
    if (M < 1) {
        Log::Stream()
            << "--Error-- SequenceComputation::UpdateFixedSizeCopyProbability(): number of "
               "maximal number of instances is smaller than 1."
            << std::endl;
        _copyPrior.resize(2, 0.0);
        _plusCopyProbabilities.resize(2, 0.0);
        _minusCopyProbabilities.resize(2, 0.0);
        return;
    }
    // Only the ratios of the prior weights matter here, so it is not rescaled.
    _copyPrior.resize(M + 1, 0.0);
    _copyPrior[0] = 1.0 - p;
    _copyPrior[1] = p;
    for (int k = 2; k <= M; ++k)
        _copyPrior[k] = _copyPrior[k - 1] / kPriorDecay;

    if (IncludesPlus(strand))
        _BoundedPass(M, _plusWx, _plusCopyProbabilities);
    if (IncludesMinus(strand))
        _BoundedPass(M, _minusWx, _minusCopyProbabilities);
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
