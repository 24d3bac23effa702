#include "PWM.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "Instance.h"
#include "InstanceMap.h"
#include "Log.h"

namespace {

// Fixed pseudo-counts remembered by the builds that are given none; they are not used to
// build the rows, only reported by GetPseudoCountAt.
constexpr double kValuePseudoCount = 0.0001;
constexpr double kCountPseudoCount = 0.000001;

// Window scoring replaces an unreadable cell (-1) by this probability; the cached
// logarithm follows the same rule so both ways of scoring agree.
constexpr double kMissingCellProbability = 0.001;

// Consensus thresholds: a single dominant nucleotide, or a pair of strong ones.
constexpr double kSingleThreshold = 0.66;
constexpr double kPairThreshold = 0.33;

// 2^31, one more than the largest value random() returns.
constexpr double kRandomRange = 2147483648.0;

std::array<double, 4> Uniform(double value) {
    return {value, value, value, value};
}

// A position drawn uniformly from 0..W-1 with the C library's generator, as the shuffles
// of a matrix do.
int RandomPosition(int W) {
    return static_cast<int>((static_cast<double>(random()) / kRandomRange) * W);
}

} // namespace

// --- Construction ---------------------------------------------------------------------

PWM::PWM(const PWM& other)
    : _length(other._length), _matrix(other._matrix), _logMatrix(other._logMatrix), _score(0.0) {
    for (int j = 0; j < 4; ++j)
        _pseudoCounts[j] = other.GetPseudoCountAt(j);
    if (other._id)
        _id = *other._id;
    // A consensus not worked out yet is worked out from the same rows when asked for.
    if (other._consensus)
        _consensus = *other._consensus;
}

PWM::PWM(int W, const ValueRows& values) : _pseudoCounts(Uniform(kValuePseudoCount)) {
    _BuildRows(W, values, nullptr);
}

PWM::PWM(int W, const ValueRows& values, const std::array<double, 4>& pseudoCounts)
    : _pseudoCounts(pseudoCounts) {
    _BuildRows(W, values, _pseudoCounts.data());
}

PWM::PWM(int W, const CountRows& counts) : _pseudoCounts(Uniform(kCountPseudoCount)) {
    _BuildRows(W, counts, nullptr);
}

PWM::PWM(int W, const CountRows& counts, const std::array<double, 4>& pseudoCounts)
    : _pseudoCounts(pseudoCounts) {
    _BuildRows(W, counts, _pseudoCounts.data());
}

PWM::PWM(const InstanceMap& map, const std::array<double, 4>& pseudoCounts, int W)
    : _pseudoCounts(pseudoCounts) {
    CountRows counts(static_cast<std::size_t>(std::max(W, 0)), std::array<int, 4>{0, 0, 0, 0});
    for (const auto& instance : map) {
        const std::vector<int>* site = instance->Site();
        if (site == nullptr)
            continue;
        // Sites are at least W long by contract; a shorter one only counts what it has.
        const int n = std::min(W, static_cast<int>(site->size()));
        for (int k = 0; k < n; ++k) {
            const int code = (*site)[k];
            if (code >= 0 && code <= 3)
                ++counts[k][code];
        }
    }
    _BuildRows(W, counts, _pseudoCounts.data());
}

PWM& PWM::RebuildMatrix(int W, const CountRows& counts, const std::array<double, 4>& pseudoCounts) {
    _pseudoCounts = pseudoCounts;
    _BuildRows(W, counts, _pseudoCounts.data());
    return *this;
}

PWM& PWM::RebuildMatrix(int W, const ValueRows& values, const std::array<double, 4>& pseudoCounts) {
    _pseudoCounts = pseudoCounts;
    _BuildRows(W, values, _pseudoCounts.data());
    return *this;
}

PWM& PWM::RebuildMatrix(int W, const CountRows& counts) {
    _BuildRows(W, counts, nullptr);
    return *this;
}

PWM& PWM::RebuildMatrix(int W, const ValueRows& values) {
    _BuildRows(W, values, nullptr);
    return *this;
}

namespace {

// One row: (c + pc) / sum of (c + pc). Every build of count or value rows goes through it.
template <typename Row> void BuildRow(const Row& row, const double* pc, double* values) {
    double sum = 0.0;
    for (int j = 0; j < 4; ++j)
        sum += static_cast<double>(row[j]) + pc[j];
    for (int j = 0; j < 4; ++j)
        values[j] = (static_cast<double>(row[j]) + pc[j]) / sum;
}

// The logarithm kept beside a cell.
double CellLog(double p) {
    return std::log(p == -1 ? kMissingCellProbability : p);
}

} // namespace

// Each row becomes (c + pc) / sum of (c + pc), the sum accumulated in A, C, G, T order with
// counts widened to double first; without pseudo-counts pc is 0. A width that did not
// change reuses the storage; a negative width, which no caller means, gives an empty matrix.
template <typename Rows> void PWM::_BuildRows(int W, const Rows& rows, const double* pc) {
    static constexpr double kNoPseudoCounts[4] = {0.0, 0.0, 0.0, 0.0};
    if (pc == nullptr)
        pc = kNoPseudoCounts;
    _length = std::max(W, 0);
    _matrix.resize(4 * static_cast<std::size_t>(_length));
    for (int i = 0; i < _length; ++i)
        BuildRow(rows[i], pc, &_matrix[4 * static_cast<std::size_t>(i)]);
    _UpdateLogs();
    // The consensus is worked out when first asked for: the sampler rebuilds matrices far
    // more often than anything reads their consensus.
    _consensus.reset();
}

void PWM::_UpdateLogs() {
    _logMatrix.resize(_matrix.size());
    for (std::size_t k = 0; k < _matrix.size(); ++k)
        _logMatrix[k] = CellLog(_matrix[k]);
}

void PWM::CountRow(const std::array<int, 4>& counts, const std::array<double, 4>& pseudoCounts,
                   double* values, double* logs) {
    BuildRow(counts, pseudoCounts.data(), values);
    for (int j = 0; j < 4; ++j)
        logs[j] = CellLog(values[j]);
}

PWM& PWM::BeginRows(int W, const std::array<double, 4>& pseudoCounts) {
    _pseudoCounts = pseudoCounts;
    _length = std::max(W, 0);
    _matrix.resize(4 * static_cast<std::size_t>(_length));
    _logMatrix.resize(_matrix.size());
    _consensus.reset();
    return *this;
}

// --- Access ---------------------------------------------------------------------------

double PWM::GetValueAt(int i, int j) const {
    if (i < 0 || i >= _length || j < 0 || j > 3) {
        Log::Stream() << "Error\n PWM::GetValueAt() Trying to access index out of range: index = "
                      << i << "," << j << std::endl;
        return -1;
    }
    return _matrix[4 * static_cast<std::size_t>(i) + j];
}

double PWM::GetPseudoCountAt(int j) const {
    if (j < 0 || j > 3) {
        Log::Stream() << "Error\n PWM::GetPseudoCountAt() Trying to access index out of range: "
                         "index = "
                      << j << std::endl;
        return -1;
    }
    return _pseudoCounts[j];
}

const std::string& PWM::GetConsensus() {
    if (!_consensus)
        _ComputeConsensus();
    return *_consensus;
}

char PWM::GetConsensusSymbolAt(int i) {
    if (!_consensus || static_cast<long long>(_consensus->size()) != _length)
        _ComputeConsensus();
    if (i < 0 || i >= _length)
        return 'n';
    return (*_consensus)[i];
}

PWM& PWM::SetConsensus(const std::string& consensus) {
    if (static_cast<long long>(consensus.size()) == _length)
        _consensus = consensus;
    else
        _ComputeConsensus();
    return *this;
}

PWM& PWM::SetID(const std::string& id) {
    _id = id;
    return *this;
}

// --- Summaries ------------------------------------------------------------------------

// IUPAC letter per position: upper case for one nucleotide above 0.66, the lower-case
// two-nucleotide code when the runner-up exceeds 0.33, 'n' otherwise. Ties go to the
// nucleotide met first in A, C, G, T order.
void PWM::_ComputeConsensus() {
    static constexpr char kSingle[] = "ACGT";
    // Indexed by 2*lo + hi - 1 for the pair (lo, hi), lo < hi.
    static constexpr char kPair[] = "mrwsy.k";
    // Worked out in place of the previous one, whose storage is reused.
    std::string& consensus = _consensus ? *_consensus : _consensus.emplace();
    consensus.assign(static_cast<std::size_t>(_length), 'n');
    int bestIndex = 0;
    int secondIndex = 0;
    for (int i = 0; i < _length; ++i) {
        double bestValue = 0;
        double secondValue = 0;
        const double* row = &_matrix[4 * static_cast<std::size_t>(i)];
        for (int j = 0; j < 4; ++j) {
            const double p = row[j];
            if (p > bestValue) {
                secondValue = bestValue;
                secondIndex = bestIndex;
                bestValue = p;
                bestIndex = j;
            } else if (p > secondValue) {
                secondValue = p;
                secondIndex = j;
            }
        }
        if (bestValue > kSingleThreshold) {
            consensus[i] = kSingle[bestIndex];
        } else if (secondValue > kPairThreshold) {
            const int lo = std::min(bestIndex, secondIndex);
            const int hi = std::max(bestIndex, secondIndex);
            consensus[i] = kPair[2 * lo + hi - 1];
        }
    }
}

// 2 bits minus the mean entropy of the positions, in bits. No term is skipped, so a zero
// probability yields not-a-number.
double PWM::ConsensusScore() const {
    const double ln2 = std::log(2.0);
    double sum = 0;
    for (int i = 0; i < _length; ++i)
        for (int j = 0; j < 4; ++j) {
            const double p = _matrix[4 * static_cast<std::size_t>(i) + j];
            sum += (std::log(p) * p) / ln2;
        }
    return 2 + sum / _length;
}

// Mean relative entropy per position against the background frequencies snf, in bits.
double PWM::InformationContent(const double* snf) const {
    const double ln2 = std::log(2.0);
    double sum = 0;
    for (int i = 0; i < _length; ++i)
        for (int j = 0; j < 4; ++j) {
            const double p = _matrix[4 * static_cast<std::size_t>(i) + j];
            sum += ((std::log(p) - std::log(snf[j])) * p) / ln2;
        }
    return sum / _length;
}

// Sum over positions of the largest probability (not of its logarithm).
double PWM::MaxScore() const {
    double total = 0;
    for (int i = 0; i < _length; ++i) {
        double best = 0;
        for (int j = 0; j < 4; ++j)
            best = std::max(best, _matrix[4 * static_cast<std::size_t>(i) + j]);
        total += best;
    }
    return total;
}

// Printed transposed: one line per nucleotide, one tab-terminated column per position.
void PWM::StderrPrintMatrix() const {
    static const std::string kRule(32, '-');
    Log::Stream() << kRule << std::endl;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < _length; ++i)
            Log::Stream() << _matrix[4 * static_cast<std::size_t>(i) + j] << "\t";
        Log::Stream() << std::endl;
    }
    Log::Stream() << kRule << std::endl;
}

// --- Comparison -----------------------------------------------------------------------

// Smallest mean relative entropy per facing position of this matrix against other, over
// every offset that lets the two overhang by at most m positions, reading other on either
// strand. Strict comparisons: a not-a-number mean (no facing positions) never wins.
double PWM::MutualInformation(const PWM& other, int m) const {
    const double ln2 = std::log(2.0);
    // 64-bit offsets: an absurd m must not overflow the window arithmetic.
    const long long WA = _length;
    const long long WB = other.Length();
    double result = 100;
    const long long first = std::min(0LL, WB - WA) - m;
    const long long last = std::max(0LL, WB - WA) + m;
    for (long long s = first; s <= last; ++s) {
        const long long aStart = std::max(0LL, -s);
        const long long aEnd = std::min(WA, WB - s);
        const long long bStart = std::max(0LL, s);
        const long long bEnd = std::min(WB, WA + s);
        const long long n = aEnd - aStart;

        double forward = 0;
        for (long long j = 0; j < n; ++j) {
            const double* p = &_matrix[4 * static_cast<std::size_t>(aStart + j)];
            for (int k = 0; k < 4; ++k) {
                const double q = other.GetValueAt(static_cast<int>(bStart + j), k);
                forward += (p[k] * (std::log(p[k]) - std::log(q))) / ln2;
            }
        }
        double D = forward / static_cast<double>(n);
        if (result > D)
            result = D;

        // The same window of other read from its far end, each nucleotide complemented.
        double reverse = 0;
        for (long long j = 0; j < n; ++j) {
            const double* p = &_matrix[4 * static_cast<std::size_t>(aStart + j)];
            for (int k = 0; k < 4; ++k) {
                const double q = other.GetValueAt(static_cast<int>(bEnd - 1 - j), 3 - k);
                reverse += (p[k] * (std::log(p[k]) - std::log(q))) / ln2;
            }
        }
        D = reverse / static_cast<double>(n);
        if (result > D)
            result = D;
    }
    return result;
}

// Weighted mean over this matrix's positions of the relative entropy against the same
// position of other.
double PWM::WeightedKullbackLeiberDistance(const PWM& other, const std::vector<double>& w) const {
    const double ln2 = std::log(2.0);
    double total = 0;
    double wsum = 0;
    for (int i = 0; i < _length; ++i) {
        const double* p = &_matrix[4 * static_cast<std::size_t>(i)];
        double di = 0;
        for (int k = 0; k < 4; ++k) {
            const double q = other.GetValueAt(i, k);
            di += (p[k] * (std::log(p[k]) - std::log(q))) / ln2;
        }
        total += w[i] * di;
        wsum += w[i];
    }
    return total / wsum;
}

// --- Derived matrices -----------------------------------------------------------------

std::unique_ptr<PWM> PWM::SubMatrix(int start, int len) const {
    const long long W = _length;
    if (start < 0 || start > W || len < 0 || len > W || static_cast<long long>(start) + len > W) {
        Log::Stream() << "Warning PWM::SubMatrix: Unable to create submatrix, index out of bounds."
                      << std::endl;
        return nullptr;
    }
    ValueRows rows(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i)
        for (int j = 0; j < 4; ++j)
            rows[i][j] = _matrix[4 * static_cast<std::size_t>(start + i) + j];
    return std::make_unique<PWM>(len, rows);
}

// The motif of the opposite strand over positions end-len+1..end: positions reversed,
// nucleotides complemented.
std::unique_ptr<PWM> PWM::ReverseSubMatrix(int end, int len) const {
    const long long W = _length;
    bool accepted;
    if (len == 0)
        accepted = end >= -1 && end <= W;
    else
        accepted =
            len > 0 && len <= W && static_cast<long long>(end) - len + 1 >= 0 && end <= W - 1;
    if (!accepted) {
        Log::Stream() << "Warning PWM::ReverseSubMatrix: Unable to create submatrix, index out of "
                         "bounds."
                      << std::endl;
        return nullptr;
    }
    ValueRows rows(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i)
        for (int j = 0; j < 4; ++j)
            rows[i][j] = _matrix[4 * static_cast<std::size_t>(end - i) + (3 - j)];
    return std::make_unique<PWM>(len, rows);
}

// Each position in turn is exchanged with one drawn from the whole matrix. The consensus
// is deliberately left as it was.
void PWM::ShuffleMatrix() {
    // The consensus stays that of the rows before the shuffle.
    if (!_consensus)
        _ComputeConsensus();
    for (int i = 0; i < _length; ++i) {
        const int r = RandomPosition(_length);
        if (r == i)
            continue;
        for (int j = 0; j < 4; ++j) {
            std::swap(_matrix[4 * static_cast<std::size_t>(i) + j],
                      _matrix[4 * static_cast<std::size_t>(r) + j]);
            std::swap(_logMatrix[4 * static_cast<std::size_t>(i) + j],
                      _logMatrix[4 * static_cast<std::size_t>(r) + j]);
        }
    }
}

std::unique_ptr<PWM> PWM::NewShuffledMatrix() const {
    std::vector<int> perm(static_cast<std::size_t>(_length));
    for (int i = 0; i < _length; ++i)
        perm[i] = i;
    for (int i = 0; i < _length; ++i) {
        const int r = RandomPosition(_length);
        std::swap(perm[r], perm[i]);
    }
    ValueRows rows(static_cast<std::size_t>(_length));
    for (int i = 0; i < _length; ++i)
        for (int j = 0; j < 4; ++j)
            rows[i][j] = _matrix[4 * static_cast<std::size_t>(perm[i]) + j];
    return std::make_unique<PWM>(_length, rows);
}
