// Words the input holds more often than the background expects make starting points.

#include <gtest/gtest.h>

#include "WordSeeds.h"
#include "discovery_fixture.h"

namespace {

TEST(WordSeedsTest, APlantedWordIsTheMostOverRepresented) {
    // Random sequences, GATTACA planted (either strand) in most of them.
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) {
        std::string text = discoveryfixture::RandomLetters(120, i + 1);
        if (i < 9)
            text.insert(30 + i, i % 2 ? "GATTACA" : "TGTAATC");
        texts.push_back(text);
    }
    const BackgroundModel model = discoveryfixture::OrderZero();
    const discoveryfixture::Sequences sequences(texts);
    const SequenceSet set = sequences.Set(model, 10, true);
    const std::vector<WordSeed> seeds = OverRepresentedWords(set, model, {6}, 3);
    ASSERT_FALSE(seeds.empty());
    // Both 6-letter words of GATTACA, counted with their reverse complements.
    const std::string top = seeds[0].word;
    EXPECT_TRUE(top == "ATTACA" || top == "GATTAC" || top == "TGTAAT" || top == "GTAATC") << top;
    EXPECT_GT(seeds[0].zScore, 5.0);
    // The seed matrix holds the word in the middle of the motif width.
    const ProbabilityRows& start = seeds[0].start;
    ASSERT_EQ(start.size(), 10u);
    EXPECT_DOUBLE_EQ(start[2][std::string("ACGT").find(top[0])], 0.7);
    EXPECT_DOUBLE_EQ(start[0][0], 0.25);
}

} // namespace
