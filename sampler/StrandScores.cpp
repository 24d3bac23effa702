#include "StrandScores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

#include "BackgroundChain.h"
#include "Log.h"
#include "OligoIndex.h"
#include "PWM.h"
#include "WindowKernels.h"

namespace VELDARINE {

namespace {

// Probability of one nucleotide when nothing better is known.
constexpr double kUniform = 0.25;

// Codes of a strand, or null when the strand value names neither strand: every position then
// reads as unknown, as it does through SequenceObject::GetNucleotideAt.
const std::int8_t* StrandCodes(const SequenceObject& sequence, strand_modes strand) {
    if (strand != plus_strand && strand != minus_strand)
        return nullptr;
    return sequence.Codes(strand).data();
}

// The two ways a background model turns a position into a probability. Whole strands and
// stretches use the sequence rule; motif-length windows use the window rule, which scores
// a broken context and the order-0 model differently (see BackgroundPositionScorer).
enum class BackgroundRule { kSequence, kWindow };

// Walks a strand from left to right and gives the background probability of each position.
//
// The oligo index of the k codes before the current position is kept up to date as the walk
// goes on, instead of re-reading k codes for every position; its value is the one Site2Index
// gives for the same stretch. Codes outside -1..3 (possible only for sequences built from raw
// code vectors) fall back to Site2Index itself so that even such contexts index identically.
class BackgroundPositionScorer {
  public:
    BackgroundPositionScorer(const SequenceObject& sequence, strand_modes strand,
                             const BackgroundModel& model, BackgroundRule rule)
        : _sequence(sequence), _strand(strand), _chain(model), _rule(rule),
          _codes(StrandCodes(sequence, strand)), _length(sequence.Length()), _order(_chain.Order()),
          _rowCount(_chain.Contexts()) {
        _contextMask = _order >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * _order)) - 1;
    }

    // Probability of position m. Positions must be visited in increasing order, each once,
    // starting at 0 or after SkipTo.
    double ProbabilityAt(int m) {
        const int code = _CodeAt(m);
        const double p = _chain.Model().IsEmpty() ? kUniform : _Probability(m, code);
        _Push(m, code);
        return p;
    }

    // Reads the codes before position start into the context, so that ProbabilityAt(start)
    // sees the k positions before it even when they lie before a stretch being scored.
    void SkipTo(int start) {
        for (int m = std::max(0, start - _order); m < start; ++m)
            _Push(m, _CodeAt(m));
    }

  private:
    int _CodeAt(int m) const { return _codes != nullptr && m < _length ? _codes[m] : -1; }

    double _Probability(int m, int code) const {
        if (code == -1)
            return kUniform;
        if (_rule == BackgroundRule::kSequence)
            return _SequenceRule(m, code);
        return _WindowRule(m, code);
    }

    double _SequenceRule(int m, int code) const {
        double p;
        if (_order == 0 || m < _order) {
            p = _chain.LetterFrequency(code);
        } else {
            const int row = _ContextIndex(m);
            p = row == -1 ? _chain.LetterFrequency(code) : _chain.Transition(row, code);
        }
        return p == -1.0 ? kUniform : p;
    }

    double _WindowRule(int m, int code) const {
        if (_order > 0 && m < _order)
            return _SnfOrUniform(code);
        int row = 0;
        if (_order > 0) {
            row = _ContextIndex(m);
            if (row == -1)
                return kUniform;
        }
        // For order 0 this is row 0, the builder's pseudo-counted nucleotide frequencies,
        // rather than the raw single-nucleotide frequencies.
        const double p = _chain.Transition(row, code);
        return p == -1.0 ? _SnfOrUniform(code) : p;
    }

    double _SnfOrUniform(int code) const {
        const double p = _chain.LetterFrequency(code);
        return p == -1.0 ? kUniform : p;
    }

    // Oligo index of positions m-k..m-1, or -1 when one of them is unknown.
    int _ContextIndex(int m) const {
        if (_lastOddCode >= m - _order)
            return Site2Index(_sequence, _strand, m - _order, _order);
        if (_knownRun < _order)
            return -1;
        const std::uint64_t row = _context & _contextMask;
        // Rows beyond the table answer -1.0 from the model, whatever the exact value.
        return row < static_cast<std::uint64_t>(_rowCount) ? static_cast<int>(row) : _rowCount;
    }

    void _Push(int m, int code) {
        if (code >= 0 && code <= 3) {
            _context = (_context << 2) | static_cast<std::uint64_t>(code);
            ++_knownRun;
            return;
        }
        if (code != -1)
            _lastOddCode = m;
        _context = 0;
        _knownRun = 0;
    }

    const SequenceObject& _sequence;
    strand_modes _strand;
    BackgroundChain _chain;
    BackgroundRule _rule;
    const std::int8_t* _codes;
    int _length;
    // An empty model (negative order) has no tables at all: it is scored as an order-0 model
    // whose every probability is 0.25, so no lookup ever reaches the absent arrays.
    int _order;
    int _rowCount;
    std::uint64_t _contextMask = 0;
    std::uint64_t _context = 0;
    int _knownRun = 0;
    int _lastOddCode = std::numeric_limits<int>::min() / 2;
};

} // namespace

double SequenceLogBackgroundScore(const SequenceObject& sequence, strand_modes strand,
                                  const BackgroundModel& model) {
    BackgroundPositionScorer scorer(sequence, strand, model, BackgroundRule::kSequence);
    double sum = 0.0;
    for (int m = 0; m < sequence.Length(); ++m)
        sum += std::log(scorer.ProbabilityAt(m));
    return sum;
}

double SequenceLogBackgroundScore(const SequenceObject& sequence, int start, int n,
                                  strand_modes strand, const BackgroundModel& model) {
    if (start < 0 || static_cast<long long>(start) + n > sequence.Length()) {
        Log::Stream()
            << "--Warning-- Veldarine::SequenceLogBackgroundScore(): index out of bounds, "
               "returning 0"
            << std::endl;
        return 0.0;
    }
    // Only an order-0 model reports its running sum; the carriage return keeps the report on
    // one terminal line, overwritten position by position.
    const bool reportProgress = !model.IsEmpty() && model.GetOrder() == 0;
    BackgroundPositionScorer scorer(sequence, strand, model, BackgroundRule::kSequence);
    scorer.SkipTo(start);
    double sum = 0.0;
    for (int m = start; m < start + n; ++m) {
        sum += std::log(scorer.ProbabilityAt(m));
        if (reportProgress)
            Log::Stream() << "logP0 " << sum << '\r';
    }
    return sum;
}

void SegmentLogBackgroundScore(std::vector<double>& scores, const SequenceObject& sequence,
                               strand_modes strand, const BackgroundModel& model, int W) {
    // The empty model counts as order 0 here too (every position then scores 0.25).
    const int k = model.IsEmpty() ? 0 : model.GetOrder();
    const int L = sequence.Length();
    // Every window that fits is scored, whatever the order: a window shorter than the order
    // (or a strand no longer than it) takes the context of each position from the letters
    // before it, or the single-nucleotide frequencies where there are not k of them.
    if (L < W)
        return;

    // The window rule gives each position a probability that does not depend on the window,
    // so the log term of every position is computed once, in place in scores. Each window then
    // sums its W terms in position order. Window s is the last reader of term s (later
    // windows start further right), so its sum can overwrite that term.
    BackgroundPositionScorer scorer(sequence, strand, model, BackgroundRule::kWindow);
    for (int m = 0; m < L; ++m)
        scores[m] = std::log(scorer.ProbabilityAt(m));

    const double logUniform = std::log(kUniform);
    for (int s = 0; s < L; ++s) {
        if (s < k || s <= L - W) {
            // Windows starting inside the first k positions may run past the end; positions
            // from L on count as unknown.
            double sum = 0.0;
            for (int m = s; m < s + W; ++m)
                sum += m < L ? scores[m] : logUniform;
            scores[s] = sum;
        } else {
            scores[s] = W * logUniform;
        }
    }
}

void SegmentLogMatrixScore(std::vector<double>& scores, const SequenceObject& sequence,
                           strand_modes strand, const PWM& matrix) {
    const int W = matrix.Length();
    const int L = sequence.Length();
    if (L < W)
        return;
    static const double logUnknown = std::log(windowkernels::kUnknownMotifProbability);
    const std::int8_t* codes = StrandCodes(sequence, strand);
    if (codes == nullptr) {
        // A value naming neither strand reads as unknown letters throughout.
        double s = 0.0;
        for (int j = 0; j < W; ++j)
            s += logUnknown;
        std::fill(scores.begin(), scores.begin() + (L - W + 1), s);
        return;
    }
    // The logarithm of every matrix cell is computed once by the matrix itself; the windows
    // only add table entries, in motif-position order.
    for (int i = 0; i <= L - W; ++i)
        scores[i] = windowkernels::WindowScore(codes, i, W, matrix, logUnknown);
}

} // namespace VELDARINE
