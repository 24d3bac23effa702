/*
 * Both methods hand the sequences, their control and the motif's matrix to CallByQValue with the
 * same level; CallHeldOut reduces the result to two counts.
 */
#include "QValueSiteCaller.h"

#include <cstdio>

std::string QValueSiteCaller::Label() const {
    char text[64];
    std::snprintf(text, sizeof text, "q<=%.3g", _level);
    return text;
}

MotifCalls QValueSiteCaller::CallAll(const SequencePart& all, const RefinedMotif& motif) const {
    MotifCalls calls;
    calls.summary = CallByQValue(all.Set(), all.Control(), all.Copies(),
                                 ScoringMatrix(motif.probabilities), _level);
    calls.summary.label = Label();
    return calls;
}

// The learning part is left unnamed because this rule fits nothing beforehand: the held-out part
// is judged against its own control.
HeldOutCalls QValueSiteCaller::CallHeldOut(const SequencePart&, const SequencePart& heldOut,
                                           const RefinedMotif& motif) const {
    const CallSummary summary = CallByQValue(heldOut.Set(), heldOut.Control(), heldOut.Copies(),
                                             ScoringMatrix(motif.probabilities), _level);
    HeldOutCalls calls;
    calls.calls = static_cast<int>(summary.sites.size());
    calls.controlCalls = summary.controlCalls;
    return calls;
}
