#include "Instance.h"
#include "Log.h"

#include <iostream>

namespace {

std::string LettersOf(const std::vector<int>& codes) {
    std::string letters;
    letters.reserve(codes.size());
    for (int code : codes)
        letters.push_back(NucleotideLetter(code));
    return letters;
}

} // namespace

Instance::Instance(const SequenceObject* sequence, strand_modes strand, int start, int length) {
    // A negative window is how callers ask for "no site": it yields an empty instance quietly.
    if (start < 0 || length < 0)
        return;
    _strand = strand;
    _start = start;
    _length = length;
    _parent = sequence;
    if (_parent) {
        _sequenceName = _parent->GetID();
        _site = _parent->GetSubSequenceVector(_strand, _start, _length);
    }
    if (!_site) {
        Log::Stream()
            << "-Error-- Instance(): Unable to get site from sequence => No instance created "
            << std::endl;
        return;
    }
    _siteText = LettersOf(*_site);
}

// The codes are read again from the parent rather than copied, the letters are copied, and
// the motif identifier stays with the original: a copy is a fresh site awaiting its own.
Instance::Instance(const Instance& other)
    : _start(other._start), _length(other._length), _strand(other._strand), _score(other._score),
      _siteText(other._siteText), _parent(other._parent) {
    if (_parent) {
        _sequenceName = _parent->GetID();
        _site = _parent->GetSubSequenceVector(_strand, _start, _length);
    }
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

void Instance::_FetchSite() {
    _site.reset();
    if (_parent)
        _site = _parent->GetSubSequenceVector(_strand, _start, _length);
}

void Instance::ExtendLeft(int n) {
    _start -= n;
    _length += n;
    _FetchSite();
    if (!_site) {
        _siteText.reset();
        return;
    }
    // Every letter moves when the site grows at its front, so the text is rewritten whole.
    std::string& text = _siteText ? *_siteText : _siteText.emplace();
    text.resize(_site->size());
    for (std::size_t i = 0; i < _site->size(); ++i)
        text[i] = NucleotideLetter((*_site)[i]);
}

void Instance::ExtendRight(int n) {
    _length += n;
    _FetchSite();
    if (!_site) {
        _siteText.reset();
        return;
    }
    if (!_siteText) {
        _siteText = LettersOf(*_site);
        return;
    }
    // Growing at the back keeps the existing letters; only the new tail is appended.
    for (int i = _length - n; i < _length; ++i)
        _siteText->push_back(NucleotideLetter((*_site)[i]));
}
