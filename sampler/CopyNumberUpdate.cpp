#include "CopyNumberUpdate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

// Open-ended passes stop once the top copy number is this unlikely.
constexpr double kNegligibleCopyProbability = 0.001;

// A likelihood the copy-number passes cannot use: the copy number then counts as impossible.
bool IsUnusableLikelihood(double v) {
    return std::isinf(v) || std::isnan(v) || v < -std::numeric_limits<double>::max();
}

} // namespace

CopyNumberUpdate::CopyNumberUpdate(ComputationScratch& scratch, int L, int W, double B)
    : _scratch(scratch), _L(L), _W(W), _B(B) {}

void CopyNumberUpdate::AddStrand(const double* weights, std::vector<double>& probabilities,
                                 double logScale, const double* windowSum) {
    if (_strands == 2)
        return;
    _weights[_strands] = weights;
    _logScale[_strands] = logScale;
    _windowSums[_strands] = windowSum;
    _probabilities[_strands] = &probabilities;
    ++_strands;
}

void CopyNumberUpdate::_Reserve(int levels) {
    if (static_cast<int>(_scratch.logLikelihoods.size()) <= levels) {
        _scratch.logLikelihoods.resize(levels + 1);
        _scratch.logRatios.resize(levels + 1);
    }
}

// B + ln R(n), where R(n) is the mean weight of the placements of n sites: their summed
// weight divided by their number, in logarithms (VELDARINE::ComputeNInstancesProbability).
double CopyNumberUpdate::_LogLikelihood(int s, int n) {
    const double total = _scratch.sums.Total(s, n);
    if (!(total < std::numeric_limits<double>::infinity()))
        _overflowed[s] = true;
    double logRatio =
        total == 0.0 ? kNegativeInfinity : std::log(total) - _scratch.LogPlacementCount(_L, _W, n);
    // Scaled weights: each of the n sites of a placement lost the factor exp(logScale).
    if (_logScale[s] != 0.0)
        logRatio += n * _logScale[s];
    _scratch.logRatios[n] = logRatio;
    return _B + logRatio;
}

// Posteriors of copy numbers 0..n from l(0..n) and ln prior(0..n). B is factored out of
// the sum so that the exponentials stay in range; it cancels in every posterior.
void CopyNumberUpdate::_Posteriors(int n, const double* logPrior,
                                   std::vector<double>& probabilities) {
    if (static_cast<int>(_scratch.logTerms.size()) <= n)
        _scratch.logTerms.resize(n + 1);
    double* terms = _scratch.logTerms.data();
    const double* logLikelihoods = _scratch.logLikelihoods.data();
    double sum = 0.0;
    for (int k = 0; k <= n; ++k) {
        terms[k] = logLikelihoods[k] + logPrior[k];
        sum += std::exp(terms[k] - _B);
    }
    double logSum = _B + std::log(sum);
    if (!(sum < std::numeric_limits<double>::infinity())) {
        // A copy number far likelier than none: factor out the largest term instead of B.
        double largest = terms[0];
        for (int k = 1; k <= n; ++k)
            largest = std::max(largest, terms[k]);
        double scaled = 0.0;
        for (int k = 0; k <= n; ++k)
            scaled += std::exp(terms[k] - largest);
        logSum = largest + std::log(scaled);
    }
    if (static_cast<int>(probabilities.size()) <= n)
        probabilities.resize(n + 1, 0.0);
    for (int k = 0; k <= n; ++k)
        probabilities[k] = std::exp(terms[k] - logSum);
}

void CopyNumberUpdate::OpenEnded(double p, int& levelHint) {
    for (int s = 0; s < _strands; ++s) {
        std::vector<double>& probabilities = *_probabilities[s];
        if (probabilities.empty())
            probabilities.push_back(0.0);
        probabilities[0] = 1.0;
    }
    if (_strands == 0 || _W < 1)
        return;
    _scratch.sums.Begin(_strands, _weights, _L, _W, _windowSums);
    int updates = 0;
    int steps = 0;
    for (int s = 0; s < _strands; ++s) {
        const int taken = _Pass(p, s, updates, levelHint);
        updates += taken;
        steps = std::max(steps, taken);
    }
    if (steps > 0)
        levelHint = steps;
}

// The open-ended pass of strand s: copy numbers n = 1, 2, ... while their sites fit and
// the last one got a posterior of at least 0.001. Returns the number of steps taken, each
// of which rescaled the prior once.
//
// Only the posteriors of the last step are kept, so only they are formed exactly; the
// earlier steps need nothing but the decision whether P(n) reaches 0.001. That decision is
// taken from the same posterior computed a cheaper way (the unscaled prior and one
// exponential per step), which agrees with the exact value to far better than the margin
// used here; only when the two could lie on different sides of 0.001 is the exact
// posterior formed to decide.
int CopyNumberUpdate::_Pass(double p, int s, int updatesBefore, int levelHint) {
    std::vector<double>& probabilities = *_probabilities[s];
    const int levels = _scratch.sums.MaxLevel();
    _Reserve(levels + 1);
    _scratch.logLikelihoods[0] = _B;
    const double* logUnscaled = _scratch.LogUnscaledPrior(p, 1);
    double approximateSum = std::exp(logUnscaled[0]);
    // The magnitudes whose rounding the exact posteriors carry: the margin grows with them.
    const double magnitude =
        std::fabs(_B) + std::fabs(logUnscaled[0]) + std::fabs(logUnscaled[1]) + 64.0;
    double largestLogRatio = 0.0;

    int steps = 0;
    int lastUsable = 0;
    int exactStep = 0; // the step whose exact posteriors are in place
    double last = 1.0;
    // n sites fit as long as n * W <= L: a strand exactly W long holds one.
    for (int n = 1; n * _W <= _L && last >= kNegligibleCopyProbability; ++n) {
        ++steps;
        if (n > _scratch.sums.Levels())
            _scratch.sums.ExtendTo(std::max(n, levelHint));
        const double v = _LogLikelihood(s, n);
        if (IsUnusableLikelihood(v)) {
            // n copies are impossible; 0..n-1 keep the posteriors of the previous step.
            last = 0.0;
            continue;
        }
        _scratch.logLikelihoods[n] = v;
        lastUsable = n;

        const double logRatio = _scratch.logRatios[n];
        largestLogRatio = std::max(largestLogRatio, std::fabs(logRatio));
        const double logTerm = logRatio + _scratch.LogUnscaledPrior(p, n)[n];
        const double term = std::exp(logTerm);
        approximateSum += term;
        const double approximate = term / approximateSum;
        const double margin = 1e-9 + 1e-14 * (magnitude + largestLogRatio + 2.0 * n);
        const bool trusted = logTerm < 700.0 && std::isfinite(approximateSum);
        if (trusted && approximate >= kNegligibleCopyProbability * (1.0 + margin)) {
            last = approximate;
        } else if (trusted && approximate < kNegligibleCopyProbability * (1.0 - margin)) {
            last = 0.0;
        } else {
            _Posteriors(n, _scratch.LogPassPrior(p, updatesBefore, n), probabilities);
            exactStep = n;
            last = probabilities[n];
        }
    }
    if (lastUsable >= 1 && exactStep != lastUsable)
        _Posteriors(lastUsable, _scratch.LogPassPrior(p, updatesBefore, lastUsable), probabilities);
    return steps;
}

void CopyNumberUpdate::Bounded(int M, double p) {
    if (_strands == 0)
        return;
    _scratch.sums.Begin(_strands, _weights, _L, std::max(_W, 1), _windowSums);
    for (int s = 0; s < _strands; ++s)
        _Bound(M, p, s);
}

void CopyNumberUpdate::_Bound(int M, double p, int s) {
    std::vector<double>& probabilities = *_probabilities[s];
    if (static_cast<int>(probabilities.size()) < M + 1)
        probabilities.resize(M + 1, 0.0);
    std::fill(probabilities.begin(), probabilities.end(), 0.0);
    probabilities[0] = 1.0;
    if (_W < 1)
        return;
    int top = 0;
    while (top < M && (top + 1) * _W <= _L)
        ++top;
    _Reserve(top);
    _scratch.logLikelihoods[0] = _B;
    _scratch.sums.ExtendTo(top);

    int lastUsable = 0;
    for (int n = 1; n <= top; ++n) {
        const double v = _LogLikelihood(s, n);
        if (IsUnusableLikelihood(v)) {
            // An impossible copy number also carries no weight in the posteriors of the
            // larger copy numbers evaluated after it.
            _scratch.logLikelihoods[n] = kNegativeInfinity;
        } else {
            _scratch.logLikelihoods[n] = v;
            lastUsable = n;
        }
    }
    // The probabilities are those of the last copy number with a finite likelihood.
    if (lastUsable >= 1)
        _Posteriors(lastUsable, _scratch.LogUnscaledPrior(p, lastUsable), probabilities);
}
