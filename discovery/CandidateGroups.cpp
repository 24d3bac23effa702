#include "CandidateGroups.h"

bool JoinGroup(CandidateGroups& groups, std::vector<RestartCandidate>& candidates,
               const Resemblance& resembles) {
    const int index = static_cast<int>(candidates.size()) - 1;
    RestartCandidate& candidate = candidates[index];
    if (!candidate.found)
        return false;
    for (std::size_t g = 0; g < groups.bestMember.size(); ++g) {
        if (resembles(candidates[groups.bestMember[g]].refined.probabilities,
                      candidate.refined.probabilities)) {
            candidate.group = static_cast<int>(g);
            break;
        }
    }
    // A candidate has to arrive with a negative group, which is how a failed comparison with every
    // group is recognised.
    const bool opened = candidate.group < 0;
    if (opened) {
        candidate.group = static_cast<int>(groups.bestMember.size());
        groups.bestMember.push_back(index);
        // The new group starts at zero restarts because the opener is counted below, and only if
        // it is a restart.
        groups.restarts.push_back(0);
    } else if (candidate.excess > candidates[groups.bestMember[candidate.group]].excess) {
        groups.bestMember[candidate.group] = index;
    }
    if (candidate.seedWord.empty())
        ++groups.restarts[candidate.group];
    return opened;
}

int BestGroup(const CandidateGroups& groups, const std::vector<RestartCandidate>& candidates) {
    int best = -1;
    for (std::size_t g = 0; g < groups.bestMember.size(); ++g)
        if (best < 0 ||
            candidates[groups.bestMember[g]].excess > candidates[groups.bestMember[best]].excess)
            best = static_cast<int>(g);
    return best;
}

int GroupThatStops(const CandidateGroups& groups, const std::vector<RestartCandidate>& candidates,
                   int total, int stopAtSupport, bool restartsGiven) {
    if (stopAtSupport <= 0 || restartsGiven || static_cast<int>(candidates.size()) >= total)
        return -1;
    const int best = BestGroup(groups, candidates);
    return best >= 0 && groups.restarts[best] >= stopAtSupport ? best : -1;
}

const RestartCandidate* Best(const std::vector<RestartCandidate>& candidates) {
    const RestartCandidate* best = nullptr;
    for (const RestartCandidate& candidate : candidates) {
        if (!candidate.found)
            continue;
        if (best == nullptr || candidate.separation < best->separation ||
            (candidate.separation == best->separation && candidate.excess > best->excess))
            best = &candidate;
    }
    return best;
}

Support SupportOf(const std::vector<RestartCandidate>& candidates, const RestartCandidate& best) {
    Support support;
    for (const RestartCandidate& candidate : candidates) {
        if (!candidate.seedWord.empty())
            continue;
        // Restarts that found nothing still count as run, so support of 4 out of 10 may include
        // failures among the other 6.
        ++support.restartsRun;
        if (candidate.group == best.group)
            ++support.support;
    }
    return support;
}
