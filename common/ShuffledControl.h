#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"

// The control a search measures its input against when no control set is given: shuffled
// copies of the input that keep its short-word composition and destroy motif sites. Every
// engine sizes and draws its control here, by a rule of its own:
//
//   discovery   about 200,000 letters in all, 1 to 20 copies of the input;
//   hold-out    discovery's held-out fifth, about DiscoverySettings::heldOutControlLetters,
//               at least as many copies as the whole input has, at most 50;
//   scan        about 1,000,000 letters, 1 to 50 copies: enough control sites at the calling
//               threshold of a small input for a q-value that does not jump with the shuffles.
//
// Every sequence is shuffled in windows of about kWindowLetters letters, each window on its
// own (KmerShuffle), so that composition that varies along a sequence (a CpG island in one
// part, an A/T-rich stretch in another) stays where it is in the copies too.
//
// The seeds are fixed and apart from the search seed, so that a search is repeated exactly
// and the control of an input never depends on the seed of the search.
class ShuffledControl {
  public:
    struct Rule {
        double letters;     // the control holds about this many letters
        int mostCopies;     // and at most this many copies of the input
        std::uint64_t seed; // from which its shuffles draw
    };
    static constexpr Rule kDiscovery{200000.0, 20, 0x5eedc0de2026ULL};
    // The letters of the held-out control are discovery's setting; only its bound and seed
    // are fixed.
    static constexpr int kMostHeldOutCopies = 50;
    static constexpr std::uint64_t kHeldOutSeed = 0x5eedc0de2027ULL;
    static constexpr Rule kScan{1000000.0, 50, 0x5ca11ed5eedULL};

    // Letters per shuffled window. Chosen on unplanted and planted human promoters: shuffles
    // of whole sequences leave 338 of 879 known profiles enriched at p < 0.05 on promoters
    // with nothing planted, windows of 100 letters 278 with the planted factor ranked as
    // well as before; windows of 50 and 25 letters (240, 176) rank the planted factor lower,
    // and still shorter windows leave so little to rearrange that the copies keep the sites
    // (12 letters: 41 enriched, but the planted factor itself ranked 3rd to 96th).
    static constexpr int kWindowLetters = 100;

    // How the copies are made, for the logs and reports: "in windows of 100 letters".
    static std::string Description();

    // Copies of an input of this many letters that make about rule.letters, between
    // fewestCopies and rule.mostCopies; the most for an input without letters.
    static int Copies(long long inputLetters, const Rule& rule, int fewestCopies = 1);

    // The length of the words the shuffles keep: one letter longer than the background's
    // order, the composition the background model describes, so that only what the model
    // cannot explain (motif sites, or its own misfit) differs between input and control; at
    // least dinucleotides, and at most 4-letter words, since longer would leave short
    // sequences nearly unshuffled.
    static int KeptWordLength(const BackgroundModel& background);

    // `copies` shuffled versions of every sequence, copy by copy, each in input order.
    static std::vector<std::unique_ptr<SequenceObject>>
    Make(const std::vector<const SequenceObject*>& sequences, int copies,
         const BackgroundModel& background, std::uint64_t seed);
};
