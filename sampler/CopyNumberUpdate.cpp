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

// The bounded pass of strand s: copy numbers 1..M (as far as their sites fit), keeping the
// posteriors of the last one with a finite likelihood.
//
// Only a few copy numbers ever carry weight, but M may allow hundreds (-M near the sequence
// length), each costing a sweep. So from the 16th copy number on, the pass stops as soon as
// it can prove (checking every few copy numbers) that the copy numbers left could not
// change the result: every term they
// would add to the normalising sum is below 2^-100 of it (so the sum stays the same double,
// and so does every posterior already formed), and their own posteriors would be that small
// too (too small to move the rounded mean copy number, or the tail sums of the
// log-likelihood, by a single bit). The proof is an upper bound on the summed weight of the
// placements of J sites, from the generating function of all placements (below).
void CopyNumberUpdate::_Bound(int M, double p, int s) {
    std::vector<double>& probabilities = *_probabilities[s];
    if (_W < 1) {
        if (probabilities.size() < 2)
            probabilities.resize(2, 0.0);
        std::fill(probabilities.begin(), probabilities.end(), 0.0);
        probabilities[0] = 1.0;
        return;
    }
    int top = 0;
    while (top < M && (top + 1) * _W <= _L)
        ++top;
    // Entries past the last copy number that fits stay 0; they are not held.
    if (static_cast<int>(probabilities.size()) < top + 1)
        probabilities.resize(std::max(top, 1) + 1, 0.0);
    std::fill(probabilities.begin(), probabilities.end(), 0.0);
    probabilities[0] = 1.0;
    _Reserve(top);
    _scratch.logLikelihoods[0] = _B;
    _scratch.logRatios[0] = 0.0;
    const double* logPrior = _scratch.LogUnscaledPrior(p, std::max(top, 1));

    int lastUsable = 0;
    int evaluated = 0;
    int nextCheck = kFirstRemainderCheck;
    bool generatingFunction = false;
    while (evaluated < top) {
        const int target = top > kFirstRemainderCheck ? std::min(top, nextCheck) : top;
        _scratch.sums.ExtendTo(target);
        for (int n = evaluated + 1; n <= target; ++n) {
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
        evaluated = target;
        if (evaluated < top) {
            if (!generatingFunction) {
                _PlacementGeneratingFunction(s);
                generatingFunction = true;
            }
            if (_RemainderNegligible(s, evaluated, top, logPrior))
                break;
            nextCheck += kRemainderCheckStep;
        }
    }
    // The probabilities are those of the last copy number with a finite likelihood.
    if (lastUsable >= 1)
        _Posteriors(lastUsable, _scratch.LogUnscaledPrior(p, lastUsable), probabilities);
}

// ln Z(z) = ln sum over every placement (any number of sites, none included) of z^sites
// times the product of the weights, for a grid of z. Z(z) >= S_J z^J for every J, so
// S_J <= Z(z) / z^J: the bound is tight for the z at which placements of J sites dominate
// Z, and the grid takes the best of its values. Computed from the last start down,
// D(x) = D(x + 1) + z w[x] D(x + W) with D = 1 past the last start, kept in range by
// exact powers of two.
void CopyNumberUpdate::_PlacementGeneratingFunction(int s) {
    const double* w = _weights[s];
    const int last = _L - _W;
    const int ringRows = _W + 1;
    constexpr int G = kGridSize;
    std::vector<double>& ring = _scratch.generatingRing;
    if (ring.size() < static_cast<std::size_t>(ringRows) * G)
        ring.resize(static_cast<std::size_t>(ringRows) * G);
    std::fill(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ringRows) * G, 1.0);
    double z[G];
    double logScale[G];
    for (int g = 0; g < G; ++g) {
        z[g] = std::exp(kGridLow + g * kGridStep);
        logScale[g] = 0.0;
    }
    constexpr double kLarge = 0x1p900;
    const double logLarge = 900.0 * std::log(2.0);
    // Every z at once: the chains of the grid run side by side. Ring rows of x, x + 1, x + W.
    int here = last % ringRows;
    int after = (last + 1) % ringRows;
    int further = (last + _W) % ringRows;
    for (int x = last; x >= 0; --x) {
        double* __restrict d = ring.data() + static_cast<std::size_t>(here) * G;
        const double* __restrict next = ring.data() + static_cast<std::size_t>(after) * G;
        const double* __restrict far = ring.data() + static_cast<std::size_t>(further) * G;
        const double weight = w[x];
        double largest = 0.0;
        for (int g = 0; g < G; ++g) {
            d[g] = next[g] + z[g] * weight * far[g];
            largest = std::max(largest, d[g]);
        }
        if (largest > kLarge) {
            for (int g = 0; g < G; ++g) {
                if (!(d[g] > kLarge))
                    continue;
                for (int row = 0; row < ringRows; ++row)
                    ring[static_cast<std::size_t>(row) * G + g] *= 0x1p-900;
                logScale[g] += logLarge;
            }
        }
        here = here == 0 ? ringRows - 1 : here - 1;
        after = after == 0 ? ringRows - 1 : after - 1;
        further = further == 0 ? ringRows - 1 : further - 1;
    }
    // D(0) is in ring row 0 (the ring starts at 1 everywhere: no start, only the empty
    // placement).
    const double* d0 = ring.data();
    for (int g = 0; g < G; ++g)
        _logGeneratingFunction[s][g] = std::log(d0[g]) + logScale[g];
}

bool CopyNumberUpdate::_RemainderNegligible(int s, int n, int top, const double* logPrior) {
    // ln of the normalising sum so far, in the units of the posteriors' terms (B factored
    // out): sum over k <= n of prior(k) R(k).
    double largest = kNegativeInfinity;
    for (int k = 0; k <= n; ++k)
        if (k == 0 || std::isfinite(_scratch.logLikelihoods[k]))
            largest = std::max(largest, _scratch.logRatios[k] + logPrior[k]);
    double sum = 0.0;
    for (int k = 0; k <= n; ++k)
        if (k == 0 || std::isfinite(_scratch.logLikelihoods[k]))
            sum += std::exp(_scratch.logRatios[k] + logPrior[k] - largest);
    const double logPartial = largest + std::log(sum);
    // Below 2^-100 of it, with a margin for the rounding of the bound itself.
    const double threshold = logPartial - 100.0 * std::log(2.0) - 1.0;
    // For each J the best z of the grid: ln Z(z) is convex in ln z, so ln Z(z) - J ln z is
    // too, and the best grid point only moves towards larger z as J grows.
    const double* logZ = _logGeneratingFunction[s];
    int g = 0;
    for (int J = n + 1; J <= top; ++J) {
        auto at = [&](int k) { return logZ[k] - J * (kGridLow + k * kGridStep); };
        while (g + 1 < kGridSize && at(g + 1) <= at(g))
            ++g;
        const double bound =
            logPrior[J] + at(g) - _scratch.LogPlacementCount(_L, _W, J) + J * _logScale[s];
        if (!(bound <= threshold))
            return false;
    }
    return true;
}
