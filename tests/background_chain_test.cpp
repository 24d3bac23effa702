// The background read as a Markov chain: the probability of a word, and the letters a model
// gives no chance (which the search refuses).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundChain.h"

namespace {

// An order-1 model whose transitions differ by context, so a wrong context shows.
BackgroundModel OrderOne() {
    const std::vector<std::array<double, 4>> transitions = {
        {0.1, 0.2, 0.3, 0.4}, {0.4, 0.3, 0.2, 0.1}, {0.25, 0.25, 0.25, 0.25}, {0.7, 0.1, 0.1, 0.1}};
    return BackgroundModel(1, transitions, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4});
}

int Index(const char* word) {
    int index = 0;
    for (const char* c = word; *c; ++c)
        index = index * 4 + static_cast<int>(std::string("ACGT").find(*c));
    return index;
}

TEST(BackgroundChain, WordProbabilityFollowsTheChainFromTheFirstLettersFrequency) {
    const BackgroundModel model = OrderOne();
    const BackgroundChain chain(model);
    struct Case {
        const char* word;
        double expected;
    };
    const Case cases[] = {
        {"G", 0.3},               // no transition: the letter's frequency
        {"GT", 0.3 * 0.25},       // P(G) P(T | G)
        {"TAC", 0.4 * 0.7 * 0.2}, // P(T) P(A | T) P(C | A)
        {"CCCC", 0.2 * 0.3 * 0.3 * 0.3},
    };
    for (const Case& c : cases) {
        const int k = static_cast<int>(std::string(c.word).size());
        EXPECT_DOUBLE_EQ(chain.WordProbability(Index(c.word), k), c.expected) << c.word;
    }
    // Longest words of the order: the context's frequency times the transition.
    EXPECT_DOUBLE_EQ(chain.ExtendedWordFrequency(Index("T"), Index("A")), 0.4 * 0.7);
}

TEST(BackgroundChain, ShorterWordsThanTheOrderSumTheWordsThatExtendThem) {
    std::vector<std::array<double, 4>> transitions(16, {0.25, 0.25, 0.25, 0.25});
    std::vector<double> pairs(16);
    for (int i = 0; i < 16; ++i)
        pairs[i] = (i + 1) / 136.0;
    const BackgroundModel model(2, transitions, pairs, {0.25, 0.25, 0.25, 0.25});
    // "C" is the pairs CA, CC, CG, CT: indices 4..7.
    EXPECT_DOUBLE_EQ(BackgroundChain(model).WordProbability(Index("C"), 1),
                     (5 + 6 + 7 + 8) / 136.0);
}

TEST(BackgroundChain, TheFirstLetterWithoutAChanceIsFound) {
    struct Case {
        const char* name;
        std::array<double, 4> frequencies;
        std::array<double, 4> transitionOfT; // context T of an order-1 model
        std::optional<int> letter;
        std::optional<int> context;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"every letter possible", {0.25, 0.25, 0.25, 0.25}, {0.1, 0.2, 0.3, 0.4}, {}, {}},
        {"a frequency of 0", {0.5, 0.0, 0.25, 0.25}, {0.0, 0.2, 0.3, 0.5}, 1, {}},
        {"a transition of 0", {0.25, 0.25, 0.25, 0.25}, {0.1, 0.2, 0.0, 0.7}, 2, 3},
        {"a transition read as NaN", {0.25, 0.25, 0.25, 0.25}, {nan, 0.2, 0.3, 0.5}, 0, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::array<double, 4>> transitions(4, {0.25, 0.25, 0.25, 0.25});
        transitions[3] = c.transitionOfT;
        const BackgroundModel model(1, transitions, {0.25, 0.25, 0.25, 0.25}, c.frequencies);
        const auto impossible = BackgroundChain(model).FirstImpossibleLetter();
        ASSERT_EQ(impossible.has_value(), c.letter.has_value()) << c.name;
        if (!impossible)
            continue;
        EXPECT_EQ(impossible->letter, *c.letter) << c.name;
        EXPECT_EQ(impossible->context, c.context) << c.name;
    }
}

} // namespace
