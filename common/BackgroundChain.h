#pragma once

#include <optional>

#include "BackgroundModel.h"

// The background model read as a Markov chain: the one place that looks a probability up in
// the model's tables. Every scorer and writer that needs the probability of a letter after a
// context, of a whole word, or wants to know whether some letter is impossible asks here, so
// that a model held another way (estimated from the data, smoothed, interpolated between
// orders) changes one unit.
//
// Contexts are oligo indices of the `Order()` letters before a position (first letter most
// significant); letters are codes 0-3. Lookups outside the tables answer -1.0, as the model's
// own getters do.
class BackgroundChain {
  public:
    explicit BackgroundChain(const BackgroundModel& model) : _model(&model) {}

    const BackgroundModel& Model() const { return *_model; }
    // The order, 0 for the empty model (which has no tables).
    int Order() const { return _model->IsEmpty() ? 0 : _model->GetOrder(); }
    int Contexts() const { return _model->GetRowCount(); }

    // P(letter | context). For order 0 the one context is 0: the builder's pseudo-counted
    // nucleotide frequencies.
    double Transition(int context, int letter) const {
        return _model->GetTransitionMatrixValueAt(context, letter);
    }
    // Frequency of the oligo `context` of length Order().
    double ContextFrequency(int context) const { return _model->GetOligoFrequencyValueAt(context); }
    // The single-nucleotide frequency of a letter.
    double LetterFrequency(int letter) const { return _model->GetSnfValueAt(letter); }

    // Frequency of the word context + letter among the words of length Order() + 1: the
    // context's frequency times the transition (the context of order 0 has frequency 1).
    double ExtendedWordFrequency(int context, int letter) const;

    // Probability of the word of length k with oligo index `word`, at a given place, under
    // the chain: the frequency of its first Order() letters (or the summed frequency of the
    // words that extend a shorter word), then one transition per further letter. Order 0
    // multiplies the transitions of context 0.
    double WordProbability(int word, int k) const;

    // A letter the model never gives a chance: the first of the four single-nucleotide
    // frequencies at or below 0, else the first transition (context by context) that is not
    // positive.
    // Scores of a window holding it are minus infinity. nullopt when there is none.
    struct Impossible {
        int letter = 0;
        std::optional<int> context; // absent: the single-nucleotide frequency
    };
    std::optional<Impossible> FirstImpossibleLetter() const;

    // Calls visit(value) for every number the chain's probabilities depend on: the
    // transitions context by context, then the four single-nucleotide frequencies.
    template <typename Visit> void ForEachProbability(Visit visit) const {
        for (int context = 0; context < Contexts(); ++context)
            for (int letter = 0; letter < 4; ++letter)
                visit(Transition(context, letter));
        for (int letter = 0; letter < 4; ++letter)
            visit(LetterFrequency(letter));
    }

  private:
    const BackgroundModel* _model;
};
