// The decisions on a search's candidates: groups, the best candidate and group, support, and
// when restarting stops. Candidates here are points on a line (a one-column matrix whose
// first cell is the position); two resemble each other within a distance of 1, which, unlike
// a label, lets a group drift as its best member changes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CandidateGroups.h"

namespace {

struct Row {
    double position;
    double excess;
    char kind = 'r';         // r: a restart that found a motif, w: a word seed, -: found nothing
    double separation = 0.0; // ln p of telling input from control: lower separates better
};

std::vector<RestartCandidate> Candidates(const std::vector<Row>& rows) {
    std::vector<RestartCandidate> candidates;
    for (const Row& row : rows) {
        RestartCandidate candidate;
        candidate.found = row.kind != '-';
        candidate.seedWord = row.kind == 'w' ? "ACGTAC" : "";
        candidate.refined.probabilities = {{row.position, 0.0, 0.0, 0.0}};
        candidate.excess = row.excess;
        candidate.separation = row.separation;
        candidates.push_back(candidate);
    }
    return candidates;
}

// The bound is inclusive: position 1 is near both 0 and 2, which the case of a candidate near two
// groups relies on. Nearness is not transitive either: 0 and 0.9 are near, 0.9 and 1.8 are near, 0
// and 1.8 are not. Both matrices need at least one row.
bool Near(const ProbabilityRows& a, const ProbabilityRows& b) {
    return std::fabs(a[0][0] - b[0][0]) <= 1.0;
}

// Hands the candidates over one by one, as a search does; stops where the decision says so.
struct Search {
    std::vector<RestartCandidate> candidates;
    CandidateGroups groups;
    std::string opened;    // 'n' for a candidate that opened a group, '.' otherwise
    int stoppedAfter = -1; // candidate index
    int stoppingGroup = -1;
};

// After a stop the returned search holds only the candidates up to the one that caused it, so
// later rows leave no trace in the groups. A stopAtSupport of 0 lets all rows through.
Search RunSearch(const std::vector<Row>& rows, int stopAtSupport, bool given = false,
                 int total = -1) {
    // A total above the number of rows makes the last row look as if more were to come. Three
    // equal restarts with a support of 3 stop at index 2 when the total is 4, but not when it is
    // 3.
    if (total < 0)
        total = static_cast<int>(rows.size());
    Search search;
    for (RestartCandidate& candidate : Candidates(rows)) {
        // The new candidate has to be in the list before JoinGroup runs, since the list is all
        // that call is given. The group is then read back from this copy, not from the loop's own
        // candidate.
        search.candidates.push_back(candidate);
        search.opened += JoinGroup(search.groups, search.candidates, Near) ? 'n' : '.';
        // Asked after every join, because a new candidate can change both the best group and its
        // support. A negative answer means go on.
        search.stoppingGroup =
            GroupThatStops(search.groups, search.candidates, total, stopAtSupport, given);
        if (search.stoppingGroup >= 0) {
            search.stoppedAfter = static_cast<int>(search.candidates.size()) - 1;
            break;
        }
    }
    return search;
}

std::vector<int> GroupsOf(const std::vector<RestartCandidate>& candidates) {
    std::vector<int> groups;
    for (const RestartCandidate& candidate : candidates)
        groups.push_back(candidate.group);
    return groups;
}

TEST(CandidateGroupsTest, GroupsBestCandidateAndSupport) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<int> groups;
        std::string opened;
        std::vector<int> bestMembers;
        int bestGroup;
        int best; // candidate index, -1: none
        int support, restartsRun;
    };
    const std::vector<Case> cases = {
        {"two motifs; the second has the best candidate",
         {{0, 1}, {5, 4}, {0.5, 2}, {0.2, 1}},
         {0, 1, 0, 0},
         "nn..",
         {2, 1},
         1,
         1,
         1,
         4},
        {"a group follows its best member: 1.8 is near the best (0.9), not near the opener (0)",
         {{0, 1}, {0.9, 3}, {1.8, 2}, {2.5, 5}},
         {0, 0, 0, 1},
         "n..n",
         {1, 3},
         1,
         3,
         1,
         4},
        {"a candidate near two groups joins the first",
         {{0, 1}, {2, 3}, {1, 2}},
         {0, 1, 0},
         "nn.",
         {2, 1},
         1,
         1,
         1,
         3},
        {"equal excess: the first candidate and the first group stay best",
         {{0, 2}, {5, 2}, {0.1, 2}},
         {0, 1, 0},
         "nn.",
         {0, 1},
         0,
         0,
         2,
         3},
        {"the reported candidate separates best, though groups follow the excess",
         {{0, 5, 'r', -2}, {0.5, 1, 'r', -9}, {5, 3, 'r', -9}, {5.5, 4, 'w', -4}},
         {0, 0, 1, 1},
         "n.n.",
         {0, 3},
         0,
         2, // -9 twice: the larger excess of the two
         1,
         3},
        {"word seeds join groups but are no restarts and no support",
         {{0, 3, 'w'}, {0.2, 1}, {4, 2, 'w'}, {0.1, 1}},
         {0, 0, 1, 0},
         "n.n.",
         {0, 2},
         0,
         0,
         2,
         2},
        {"a word seed reported: support counts the restarts of its group",
         {{4, 1}, {0, 5, 'w'}, {0.3, 1}, {4.2, 1}, {0.1, 2}},
         {0, 1, 1, 0, 1},
         "nn...",
         {0, 1},
         1,
         1,
         2,
         4},
        {"restarts that found nothing join no group, yet count as run",
         {{9, 9, '-'}, {0, 1}, {9, 9, '-'}},
         {-1, 0, -1},
         ".n.",
         {1},
         0,
         1,
         1,
         3},
        {"nothing found", {{0, 1, '-'}, {0, 2, '-'}}, {-1, -1}, "..", {}, -1, -1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Search search = RunSearch(c.rows, 0);
        EXPECT_EQ(GroupsOf(search.candidates), c.groups);
        EXPECT_EQ(search.opened, c.opened);
        EXPECT_EQ(search.groups.bestMember, c.bestMembers);
        EXPECT_EQ(BestGroup(search.groups, search.candidates), c.bestGroup);
        const RestartCandidate* best = Best(search.candidates);
        if (c.best < 0) {
            EXPECT_EQ(best, nullptr);
            continue;
        }
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best - search.candidates.data(), c.best);
        const Support support = SupportOf(search.candidates, *best);
        EXPECT_EQ(support.support, c.support);
        EXPECT_EQ(support.restartsRun, c.restartsRun);
    }
}

// Stopping needs the leading group itself to have the support. In the case that reaches it later,
// group 0 has its third restart at index 3 but group 1 leads with an excess of 9; its own restarts
// at 2, 4 and 5 end the search at 5.
TEST(CandidateGroupsTest, RestartingStopsOnceTheBestGroupHasEnoughRestarts) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int stopAtSupport;
        bool given;
        int total; // -1: as many as the rows
        // Both are -1 when the search runs through all its rows.
        int stoppedAfter, stoppingGroup;
    };
    const std::vector<Case> cases = {
        {"three restarts reach the best motif",
         {{0, 1}, {5, 0.5}, {0, 2}, {0, 1}, {5, 0.5}},
         3,
         false,
         -1,
         3,
         0},
        {"the support that stops may be smaller", {{0, 1}, {0, 1}, {5, 0.5}}, 2, false, -1, 1, 0},
        {"word seeds are no support",
         {{0, 1, 'w'}, {0, 1, 'w'}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
         3,
         false,
         -1,
         4,
         0},
        {"a well-supported motif that is not the best does not stop",
         {{0, 1}, {0, 1}, {5, 9}, {0, 1}, {0, 1}},
         3,
         false,
         -1,
         -1,
         -1},
        {"the best motif reaches the support later",
         {{0, 1}, {0, 1}, {5, 9}, {0, 1}, {5, 9}, {5, 9}, {0, 1}},
         3,
         false,
         -1,
         5,
         1},
        {"equal excess: the first group is the best, however many reach the second",
         {{0, 2}, {5, 2}, {5, 2}, {5, 2}, {0, 2}},
         3,
         false,
         -1,
         -1,
         -1},
        {"restarts that found nothing are no support",
         {{0, 1}, {0, 1, '-'}, {0, 1, '-'}, {0, 1}},
         3,
         false,
         -1,
         -1,
         -1},
        {"no stop after the last candidate", {{0, 1}, {0, 1}, {0, 1}}, 3, false, -1, -1, -1},
        {"the same with more to come", {{0, 1}, {0, 1}, {0, 1}}, 3, false, 4, 2, 0},
        {"stopping disabled", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 0, false, -1, -1, -1},
        {"given restarts are all used", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 3, true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Search search = RunSearch(c.rows, c.stopAtSupport, c.given, c.total);
        EXPECT_EQ(search.stoppedAfter, c.stoppedAfter);
        EXPECT_EQ(search.stoppingGroup, c.stoppingGroup);
    }
}

} // namespace
