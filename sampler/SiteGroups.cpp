/*
 * Numbers the distinct sequence identifiers and sorts an alignment's sites by them, so that letter
 * counts with or without one identifier's sites come cheaply. Sequences are assigned first, then
 * an alignment is grouped, and the counting methods read the result of that last grouping.
 * Sequences and sites are held as plain pointers, so their owners must outlive their use here.
 */
#include "SiteGroups.h"

void SiteGroups::AssignSequences(const std::vector<std::unique_ptr<SequenceObject>>& sequences) {
    _groupOfSequence.reserve(sequences.size());
    _sequences.reserve(sequences.size());
    for (const auto& sequence : sequences) {
        _groupOfSequence.push_back(_GroupOfName(sequence->GetID()));
        _sequences.push_back(sequence.get());
    }
}

int SiteGroups::FindGroup(const std::string& name) const {
    auto found = _groupOfName.find(name);
    return found != _groupOfName.end() ? found->second : -1;
}

int SiteGroups::_GroupOfName(const std::string& name) {
    auto found = _groupOfName.find(name);
    if (found != _groupOfName.end())
        return found->second;
    // The size before the insertion is the next free number, which keeps groups dense from 0.
    const int group = static_cast<int>(_groupOfName.size());
    _groupOfName.emplace(name, group);
    return group;
}

// A counting sort of the entries over the groups.
void SiteGroups::Group(const InstanceMap* alignment) {
    _emptyEntries = 0;
    _entryGroup.clear();
    if (alignment) {
        for (const auto& entry : *alignment) {
            const Instance* instance = entry.get();
            if (IsEmptyEntry(instance)) {
                ++_emptyEntries;
                _entryGroup.push_back(-1);
                continue;
            }
            // A site the run placed knows its sequence's position; others are matched by
            // identifier (a non-empty entry has a parent).
            const int index = instance->SequenceIndex();
            // The position alone is not enough: the pointer must match too, or the site is looked
            // up by identifier.
            if (index >= 0 && index < static_cast<int>(_sequences.size()) &&
                _sequences[index] == instance->ParentSequence()) {
                _entryGroup.push_back(_groupOfSequence[index]);
                continue;
            }
            _entryGroup.push_back(_GroupOfName(instance->ParentSequence()->GetID()));
        }
    }

    // Read only now, because the pass above may have added groups.
    const std::size_t groups = _groupOfName.size();
    // Counts go one slot to the right, so running sums give starts: group sizes 2, 0, 1 give 0, 2,
    // 0, 1, then 0, 2, 2, 3. Filling advances these to 2, 2, 3, 3, and the final shift restores
    // them.
    _groupStart.assign(groups + 1, 0);
    for (int group : _entryGroup)
        if (group >= 0)
            ++_groupStart[group + 1];
    for (std::size_t g = 1; g <= groups; ++g)
        _groupStart[g] += _groupStart[g - 1];
    _members.resize(static_cast<std::size_t>(_groupStart[groups]));
    if (alignment) {
        std::size_t k = 0;
        for (const auto& entry : *alignment) {
            const int group = _entryGroup[k++];
            if (group >= 0)
                _members[_groupStart[group]++] = entry.get();
        }
    }
    // Each _groupStart[g] now holds the end of group g; move them back to the starts.
    for (std::size_t g = groups; g > 0; --g)
        _groupStart[g] = _groupStart[g - 1];
    _groupStart[0] = 0;
}

void SiteGroups::GroupForReducedMotifs(const InstanceMap* alignment, int W) {
    Group(alignment);
    _alignmentCounts.assign(static_cast<std::size_t>(W), {0, 0, 0, 0});
    if (alignment)
        for (const auto& instance : *alignment)
            if (!IsEmptyEntry(instance.get()))
                AddSiteCounts(_alignmentCounts, *instance, W, 1);
}

// The group must belong to the last grouping; unlike CountWithoutGroup, nothing here checks it.
void SiteGroups::CountGroup(int group, int W, CountRows& counts) const {
    counts.assign(static_cast<std::size_t>(W), {0, 0, 0, 0});
    for (const Instance* site : Sites(group))
        AddSiteCounts(counts, *site, W, 1);
}

// W must not exceed the width given to GroupForReducedMotifs, since the copied table has only that
// many rows.
void SiteGroups::CountWithoutGroup(int group, int W, CountRows& counts) const {
    counts = _alignmentCounts;
    if (group >= 0 && group + 1 < static_cast<int>(_groupStart.size()))
        for (const Instance* site : Sites(group))
            AddSiteCounts(counts, *site, W, -1);
}
