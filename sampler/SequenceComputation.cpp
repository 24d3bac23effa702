/*
 * Turns the window scores of one sequence into site weights, a copy-number distribution and drawn
 * site starts, separately for two strands. Background scores and masks must be current before
 * weights are formed; the copy-number update then reads the weights and their sums, and the draws
 * and the log-likelihood read what that leaves. Weights live in a table of the object or in a work
 * space that other sequences may overwrite, so readers go through _Weights, which returns null
 * once they are gone. The cached sums and the log scale describe one particular set of weights and
 * have to change together with it.
 */
#include "SequenceComputation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

#include "CopyNumberUpdate.h"
#include "Log.h"
#include "PWM.h"
#include "SiteDraw.h"
#include "WindowKernels.h"

namespace {

// Also the log-likelihood reported for a strand value that is neither plus nor minus.
constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();
// Overflow is tested as !(sum < kInfinity), which is true for infinity and for not-a-number alike.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Initial size of the copy-probability vectors (they grow when more copies are evaluated).
constexpr std::size_t kInitialCopyNumbers = 10;

// _Strand maps whatever is not plus_strand to the minus tables, so accessors ask this first;
// otherwise a value meaning both strands or none would quietly read the minus strand.
bool IsPlusOrMinus(strand_modes strand) {
    return strand == plus_strand || strand == minus_strand;
}

// Lets readers ask beyond a table's end: a copy number that was not evaluated has probability 0,
// and a motif table not made yet scores 0.
double EntryOrZero(const std::vector<double>& table, int i) {
    return i < 0 || i >= static_cast<int>(table.size()) ? 0.0 : table[i];
}

// E = sum over k >= 1 of k P(k); the integer part of E + 0.5.
int RoundedMean(const std::vector<double>& probabilities) {
    // With probabilities {0.2, 0.5, 0.3} the mean is 0.5 + 0.6 = 1.1, and 1.1 + 0.5 truncates to
    // 1. An empty or all-zero vector gives 0.
    double mean = 0.0;
    for (int k = 1; k < static_cast<int>(probabilities.size()); ++k)
        mean += k * probabilities[k];
    return static_cast<int>(mean + 0.5);
}

} // namespace

// A null sequence is accepted and gives length 0 with empty tables. The sequence is not owned and
// has to outlive this object.
SequenceComputation::SequenceComputation(const SequenceObject* sequence)
    : _sequence(sequence), _length(sequence != nullptr ? sequence->Length() : 0) {
    for (StrandTables& tables : _strands) {
        tables.background.assign(_length, 0.0);
        tables.mask = std::make_unique<MaskVector>(_length);
        tables.copyProbabilities.assign(kInitialCopyNumbers, 0.0);
    }
    for (strand_modes s : {plus_strand, minus_strand}) {
        const std::span<const std::int8_t> codes =
            _sequence != nullptr ? _sequence->Codes(s) : std::span<const std::int8_t>();
        // The codes are checked once here because they are read again at each rescoring; the
        // scoring kernels receive the answer as a flag. An empty strand counts as nucleotides
        // only.
        _Strand(s).onlyNucleotides =
            std::all_of(codes.begin(), codes.end(), [](std::int8_t c) { return c >= 0 && c <= 3; });
    }
}

SequenceComputation::~SequenceComputation() = default;

// The buffer only grows and is not cleared, so it may hold ratios of another strand or sequence; a
// caller must fill the entries it reads. The pointer is good until a later call has to enlarge the
// buffer.
double* SequenceComputation::_LogRatioBuffer() {
    std::vector<double>& buffer = _Scratch().windowLogRatios;
    if (buffer.size() < static_cast<std::size_t>(_length))
        buffer.resize(_length);
    return buffer.data();
}

// The shared work space wins over an own one, which is allocated only when something needs it and
// none is shared.
ComputationScratch& SequenceComputation::_Scratch() {
    if (_sharedScratch != nullptr)
        return *_sharedScratch;
    if (!_ownScratch)
        _ownScratch = std::make_unique<ComputationScratch>();
    return *_ownScratch;
}

const double* SequenceComputation::_Weights(const StrandTables& tables) const {
    if (!tables.transient)
        return tables.wx.empty() ? nullptr : tables.wx.data();
    const ComputationScratch* scratch =
        _sharedScratch != nullptr ? _sharedScratch : _ownScratch.get();
    // The transient flag alone is not enough: another sequence may have written to the work space
    // since. The owner mark shows that, and null then makes readers see weights of 0 instead of
    // another sequence's numbers.
    if (scratch == nullptr || scratch->transientOwner != this)
        return nullptr;
    // The work space has one buffer per strand, and the strand is recognised by the address of its
    // tables, so callers must pass an element of _strands and not a copy.
    return scratch->transientWeights[&tables == &_strands[0] ? 0 : 1].data();
}

// The cast only removes the const added to reuse the lookup above; this overload runs on a
// non-const object, so writing through the result is allowed.
double* SequenceComputation::_Weights(StrandTables& tables) {
    return const_cast<double*>(static_cast<const SequenceComputation*>(this)->_Weights(tables));
}

namespace {

// The sums describe the weights they were taken from; new weights, or weights from another
// place, have to bring their own.
template <typename Tables> void ForgetSums(Tables& tables) {
    tables.wxSumValid = false;
    // No motif width equals -1, so the window sum cannot be taken for a current one.
    tables.windowSumWidth = -1;
}

} // namespace

double* SequenceComputation::_WeightsForWriting(StrandTables& tables, bool keep) {
    // Counted when the buffer is requested, before anything is written, so whoever compares
    // versions sees a change even if the new weights turn out equal.
    ++_weightsVersion;
    // An existing table is used even when keep is false; otherwise it would go stale while newer
    // weights sat in the work space.
    if (keep || !tables.wx.empty()) {
        if (tables.wx.size() != static_cast<std::size_t>(_length)) {
            // A new table starts at 0, which callers rely on when they need weights before any
            // were computed.
            tables.wx.assign(_length, 0.0);
            ForgetSums(tables);
        }
        // The weights move from the work space to the table, so sums taken from the work space no
        // longer describe what _Weights returns.
        if (tables.transient) {
            tables.transient = false;
            ForgetSums(tables);
        }
        return tables.wx.data();
    }
    ComputationScratch& scratch = _Scratch();
    std::vector<double>& buffer = scratch.transientWeights[&tables == &_strands[0] ? 0 : 1];
    // Old contents stay in the buffer, so the caller must write each of the _length entries,
    // including the blocked ones.
    if (buffer.size() < static_cast<std::size_t>(_length))
        buffer.resize(_length);
    // Both strands lose their flag before ownership is taken back. If only the requested strand
    // were handled, the other one's old flag would become believable again and _Weights would
    // return another sequence's weights for it.
    if (scratch.transientOwner != this) {
        // Weights this table left in the work space earlier were overwritten since.
        for (StrandTables& other : _strands) {
            if (other.transient) {
                other.transient = false;
                ForgetSums(other);
            }
        }
        scratch.transientOwner = this;
    }
    if (!tables.transient) {
        tables.transient = true;
        ForgetSums(tables);
    }
    return buffer.data();
}

// --- score tables -----------------------------------------------------------------------

void SequenceComputation::UpdateInstanceMotifScore(const PWM& matrix, strand_modes strand) {
    // The width is recorded for later steps, but weights and their sums stay as they are until
    // UpdateInstanceExpWx is called.
    _motifWidth = matrix.Length();
    for (strand_modes s : {plus_strand, minus_strand}) {
        if (s == plus_strand ? !IncludesPlus(strand) : !IncludesMinus(strand))
            continue;
        std::vector<double>& motif = _Strand(s).motif;
        if (motif.empty())
            motif.assign(_length, 0.0);
        VELDARINE::SegmentLogMatrixScore(motif, *_sequence, s, matrix);
    }
}

void SequenceComputation::UpdateSequenceBackgroundScore(const BackgroundModel& model,
                                                        strand_modes strand) {
    if (IncludesPlus(strand))
        _strands[0].sequenceBackground =
            VELDARINE::SequenceLogBackgroundScore(*_sequence, plus_strand, model);
    if (IncludesMinus(strand))
        _strands[1].sequenceBackground =
            VELDARINE::SequenceLogBackgroundScore(*_sequence, minus_strand, model);
}

// W is not stored, so it must equal the length of the matrix used for the weights; otherwise motif
// and background scores would cover windows of different widths.
void SequenceComputation::UpdateInstanceBackgroundScore(const BackgroundModel& model, int W,
                                                        strand_modes strand) {
    if (IncludesPlus(strand))
        VELDARINE::SegmentLogBackgroundScore(_strands[0].background, *_sequence, plus_strand, model,
                                             W);
    if (IncludesMinus(strand))
        VELDARINE::SegmentLogBackgroundScore(_strands[1].background, *_sequence, minus_strand,
                                             model, W);
}

// Wx[i] = mask[i] * exp(motif score - background score). A blocked start weighs exactly 0
// (its exponential is not even taken, so that an overflowing one cannot turn 0 into
// not-a-number). When an open start's weight overflows, the strand switches to the scaled
// form: every weight is formed as exp(log ratio - c), c the largest log ratio of an open
// start, and c is remembered.
void SequenceComputation::_WeightsFromLogRatios(StrandTables& tables, double* wx,
                                                const double* logRatios, int last) {
    const std::vector<std::uint8_t>& open = tables.mask->GetMask();
    // A mask installed with SetMask may be shorter than the sequence; the starts it does not
    // cover count as blocked.
    const int covered = std::min(_length, static_cast<int>(open.size()));
    const double* background = tables.background.data();
    // Past the last window given: what a fresh motif table (scores 0) gives.
    auto logRatioAt = [&](int i) { return i <= last ? logRatios[i] : 0.0 - background[i]; };

    // With length 10 and width 4 this is 6: starts 0 to 6 hold a whole window. It is negative when
    // the motif is longer than the sequence.
    const int lastWindow = _length - _motifWidth;
    double sum = 0.0;
    double windowSum = 0.0;
    for (int i = 0; i < covered; ++i) {
        // The mask entry is a factor and not just a switch, so a value above 1 would multiply the
        // weight.
        const double w =
            open[i] == 0 ? 0.0 : static_cast<double>(open[i]) * std::exp(logRatioAt(i));
        wx[i] = w;
        sum += w;
        // The window sum is a prefix of the running total, caught as the last whole window is
        // added, so it has the same order of addition and rounding as a separate loop would give.
        if (i == lastWindow)
            windowSum = sum;
    }
    if (covered <= lastWindow)
        windowSum = sum; // the starts the mask does not cover weigh 0
    // The target may be a work space with old contents, so the starts outside the mask must be
    // written too.
    for (int i = covered; i < _length; ++i)
        wx[i] = 0.0;
    tables.logScale = 0.0;
    // This also catches finite weights whose total overflows, since the draws and the copy-number
    // model need the sum as well.
    if (!(sum < kInfinity)) {
        double largest = kNegativeInfinity;
        for (int i = 0; i < covered; ++i)
            if (open[i] != 0)
                largest = std::max(largest, logRatioAt(i));
        // With no open start, or an infinite largest ratio, there is no usable scale; the weights
        // of the first pass then stay, with a scale of 0.
        if (std::isfinite(largest)) {
            sum = 0.0;
            for (int i = 0; i < covered; ++i) {
                // For log ratios 800 and 790 on open starts with mask value 1, exp(800) overflows;
                // with c = 800 the held weights are 1 and exp(-10), about 0.000045. Their ratio is
                // kept and logScale becomes 800.
                const double w =
                    open[i] == 0 ? 0.0
                                 : static_cast<double>(open[i]) * std::exp(logRatioAt(i) - largest);
                wx[i] = w;
                sum += w;
                if (i == lastWindow)
                    windowSum = sum;
            }
            if (covered <= lastWindow)
                windowSum = sum;
            tables.logScale = largest;
        }
    }
    tables.wxSum = sum;
    tables.wxSumValid = true;
    tables.windowSum = windowSum;
    // A sequence without a whole window stores -1, so the copy-number update gets no window sum
    // from here.
    tables.windowSumWidth = lastWindow >= 0 ? _motifWidth : -1;
}

// Needs the background scores, and normally UpdateInstanceMotifScore, to have run for the same
// width. It works from the tables for the full length and makes a Wx table that is kept from then
// on.
void SequenceComputation::UpdateInstanceExpWx(strand_modes strand) {
    for (strand_modes s : {plus_strand, minus_strand}) {
        if (s == plus_strand ? !IncludesPlus(strand) : !IncludesMinus(strand))
            continue;
        StrandTables& tables = _Strand(s);
        // Every start reads its motif score from the table (0 before the first scoring).
        double* logRatios = _LogRatioBuffer();
        for (int i = 0; i < _length; ++i)
            logRatios[i] = (tables.motif.empty() ? 0.0 : tables.motif[i]) - tables.background[i];
        _WeightsFromLogRatios(tables, _WeightsForWriting(tables, true), logRatios, _length - 1);
    }
}

void SequenceComputation::UpdateInstanceWeights(const PWM& matrix, strand_modes strand, bool keep) {
    _motifWidth = matrix.Length();
    const int W = _motifWidth;
    for (strand_modes s : {plus_strand, minus_strand}) {
        if (s == plus_strand ? !IncludesPlus(strand) : !IncludesMinus(strand))
            continue;
        StrandTables& tables = _Strand(s);
        // With length 10 and width 4 the last window is 6; a mask covering only 5 starts lowers it
        // to 4. It is negative when there is no window to score.
        const int last = std::min(_length - W, tables.mask->Size() - 1); // last open window
        const std::int8_t* codes = _sequence->Codes(s).data();
        const std::uint8_t* open = tables.mask->GetMask().data();
        double* wx = _WeightsForWriting(tables, keep);
        // The common case: every window's weight, unscaled.
        double sum = 0.0;
        if (last >= 0)
            sum = windowkernels::WindowWeights(codes, tables.background.data(), open, wx,
                                               _LogRatioBuffer(), last, W, matrix,
                                               tables.onlyNucleotides);
        // Every whole window lies in 0..last, or past the mask's end where it weighs 0.
        const double windowSum = sum;
        const int covered = std::min(_length, tables.mask->Size());
        bool overflow = !(sum < kInfinity);
        // The kernel wrote only up to last, so the rest is filled here. The test against covered
        // comes first because open must not be read past the mask's end. The loop stops at an
        // overflow, since the scaled form rewrites the weights anyway.
        for (int i = std::max(last + 1, 0); i < _length && !overflow; ++i) {
            // Past the last window (or the mask): what a fresh motif table (scores 0) gives.
            const double w = i >= covered || open[i] == 0
                                 ? 0.0
                                 : static_cast<double>(open[i]) * std::exp(-tables.background[i]);
            wx[i] = w;
            sum += w;
            overflow = !(sum < kInfinity);
        }
        if (!overflow) {
            tables.logScale = 0.0;
            tables.wxSum = sum;
            tables.wxSumValid = true;
            // Taken before the trailing starts were added: wxSum covers the whole table for the
            // draws, while this covers whole windows only for the copy-number model.
            tables.windowSum = windowSum;
            tables.windowSumWidth = _length >= W ? W : -1;
            continue;
        }
        // Some weight overflowed: keep the log ratios and take the scaled form.
        double* logRatios = _LogRatioBuffer();
        // Not limited by the mask, unlike last, because _WeightsFromLogRatios applies the mask
        // itself. If it is negative the kernel is skipped, and that method uses minus the
        // background for open starts.
        const int wholeWindows = _length - W;
        if (wholeWindows >= 0)
            windowkernels::ForEachWindowLogRatio(
                codes, tables.background.data(), wholeWindows, W, matrix, tables.onlyNucleotides,
                [&](int i, double logRatio) { logRatios[i] = logRatio; });
        _WeightsFromLogRatios(tables, wx, logRatios, wholeWindows);
    }
}

double SequenceComputation::GetWxAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    const StrandTables& tables = _Strand(strand);
    const double* weights = _Weights(tables);
    const double w = weights == nullptr || i < 0 || i >= _length ? 0.0 : weights[i];
    return tables.logScale == 0.0 ? w : w * std::exp(tables.logScale);
}

// Gives the weight without its scale factor, in the form LogLikelihoodScoreOfWeights expects.
double SequenceComputation::GetHeldWxAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    const double* weights = _Weights(_Strand(strand));
    return weights == nullptr || i < 0 || i >= _length ? 0.0 : weights[i];
}

double SequenceComputation::GetMotifScoreAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(_Strand(strand).motif, i);
}

double SequenceComputation::GetBackgroundScoreAt(int i, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(_Strand(strand).background, i);
}

double SequenceComputation::GetLogBackgroundScore(strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return _Strand(strand).sequenceBackground;
}

// --- masks ------------------------------------------------------------------------------

MaskVector* SequenceComputation::GetMask(strand_modes strand) {
    // The object keeps ownership, and SetMask destroys the mask behind an earlier pointer. Changes
    // made through the pointer do not touch weights already computed; these take up the mask at
    // the next weight update, while the uniform draw reads it directly.
    if (!IsPlusOrMinus(strand))
        return nullptr;
    return _Strand(strand).mask.get();
}

void SequenceComputation::SetMask(std::unique_ptr<MaskVector> mask, strand_modes strand) {
    // A null mask is refused because the other methods dereference the strand's mask without a
    // check.
    if (!mask || !IsPlusOrMinus(strand))
        return;
    _Strand(strand).mask = std::move(mask);
}

void SequenceComputation::UpdateMask(int start, int length, int value, strand_modes strand) {
    if (MaskVector* mask = GetMask(strand))
        mask->UpdateMask(start, length, value);
}

void SequenceComputation::SetMotifLength(int W) {
    // The scoring methods set _motifWidth too, so this must be called before scoring with a matrix
    // of a new width; afterwards the widths already agree and no start gets blocked.
    if (W == _motifWidth)
        return;
    _motifWidth = W;
    // Block the trailing starts where a site of width W would run past the end. Starts
    // blocked for an earlier, larger width stay blocked.
    _strands[0].mask->UpdateMask(_length - W + 1, W, 0);
    _strands[1].mask->UpdateMask(_length - W + 1, W, 0);
}

// --- copy-number model ------------------------------------------------------------------

double SequenceComputation::GetCopyProbabilityAt(int k, strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0.0;
    return EntryOrZero(_Strand(strand).copyProbabilities, k);
}

// Returns true only if the weights changed, which tells the caller that a second update is
// worthwhile. Missing weights, a non-finite weight or a largest weight of at most 1 leave the
// strand as it was.
bool SequenceComputation::_ScaleDown(StrandTables& tables) {
    double* weights = _Weights(tables);
    if (weights == nullptr)
        return false;
    double largest = 0.0;
    for (int i = 0; i < _length; ++i) {
        if (!std::isfinite(weights[i]))
            return false;
        largest = std::max(largest, std::fabs(weights[i]));
    }
    if (largest <= 1.0)
        return false;
    // For a largest weight of 6, ilogb gives 2 and the exponent is 3, so 6 becomes 6 / 8 = 0.75.
    // An exact power such as 8 gets exponent 4 and becomes 0.5.
    const int exponent = std::ilogb(largest) + 1;
    const int lastWindow = _length - _motifWidth;
    ++_weightsVersion;
    double sum = 0.0;
    double windowSum = 0.0;
    for (int i = 0; i < _length; ++i) {
        double& w = weights[i];
        // Dividing by a power of two leaves the digits of a weight unchanged unless it becomes too
        // small for a normal double, so the ratios between sites hold.
        w = std::ldexp(w, -exponent);
        sum += w;
        if (i == lastWindow)
            windowSum = sum;
    }
    // Added and not assigned, because the strand may already be in scaled form. An exponent of 3
    // adds about 2.079, the logarithm of 8.
    tables.logScale += exponent * std::log(2.0);
    // The sums are replaced along with the weights, so the repeated update does not receive a
    // window sum in the old scale.
    tables.wxSum = sum;
    tables.wxSumValid = true;
    tables.windowSum = windowSum;
    tables.windowSumWidth = lastWindow >= 0 ? _motifWidth : -1;
    return true;
}

// One copy-number update of the chosen strands: open-ended (M = 0) or bounded by M. Summed
// placement weights that overflow make a copy number look impossible; a strand where that
// happened is scaled down and the update is done again.
void SequenceComputation::_UpdateCopyNumbers(double p, strand_modes strand, int M) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Inside the loop, so that a second attempt starts from reset vectors as well. Both
        // strands are reset, including one that the update leaves out.
        if (M == 0) {
            VELDARINE::ResetScoreVector(_strands[0].copyProbabilities);
            VELDARINE::ResetScoreVector(_strands[1].copyProbabilities);
        }
        CopyNumberUpdate update(_Scratch(), _length, _motifWidth, _strands[0].sequenceBackground);
        // The update numbers strands in the order they were added, so with only the minus strand
        // chosen its strand 0 is _strands[1]. This array leads from that number back to the right
        // tables.
        StrandTables* added[2];
        int count = 0;
        for (int s = 0; s < 2; ++s) {
            if (s == 0 ? !IncludesPlus(strand) : !IncludesMinus(strand))
                continue;
            StrandTables& tables = _strands[s];
            // Copy numbers before any weights: every weight is 0.
            const double* weights = _Weights(tables);
            if (weights == nullptr)
                weights = _WeightsForWriting(tables, true);
            // The stored window sum is passed only if it belongs to the current weights and the
            // current width; otherwise null is passed. A zero table just made above has no valid
            // sum.
            update.AddStrand(weights, tables.copyProbabilities, tables.logScale,
                             tables.windowSumWidth == _motifWidth && tables.wxSumValid
                                 ? &tables.windowSum
                                 : nullptr);
            added[count++] = &_strands[s];
        }
        if (M == 0)
            update.OpenEnded(p, _levelHint);
        else
            update.Bounded(M, p);
        // The estimates read these probabilities next; work them out while they are at hand.
        for (StrandTables& tables : _strands)
            tables.estimate = RoundedMean(tables.copyProbabilities);
        bool scaled = false;
        if (attempt == 0)
            for (int s = 0; s < count; ++s)
                if (update.Overflowed(s) && _ScaleDown(*added[s]))
                    scaled = true;
        if (!scaled)
            return;
    }
}

void SequenceComputation::UpdateCopyProbability(double p, strand_modes strand) {
    _UpdateCopyNumbers(p, strand, 0);
}

void SequenceComputation::UpdateFixedSizeCopyProbability(int M, double p, strand_modes strand) {
    // M = 0 means open-ended in _UpdateCopyNumbers, so it has to be stopped here or a wrong bound
    // would run the other model.
    if (M < 1) {
        Log::Stream()
            << "--Error-- SequenceComputation::UpdateFixedSizeCopyProbability(): number of "
               "maximal number of instances is smaller than 1."
            << std::endl;
        for (StrandTables& tables : _strands) {
            // Cuts or pads the vectors to P(0) and P(1) and keeps earlier values: {0.2, 0.5, 0.3}
            // becomes {0.2, 0.5}. The estimate of -1 makes the next request compute the mean from
            // what is left.
            tables.copyProbabilities.resize(2, 0.0);
            tables.estimate = -1;
        }
        return;
    }
    _UpdateCopyNumbers(p, strand, M);
}

void SequenceComputation::FixCopyProbability(const std::vector<double>& distribution,
                                             strand_modes strand) {
    // Both strands get the length of the distribution, but only the chosen one gets its values;
    // the other keeps its own, cut or padded with 0. A strand value that is neither plus nor minus
    // only resizes.
    for (StrandTables& tables : _strands) {
        tables.copyProbabilities.resize(distribution.size(), 0.0);
        tables.estimate = -1;
    }
    if (IsPlusOrMinus(strand))
        _Strand(strand).copyProbabilities = distribution;
}

int SequenceComputation::GetEstimatedNumberInstances(strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return 0;
    const StrandTables& tables = _Strand(strand);
    // Methods that change the probabilities outside _UpdateCopyNumbers must set estimate to -1, or
    // this would return the mean of the old distribution.
    return tables.estimate >= 0 ? tables.estimate : RoundedMean(tables.copyProbabilities);
}

// --- site drawing -----------------------------------------------------------------------

template <typename Weight>
void SequenceComputation::_Draw(std::vector<int>& starts, int n, const Weight* weights, int size,
                                const double* knownSum, StartPick pick,
                                const DrawWarnings& warnings) {
    // The vector grows but does not shrink: with 5 entries and n = 2, entries 2 to 4 are -1 after
    // the fill, so no start of an earlier draw survives there.
    if (static_cast<int>(starts.size()) < n)
        starts.resize(n);
    std::fill(starts.begin(), starts.end(), -1);
    // A sequence shorter than the motif has no start to draw from: it yields no site without
    // a word (the run reports such sequences once) and, as every empty draw, takes no
    // random number.
    if (_length < _motifWidth)
        return;
    // The work vector is passed as a function, so it is looked up only when the draw calls for it.
    DrawStarts(starts, n, weights, size, knownSum, pick, _motifWidth, warnings,
               [this]() -> std::vector<double>& { return _Scratch().drawWeights; });
}

void SequenceComputation::SampleInstanceStart(std::vector<int>& starts, int n,
                                              strand_modes strand) {
    StrandTables& tables = _Strand(strand);
    const double* weights = _Weights(tables);
    // Without weights a zero table is made and no sum is passed. Both arguments test the pointer
    // read beforehand, so the order in which the compiler evaluates them does not matter.
    _Draw(starts, n, weights != nullptr ? weights : _WeightsForWriting(tables, true), _length,
          weights != nullptr && tables.wxSumValid ? &tables.wxSum : nullptr, StartPick::Sample,
          {"-- Warning -- SequenceComputation::SampleInstanceStart(): distribution is NULL.",
           "SampleInstanceStart : distribution not normalized!!"});
}

void SequenceComputation::SampleUniformInstanceStart(std::vector<int>& starts, int n,
                                                     strand_modes strand) {
    const std::vector<std::uint8_t>& mask = _Strand(strand).mask->GetMask();
    // The mask entries serve as weights, so open starts with equal entries are equally likely and
    // no scoring is needed first. The size is the mask's own, which can differ from the sequence
    // length.
    _Draw(starts, n, mask.data(), static_cast<int>(mask.size()), nullptr, StartPick::Sample,
          {"-- Warning -- SequenceComputation::SampleUniformInstanceStart(): distribution is "
           "NULL.",
           "SampleUniformInstanceStart : distribution not normalized!!"});
}

void SequenceComputation::SelectBestInstanceStart(std::vector<int>& starts, int n,
                                                  strand_modes strand) {
    StrandTables& tables = _Strand(strand);
    const double* weights = _Weights(tables);
    // Takes the same weights and sum as SampleInstanceStart; only the pick differs.
    _Draw(starts, n, weights != nullptr ? weights : _WeightsForWriting(tables, true), _length,
          weights != nullptr && tables.wxSumValid ? &tables.wxSum : nullptr, StartPick::Best,
          {"-- Warning -- SequenceComputation::SelectBestInstanceStart(): distribution is NULL.",
           "SelectBestInstanceStart : distribution not normalized!!"});
}

// --- score ------------------------------------------------------------------------------

namespace {

// Every cache line of a block (at most the first 16 KB of it).
void PrefetchBlock(const void* data, std::size_t bytes) {
    const char* begin = static_cast<const char*>(data);
    const std::size_t end = std::min<std::size_t>(bytes, 16384);
    // One request per 64 bytes: a block of 1000 bytes takes 16 of them, and the 16384-byte limit
    // allows at most 256.
    for (std::size_t offset = 0; offset < end; offset += 64)
        __builtin_prefetch(begin + offset);
}

} // namespace

void SequenceComputation::Prefetch(int stage) const {
    if (stage == 0) {
        __builtin_prefetch(_sequence);
        for (const StrandTables& tables : _strands)
            __builtin_prefetch(tables.mask.get());
        return;
    }
    // From here on the sequence and mask objects are dereferenced, which would wait for memory if
    // stage 0 had not requested them earlier.
    const std::size_t L = static_cast<std::size_t>(_length);
    if (_sequence != nullptr)
        PrefetchBlock(_sequence->Codes(plus_strand).data(), 2 * L);
    for (const StrandTables& tables : _strands) {
        PrefetchBlock(tables.background.data(), L * sizeof(double));
        if (!tables.wx.empty())
            PrefetchBlock(tables.wx.data(), L * sizeof(double));
        PrefetchBlock(tables.mask->GetMask().data(), L);
        __builtin_prefetch(tables.copyProbabilities.data());
    }
}

namespace {

// ln(P(0) + sum_i P(more than i sites) * w_i) for the sites 0..sites-1 of a strand, w_i =
// weightOf(i) as the strand holds it: scaled weights are summed as they are held, and the
// scale c is put back in logarithms.
template <typename WeightOf>
double LogLikelihoodOfSites(const std::vector<double>& probabilities, double c, int sites,
                            WeightOf weightOf) {
    const int N = static_cast<int>(probabilities.size());
    double total = EntryOrZero(probabilities, 0);
    // Uses ln(P0 + S * exp(c)) = c + ln(P0 * exp(-c) + S), with S the sum over the held weights,
    // so exp(c), which may overflow, is not formed.
    if (c != 0.0)
        total *= std::exp(-c);
    for (int i = 0; i < sites; ++i) {
        double tail = 0.0;
        // The tail is P(more than i sites), so a site beyond the largest copy number held adds
        // nothing. With probabilities {0.2, 0.5, 0.3} and weights 4 and 2, the total is 0.2 + 0.8
        // * 4 + 0.3 * 2 = 4, and the result is ln 4, about 1.386.
        for (int k = i + 1; k < N; ++k)
            tail += probabilities[k];
        total += tail * weightOf(i);
    }
    return c == 0.0 ? std::log(total) : c + std::log(total);
}

} // namespace

double SequenceComputation::LogLikelihoodScore(const std::vector<int>& starts,
                                               strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return kNegativeInfinity;
    const StrandTables& tables = _Strand(strand);
    const double* weights = _Weights(tables);
    return LogLikelihoodOfSites(
        tables.copyProbabilities, tables.logScale, static_cast<int>(starts.size()), [&](int i) {
            const int start = starts[i];
            // An undrawn entry of -1 counts as weight 0, and so does each site once the weights in
            // the work space have been overwritten.
            return weights == nullptr || start < 0 || start >= _length ? 0.0 : weights[start];
        });
}

double SequenceComputation::LogLikelihoodScoreOfWeights(const std::vector<double>& heldWeights,
                                                        strand_modes strand) const {
    if (!IsPlusOrMinus(strand))
        return kNegativeInfinity;
    const StrandTables& tables = _Strand(strand);
    // The scale is the strand's current one, so the weights must have been read since it last
    // changed; WeightsVersion shows whether the weights were touched in between.
    return LogLikelihoodOfSites(tables.copyProbabilities, tables.logScale,
                                static_cast<int>(heldWeights.size()),
                                [&](int i) { return heldWeights[i]; });
}
