#pragma once

#include "SiteCaller.h"

// Calls sites whose posterior under the segmentation model reaches a threshold, with site
// rates fitted per part of a sequence (see SiteCalls.h). The default rule.
class PosteriorSiteCaller final : public SiteCaller {
  public:
    // rateParts: parts of a sequence with a site rate of their own; rateRounds: rounds of
    // fitting the rates.
    explicit PosteriorSiteCaller(double threshold, int rateParts = 10, int rateRounds = 5)
        : _threshold(threshold), _rateParts(rateParts), _rateRounds(rateRounds) {}

    std::string Label() const override;
    MotifCalls CallAll(const SequencePart& all, const RefinedMotif& motif) const override;
    HeldOutCalls CallHeldOut(const SequencePart& learning, const SequencePart& heldOut,
                             const RefinedMotif& motif) const override;

  private:
    SiteRates _FitRates(const SequenceSet& set, const ScoringMatrix& matrix, double fraction) const;

    double _threshold;
    int _rateParts;
    int _rateRounds;
};
