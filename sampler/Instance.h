#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SequenceObject.h"

// One motif site: a window of positions on one strand of one sequence. Positions are
// 0-based on the site's own strand.
//
// A site is light: its codes are read from the parent sequence where they lie (SiteCodes),
// and the code vector and letters that Site and PrintSite hand out are made when first asked
// for. The run reuses site objects from one alignment to the next (Reset), and records the
// position of the parent in its sequence list (SequenceIndex) so that sites are matched to
// sequences without comparing identifiers.
class Instance {
  public:
    Instance(const SequenceObject* sequence, strand_modes strand, int start, int length);
    Instance(const Instance& other);
    Instance& operator=(const Instance&) = delete;

    // Makes this the site a new Instance(sequence, strand, start, length) would be, with the
    // same messages; the sequence index is cleared.
    void Reset(const SequenceObject* sequence, strand_modes strand, int start, int length);

    int Start() const { return _start; }
    int Length() const { return _length; }
    strand_modes Strand() const { return _strand; }
    double Score() const { return _score; }
    const SequenceObject* ParentSequence() const { return _parent; }
    // Codes of the site on its own strand, or null when the site did not fit.
    const std::vector<int>* Site() const;
    // The same codes as they lie in the parent (no copy); empty when the site did not fit.
    std::span<const std::int8_t> SiteCodes() const;
    // Letters of the site, or null.
    const std::string* PrintSite() const;
    // The parent's identifier, or null for an empty instance.
    const std::string* PrintSeqName() const { return _parent ? &_parent->GetID() : nullptr; }
    // Motif identifier attached with SetID (not owned), or null.
    const std::string* ID() const { return _id; }
    void SetID(const std::string* id) { _id = id; }
    void SetScore(double score) { _score = score; }
    // Position of the parent in the run's sequence list, or -1 when not recorded.
    int SequenceIndex() const { return _sequenceIndex; }
    void SetSequenceIndex(int index) { _sequenceIndex = index; }
    // The weight of the site as its sequence's score table held it when the site was drawn
    // (scaled like the table), with the version of the table's weights then: the run scores
    // the alignment from it while the table's weights have not changed since.
    void SetHeldWeight(double weight, std::uint32_t version) {
        _heldWeight = weight;
        _weightsVersion = version;
    }
    double HeldWeight() const { return _heldWeight; }
    std::uint32_t WeightsVersion() const { return _weightsVersion; }

    bool CheckLeftExtension(int n) const;
    bool CheckRightExtension(int n) const;
    void ExtendLeft(int n);
    void ExtendRight(int n);

  private:
    // Whether the current window lies inside the parent (with the parent's range warning when
    // it does not); the cached codes and letters are dropped.
    void _CheckWindow();

    int _start = 0;
    int _length = 0;
    strand_modes _strand = plus_strand;
    double _score = 0.0;
    const std::string* _id = nullptr;
    const SequenceObject* _parent = nullptr;
    int _sequenceIndex = -1;
    std::uint32_t _weightsVersion = 0; // 0: no weight held
    double _heldWeight = 0.0;
    bool _fits = false;
    // Made on first request and kept while the window stays.
    mutable std::optional<std::vector<int>> _site;
    mutable std::optional<std::string> _siteText;
};
