#include "Instance.h"
#include "Log.h"

#include <iostream>

Instance::Instance(const SequenceObject* sequence, strand_modes strand, int start, int length) {
    Reset(sequence, strand, start, length);
}

void Instance::Reset(const SequenceObject* sequence, strand_modes strand, int start, int length) {
    _score = 0.0;
    _id = nullptr;
    _sequenceIndex = -1;
    _weightsVersion = 0;
    _heldWeight = 0.0;
    _site.reset();
    _siteText.reset();
    // A negative window is how callers ask for "no site": it yields an empty instance quietly.
    if (start < 0 || length < 0) {
        _start = 0;
        _length = 0;
        _strand = plus_strand;
        _parent = nullptr;
        _fits = false;
        return;
    }
    _strand = strand;
    _start = start;
    _length = length;
    _parent = sequence;
    _fits = _parent != nullptr && _parent->CheckRange(_strand, _start, _length);
    if (!_fits)
        Log::Stream()
            << "-Error-- Instance(): Unable to get site from sequence => No instance created "
            << std::endl;
}

// The codes are read again from the parent, the letters are copied, and the motif
// identifier stays with the original: a copy is a fresh site awaiting its own.
Instance::Instance(const Instance& other)
    : _start(other._start), _length(other._length), _strand(other._strand), _score(other._score),
      _parent(other._parent), _sequenceIndex(other._sequenceIndex),
      _weightsVersion(other._weightsVersion), _heldWeight(other._heldWeight), _fits(other._fits),
      _siteText(other._siteText) {}

std::span<const std::int8_t> Instance::SiteCodes() const {
    if (!_fits)
        return {};
    return _parent->Codes(_strand).subspan(static_cast<std::size_t>(_start),
                                           static_cast<std::size_t>(_length));
}

const std::vector<int>* Instance::Site() const {
    if (!_fits)
        return nullptr;
    if (!_site) {
        const std::span<const std::int8_t> codes = SiteCodes();
        _site.emplace(codes.begin(), codes.end());
    }
    return &*_site;
}

const std::string* Instance::PrintSite() const {
    if (!_fits)
        return nullptr;
    if (!_siteText) {
        std::string letters;
        letters.reserve(static_cast<std::size_t>(_length));
        for (std::int8_t code : SiteCodes())
            letters.push_back(NucleotideLetter(code));
        _siteText = std::move(letters);
    }
    return &*_siteText;
}

bool Instance::CheckLeftExtension(int n) const {
    if (_start - n >= 0)
        return true;
    Log::Stream() << "--Warning-- Instance::ExtendLeft(): Unable to extend site to left."
                  << std::endl;
    return false;
}

bool Instance::CheckRightExtension(int n) const {
    const int sequenceLength = _parent ? _parent->Length() : 0;
    if (static_cast<long long>(_start) + _length + n <= sequenceLength)
        return true;
    Log::Stream() << "--Warning-- Instance::ExtendRight(): Unable to extend site to right."
                  << std::endl;
    return false;
}

void Instance::_CheckWindow() {
    _site.reset();
    _siteText.reset();
    _fits = _parent != nullptr && _parent->CheckRange(_strand, _start, _length);
}

// Both directions give the letters of the widened window: growing at the front shifts every
// letter, growing at the back appends the new ones; either way they are made afresh when next
// asked for.
void Instance::ExtendLeft(int n) {
    _start -= n;
    _length += n;
    _CheckWindow();
}

void Instance::ExtendRight(int n) {
    _length += n;
    _CheckWindow();
}
