#pragma once

// Small inputs for the discovery units: sequences from text, and backgrounds whose window
// scores are easy to work out by hand.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "SequenceSet.h"

namespace discoveryfixture {

// Letters drawn evenly at random from a small generator of the test's own (a fixed seed
// gives fixed letters on every platform).
inline std::string RandomLetters(int length, unsigned seed) {
    std::string text;
    unsigned state = seed * 2654435761u + 12345u;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        text += "ACGT"[(state >> 28) & 3];
    }
    return text;
}

// An order-0 model: every letter has the given probability, in windows as in sequences.
// The model holds four transition rows at order 0 (all alike), so four are handed over.
inline BackgroundModel OrderZero(const std::array<double, 4>& p = {0.25, 0.25, 0.25, 0.25}) {
    return BackgroundModel(0, {p, p, p, p}, {p[0], p[1], p[2], p[3]}, p);
}

// Sequences from their letters; owns them and hands out the pointers the units take.
class Sequences {
  public:
    explicit Sequences(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            _owned.push_back(std::make_unique<SequenceObject>(texts[i]));
            _owned.back()->SetID("s" + std::to_string(i + 1));
            _pointers.push_back(_owned.back().get());
        }
    }
    const std::vector<const SequenceObject*>& Pointers() const { return _pointers; }
    SequenceSet Set(const BackgroundModel& background, int width, bool bothStrands) const {
        return SequenceSet(_pointers, background, width, bothStrands);
    }

  private:
    std::vector<std::unique_ptr<SequenceObject>> _owned;
    std::vector<const SequenceObject*> _pointers;
};

} // namespace discoveryfixture
