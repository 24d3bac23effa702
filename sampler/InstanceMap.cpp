/*
 * Keeps the alignment's sites in order and recycles their objects between alignments. ClearMap
 * moves the sites to _spare, and EmplaceInstance takes from there before it allocates. Removing or
 * replacing a site destroys it instead of sparing it.
 */
#include "InstanceMap.h"

#include <algorithm>

namespace {

InstanceMap::iterator FindHeld(InstanceMap::List& instances, const Instance* instance) {
    // Matches by address, so two sites with equal windows stay distinct.
    return std::find_if(
        instances.begin(), instances.end(),
        [instance](const std::unique_ptr<Instance>& held) { return held.get() == instance; });
}

} // namespace

InstanceMap& InstanceMap::AddInstance(std::unique_ptr<Instance> instance) {
    if (instance)
        _instances.push_back(std::move(instance));
    return *this;
}

Instance& InstanceMap::EmplaceInstance(const SequenceObject* sequence, strand_modes strand,
                                       int start, int length) {
    if (_spare.empty()) {
        _instances.push_back(std::make_unique<Instance>(sequence, strand, start, length));
    } else {
        _instances.push_back(std::move(_spare.back()));
        _spare.pop_back();
        // Reset also clears the score, identifier and held weight, so nothing carries over from
        // the earlier use.
        _instances.back()->Reset(sequence, strand, start, length);
    }
    return *_instances.back();
}

void InstanceMap::ClearMap() {
    // Old pointers to these sites still point to live objects, but EmplaceInstance may later turn
    // those into different sites.
    for (auto& instance : _instances)
        _spare.push_back(std::move(instance));
    _instances.clear();
}

InstanceMap& InstanceMap::ReplaceInstance(const Instance* old, std::unique_ptr<Instance> repl) {
    const iterator position = FindHeld(_instances, old);
    if (position == _instances.end())
        return AddInstance(std::move(repl));
    // Here repl and the entry both own one object; releasing repl prevents a double delete.
    if (repl.get() == old) {
        // Already owned by its entry: replacing a site by itself changes nothing.
        static_cast<void>(repl.release());
        return *this;
    }
    // A null repl removes the old site, and later sites move up one place.
    if (repl)
        *position = std::move(repl);
    else
        _instances.erase(position);
    return *this;
}

InstanceMap& InstanceMap::RemoveInstance(const Instance* instance) {
    const iterator position = FindHeld(_instances, instance);
    if (position != _instances.end())
        _instances.erase(position);
    return *this;
}

InstanceMap& InstanceMap::RemoveInstanceFromSequence(const SequenceObject* sequence) {
    std::erase_if(_instances, [sequence](const std::unique_ptr<Instance>& held) {
        return held->ParentSequence() == sequence;
    });
    return *this;
}

InstanceMap& InstanceMap::Erase(iterator position) {
    // Invalidates position and every iterator after it.
    _instances.erase(position);
    return *this;
}

// The alignment keeps one common width, so either every site grows or none does. The first
// site that cannot grow reports why and the whole map is left as it was.
InstanceMap& InstanceMap::ExtendLeft(int n) {
    // Checking comes first because Instance::ExtendLeft moves the start unconditionally. With
    // starts 5 and 2 and n = 3, the second site fails and neither moves.
    for (const auto& instance : _instances)
        if (!instance->CheckLeftExtension(n))
            return *this;
    for (const auto& instance : _instances)
        instance->ExtendLeft(n);
    return *this;
}

InstanceMap& InstanceMap::ExtendRight(int n) {
    // A site may end exactly at the sequence end: start 90, length 8 and L = 100 allow n = 2 but
    // not 3.
    for (const auto& instance : _instances)
        if (!instance->CheckRightExtension(n))
            return *this;
    for (const auto& instance : _instances)
        instance->ExtendRight(n);
    return *this;
}
