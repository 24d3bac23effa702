#pragma once

#include <memory>
#include <vector>

#include "Instance.h"

class SequenceObject;

// The current motif alignment: an ordered collection of sites that owns them.
//
// The sampler builds a new alignment at every step; the sites of the last one are kept for
// reuse (EmplaceInstance) instead of being freed, so that a step allocates nothing once the
// alignment has reached its size.
class InstanceMap {
  public:
    using List = std::vector<std::unique_ptr<Instance>>;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    InstanceMap() = default;
    InstanceMap(const InstanceMap&) = delete;
    InstanceMap& operator=(const InstanceMap&) = delete;

    iterator begin() { return _instances.begin(); }
    iterator end() { return _instances.end(); }
    const_iterator begin() const { return _instances.begin(); }
    const_iterator end() const { return _instances.end(); }
    std::size_t Size() const { return _instances.size(); }

    // Appends and takes ownership; null is ignored.
    InstanceMap& AddInstance(std::unique_ptr<Instance> instance);
    // Appends the site Instance(sequence, strand, start, length) would be, reusing a site of
    // an earlier alignment where one is left.
    Instance& EmplaceInstance(const SequenceObject* sequence, strand_modes strand, int start,
                              int length);
    // Empties the map; its sites are kept for reuse.
    void ClearMap();
    // Replaces old (deleted) by repl at its place; appends repl when old is not held.
    InstanceMap& ReplaceInstance(const Instance* old, std::unique_ptr<Instance> repl);
    InstanceMap& RemoveInstance(const Instance* instance);
    InstanceMap& RemoveInstanceFromSequence(const SequenceObject* sequence);
    InstanceMap& Erase(iterator position);
    // All-or-nothing widening of every site.
    InstanceMap& ExtendLeft(int n);
    InstanceMap& ExtendRight(int n);

  private:
    List _instances;
    List _spare;
};

// An entry of an alignment that stands for no site at all: an instance built from a negative
// start or length has neither parent nor sequence name.
inline bool IsEmptyEntry(const Instance* instance) {
    return instance == nullptr || instance->PrintSeqName() == nullptr;
}
