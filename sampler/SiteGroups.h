#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Instance.h"
#include "InstanceMap.h"
#include "PWM.h"
#include "SequenceObject.h"

// The sites of an alignment listed by the identifier of their sequence, for the leave-one-out
// motifs and the log-likelihood, which both match sites to sequences by identifier text.
//
// Groups 0 .. n-1 belong to the n distinct identifiers of the run's sequences, fixed when the
// sequences are assigned (sequences sharing an identifier share a group); identifiers met
// later in an alignment (sites of sequences outside the run) get the next groups.
//
// The motif without one identifier's sites is the whole alignment's counts minus the counts
// of that group (exact, the counts being integers): the alignment is counted once per pass,
// and each group's sites once per use, instead of walking the alignment once per sequence.
class SiteGroups {
  public:
    // The groups of the run's sequences, in load order.
    void AssignSequences(const std::vector<std::unique_ptr<SequenceObject>>& sequences);
    int GroupOfSequence(std::size_t i) const { return _groupOfSequence[i]; }
    // Identifiers known so far (those of the sequences, then those met in alignments).
    std::size_t IdentifierCount() const { return _groupOfName.size(); }
    // The group of a known identifier, or -1.
    int FindGroup(const std::string& name) const;

    // Lists the non-empty entries of the alignment (none without one) per group, keeping
    // alignment order inside each group. A site the run placed is grouped by its sequence's
    // position, any other by its parent's identifier.
    void Group(const InstanceMap* alignment);
    // Group, and count the letters of every non-empty entry by motif position (W rows): the
    // starting point of the leave-one-out motifs.
    void GroupForReducedMotifs(const InstanceMap* alignment, int W);

    // Entries of the last grouped alignment that stand for no site.
    int EmptyEntries() const { return _emptyEntries; }
    bool HasSites(int group) const {
        return group >= 0 && group + 1 < static_cast<int>(_groupStart.size()) &&
               _groupStart[group] < _groupStart[group + 1];
    }
    // The sites of a group of the last grouped alignment, in alignment order.
    std::span<const Instance* const> Sites(int group) const {
        return {_members.data() + _groupStart[group],
                static_cast<std::size_t>(_groupStart[group + 1] - _groupStart[group])};
    }

    // The alignment's counts of the last GroupForReducedMotifs.
    const CountRows& AlignmentCounts() const { return _alignmentCounts; }
    // counts becomes the letters of a group's sites by motif position (W rows).
    void CountGroup(int group, int W, CountRows& counts) const;
    // counts becomes the alignment's counts without the sites of a group; a group that is
    // not one of the last grouping (-1, say) leaves the whole alignment.
    void CountWithoutGroup(int group, int W, CountRows& counts) const;

  private:
    // Group of an identifier; identifiers met for the first time get a new group.
    int _GroupOfName(const std::string& name);

    std::unordered_map<std::string, int> _groupOfName;
    std::vector<int> _groupOfSequence;
    std::vector<const SequenceObject*> _sequences;

    // Work space of the grouping passes, reused from call to call.
    int _emptyEntries = 0;
    std::vector<int> _groupStart; // sites of group g: _members[_groupStart[g] .. [g + 1])
    std::vector<const Instance*> _members;
    std::vector<int> _entryGroup;
    CountRows _alignmentCounts;
};

// Adds sign to the count of each known letter of a site by motif position (at most W).
inline void AddSiteCounts(CountRows& counts, const Instance& instance, int W, int sign) {
    const std::span<const std::int8_t> site = instance.SiteCodes();
    const int n = std::min(W, static_cast<int>(site.size()));
    for (int i = 0; i < n; ++i) {
        const int c = site[i];
        if (c >= 0 && c <= 3)
            counts[i][c] += sign;
    }
}
