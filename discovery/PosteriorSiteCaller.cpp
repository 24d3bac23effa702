#include "PosteriorSiteCaller.h"

#include <cstdio>

namespace {

// The site rate that a fraction of sequences holding one site suggests: the refined motif's
// fraction starts the fit.
double StartRate(const SequenceSet& set, double fraction) {
    double windows = 0.0;
    int eligible = 0;
    for (int i = 0; i < set.Size(); ++i) {
        if (set.Windows(i) > 0) {
            windows += set.Windows(i);
            ++eligible;
        }
    }
    // Turns sites per sequence into sites per window: a fraction of 0.5 over 100 sequences of 200
    // windows each gives 50 / 20000 = 0.0025. Sequences too short for a window count on neither
    // side.
    return windows > 0 ? fraction * eligible / windows : 0.0;
}

} // namespace

std::string PosteriorSiteCaller::Label() const {
    char text[64];
    std::snprintf(text, sizeof text, "posterior>=%.2f", _threshold);
    return text;
}

SiteRates PosteriorSiteCaller::_FitRates(const SequenceSet& set, const ScoringMatrix& matrix,
                                         double fraction) const {
    return FitSiteRates(set, matrix, StartRate(set, fraction), _rateParts, _rateRounds,
                        kRateShrinkSites, _threads);
}

MotifCalls PosteriorSiteCaller::CallAll(const SequencePart& all, const RefinedMotif& motif) const {
    const ScoringMatrix matrix(motif.probabilities);
    MotifCalls calls;
    calls.siteRates = _FitRates(all.Set(), matrix, motif.fraction);
    calls.summary = CallByPosteriorWithControl(all.Set(), all.Control(), all.Copies(), matrix,
                                               calls.siteRates, _threshold, _threads);
    calls.summary.label = Label();
    return calls;
}

HeldOutCalls PosteriorSiteCaller::CallHeldOut(const SequencePart& learning,
                                              const SequencePart& heldOut,
                                              const RefinedMotif& motif) const {
    const ScoringMatrix matrix(motif.probabilities);
    const SiteRates rates = _FitRates(learning.Set(), matrix, motif.fraction);
    HeldOutCalls calls;
    calls.calls = static_cast<int>(
        CallByPosterior(heldOut.Set(), matrix, rates, _threshold, _threads).size());
    calls.controlCalls = static_cast<int>(
        CallByPosterior(heldOut.Control(), matrix, rates, _threshold, _threads).size());
    return calls;
}
