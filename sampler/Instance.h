#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SequenceObject.h"

// One motif site: a window of positions on one strand of one sequence. Positions are
// 0-based on the site's own strand.
class Instance {
  public:
    Instance(const SequenceObject* sequence, strand_modes strand, int start, int length);
    Instance(const Instance& other);
    Instance& operator=(const Instance&) = delete;

    int Start() const { return _start; }
    int Length() const { return _length; }
    strand_modes Strand() const { return _strand; }
    double Score() const { return _score; }
    const SequenceObject* ParentSequence() const { return _parent; }
    // Codes of the site on its own strand, or null when the site did not fit.
    const std::vector<int>* Site() const { return _site ? &*_site : nullptr; }
    // Letters of the site, or null.
    const std::string* PrintSite() const { return _siteText ? &*_siteText : nullptr; }
    // Copy of the parent's identifier taken at construction, or null for an empty instance.
    const std::string* PrintSeqName() const { return _sequenceName ? &*_sequenceName : nullptr; }
    // Motif identifier attached with SetID (not owned), or null.
    const std::string* ID() const { return _id; }
    void SetID(const std::string* id) { _id = id; }
    void SetScore(double score) { _score = score; }

    bool CheckLeftExtension(int n) const;
    bool CheckRightExtension(int n) const;
    void ExtendLeft(int n);
    void ExtendRight(int n);

  private:
    // Reads the codes of the current window from the parent; absent when it does not fit.
    void _FetchSite();

    int _start = 0;
    int _length = 0;
    strand_modes _strand = plus_strand;
    double _score = 0.0;
    const std::string* _id = nullptr;
    std::optional<std::vector<int>> _site;
    std::optional<std::string> _siteText;
    const SequenceObject* _parent = nullptr;
    std::optional<std::string> _sequenceName;
};
