#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <vector>

#include "BackgroundModel.h"

class OligoCounter;
class SequenceObject;

// Estimating a Markov background model from counted oligos, the one estimation behind both
// the model files the builder writes and the models a search estimates from its own input,
// and the rule that chooses the order from the amount of data.

// The counts of one estimation (nucleotides A, C, G, T; one oligo count per row; transition
// counts by row and following nucleotide), turned into frequencies and probabilities by
// EstimateModel.
struct BackgroundTables {
    std::array<double, 4> nucleotide{};
    std::vector<double> oligo;
    std::vector<std::array<double, 4>> transition;

    // The known nucleotides counted.
    long long Letters() const;
};

// The counter's counts, releasing its own tables.
BackgroundTables TakeTables(OligoCounter& counter);

// The model of these counts, which must hold at least one known nucleotide: frequencies of
// the nucleotides, and of the oligos and the transitions with pseudo-counts that keep every
// probability above zero. The estimates are reported on report (lines "SNF:", "Pfreq:",
// "Transition Matrix:").
std::unique_ptr<BackgroundModel> EstimateModel(BackgroundTables tables, int order,
                                               std::ostream& report);

// The model the builder writes with order `order` for these sequences (their input strands),
// as a search reads it back from that file: the model goes through the file's text in
// memory, so every probability equals the file route's bit for bit. Null, with one line on
// the log, when the order is outside 0..kMaxBackgroundOrder or no sequence holds a known
// nucleotide.
std::unique_ptr<BackgroundModel>
EstimateBackground(const std::vector<const SequenceObject*>& sequences, int order);

// The contexts a model of this order conditions on: 4^k, and 1 for order 0.
double BackgroundContexts(int order);

// Known letters per context at this order: how many observations each transition row of
// the model is estimated from, on average.
double LettersPerContext(long long letters, int order);

// Fewest letters per context at which an order is trusted (see BackgroundOrderFor).
constexpr double kLettersPerContextNeeded = 400.0;
// Highest order BackgroundOrderFor chooses, however much data there is.
constexpr int kHighestChosenOrder = 2;

// The order for a model estimated from this many known letters: the highest order, up to
// kHighestChosenOrder, whose contexts get at least kLettersPerContextNeeded letters each;
// 0 when even order 1 does not.
int BackgroundOrderFor(long long letters);
