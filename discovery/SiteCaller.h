#pragma once

#include <string>

#include "SequencePart.h"
#include "SiteCalls.h"
#include "ZoopsRefinement.h"

// A rule that decides which windows are sites of a reported motif. Each rule owns its
// settings (its threshold, and whatever it fits along the way) and does two things: call the
// motif's sites in every sequence, with the false-discovery rate and p-value the shuffled
// control gives; and count the calls in sequences the motif was not learnt from, against
// their shuffled copies, for the held-out figures. Rules are chosen through SiteCallRules().

// The calls of the reported motif in every sequence.
struct MotifCalls {
    CallSummary summary; // with the rule's label
    SiteRates siteRates; // what the posterior rule fitted; flat for a rule that fits none
};

struct HeldOutCalls {
    int calls = 0;        // in the held-out sequences
    int controlCalls = 0; // in all their shuffled copies together
};

class SiteCaller {
  public:
    virtual ~SiteCaller() = default;

    // What the result file prints after "threshold: ", as in "posterior>=0.70" or "q<=0.05".
    virtual std::string Label() const = 0;

    virtual MotifCalls CallAll(const SequencePart& all, const RefinedMotif& motif) const = 0;

    // The calls of `motif`, learnt from `learning`, in the sequences `heldOut` holds and in
    // their shuffled copies; anything the rule fits is fitted on `learning` alone.
    virtual HeldOutCalls CallHeldOut(const SequencePart& learning, const SequencePart& heldOut,
                                     const RefinedMotif& motif) const = 0;

    // Threads a rule may spread its work over; its calls are the same on any number.
    void SetThreads(int threads) { _threads = threads < 1 ? 1 : threads; }

  protected:
    int _threads = 1;
};
