#pragma once

#include <functional>
#include <vector>

#include "RestartCandidate.h"
#include "ScoringMatrix.h"

// The decisions a search takes on its candidates, always in candidate order, so that they
// never depend on which candidate was computed first or where: which motif each candidate
// reached (its group), which group and which candidate are the best, when restarting may
// stop, and how many restarts support the reported motif.
//
// A group is a motif several candidates refined to. A candidate is compared with each
// group's best member, not with the member that opened it, so a group follows its motif as
// better versions of it arrive.

// Whether a candidate's matrix is the motif of a group's best member (in discovery:
// SameMotif).
using Resemblance =
    std::function<bool(const ProbabilityRows& groupBest, const ProbabilityRows& candidate)>;

struct CandidateGroups {
    std::vector<int> bestMember; // candidate index of each group's best member
    std::vector<int> restarts;   // restarts in each group; word seeds are no support
};

// Puts the last of `candidates`, the newest in candidate order, in the first group whose
// best member it resembles, or in a new group, and sets its `group`; a candidate that found
// nothing joins no group. Returns whether it opened a group.
bool JoinGroup(CandidateGroups& groups, std::vector<RestartCandidate>& candidates,
               const Resemblance& resembles);

// The group whose best member has the largest excess (the first of equals); -1 before any.
int BestGroup(const CandidateGroups& groups, const std::vector<RestartCandidate>& candidates);

// After the candidates so far (of `total`): the best group when it has been reached by
// stopAtSupport restarts and restarting stops, or -1 to go on. Never stops with
// stopAtSupport 0, with restarts given from elsewhere (a merged search uses them all, to
// equal one process that ran every restart), or after the last candidate (nothing is left).
int GroupThatStops(const CandidateGroups& groups, const std::vector<RestartCandidate>& candidates,
                   int total, int stopAtSupport, bool restartsGiven);

// The found candidate that separates input from control best (the smallest separation;
// between equals the largest excess, then the first); null when none found.
const RestartCandidate* Best(const std::vector<RestartCandidate>& candidates);

struct Support {
    int support = 0;     // restarts in the group of the reported candidate
    int restartsRun = 0; // restarts among the candidates
};
Support SupportOf(const std::vector<RestartCandidate>& candidates, const RestartCandidate& best);
