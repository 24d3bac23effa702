#pragma once

#include "SiteCaller.h"

// Calls the best windows whose q-value, against the shuffled control, is at most a chosen
// false-discovery rate (see SiteCalls.h).
class QValueSiteCaller final : public SiteCaller {
  public:
    explicit QValueSiteCaller(double level) : _level(level) {}

    std::string Label() const override;
    MotifCalls CallAll(const SequencePart& all, const RefinedMotif& motif) const override;
    HeldOutCalls CallHeldOut(const SequencePart& learning, const SequencePart& heldOut,
                             const RefinedMotif& motif) const override;

  private:
    double _level;
};
