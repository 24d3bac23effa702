// Every engine sizes its shuffled control by one rule: about as many letters as its rule
// asks, within its bounds of copies; and the shuffles keep the words the background model
// describes.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "ShuffledControl.h"

namespace {

// A uniform model of this order (negative: the empty model).
BackgroundModel Uniform(int order) {
    const int rows = order < 0 ? 0 : BackgroundRowCount(order);
    return BackgroundModel(
        order, std::vector<std::array<double, 4>>(rows, {0.25, 0.25, 0.25, 0.25}),
        std::vector<double>(rows, rows > 0 ? 1.0 / rows : 0.0), {0.25, 0.25, 0.25, 0.25});
}

TEST(ShuffledControlTest, CopiesMakeAboutTheRuleLettersWithinItsBounds) {
    const ShuffledControl::Rule heldOut{1000000.0, ShuffledControl::kMostHeldOutCopies, 1};
    struct Case {
        const char* what;
        long long letters;
        ShuffledControl::Rule rule;
        int fewest;
        int copies;
    };
    const Case cases[] = {
        {"discovery, small input: the most", 1000, ShuffledControl::kDiscovery, 1, 20},
        {"discovery, rounded to nearest", 90000, ShuffledControl::kDiscovery, 1, 2},
        {"discovery, half rounds away", 80000, ShuffledControl::kDiscovery, 1, 3},
        {"discovery, large input: one copy", 5000000, ShuffledControl::kDiscovery, 1, 1},
        {"discovery, no letters: the most", 0, ShuffledControl::kDiscovery, 1, 20},
        {"scan, small input: the most", 1000, ShuffledControl::kScan, 1, 50},
        {"scan, middle", 300000, ShuffledControl::kScan, 1, 3},
        {"hold-out, never fewer than the input's copies", 900000, heldOut, 4, 4},
        {"hold-out, bounded above", 100, heldOut, 4, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShuffledControl::Copies(c.letters, c.rule, c.fewest), c.copies) << c.what;
}

TEST(ShuffledControlTest, KeptWordsFollowTheBackgroundOrderWithinTwoAndFour) {
    for (const auto& [order, kept] :
         std::vector<std::pair<int, int>>{{-1, 2}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {5, 4}}) {
        const BackgroundModel model = Uniform(order);
        EXPECT_EQ(ShuffledControl::KeptWordLength(model), kept) << "order " << order;
    }
}

TEST(ShuffledControlTest, SameSeedSameControlOtherSeedOtherControl) {
    const SequenceObject sequence("ACGTTGCAAGCTTGACCATGGATCCGAATTCACGTAGCTAGCTAGGATCC");
    const std::vector<const SequenceObject*> input{&sequence};
    const BackgroundModel model = Uniform(1);
    const auto first = ShuffledControl::Make(input, 3, model, 7);
    const auto again = ShuffledControl::Make(input, 3, model, 7);
    const auto other = ShuffledControl::Make(input, 3, model, 8);
    ASSERT_EQ(first.size(), 3u);
    std::string a, b, c;
    for (std::size_t i = 0; i < first.size(); ++i) {
        a += first[i]->GetSubSequenceString(plus_strand, 0, first[i]->Length());
        b += again[i]->GetSubSequenceString(plus_strand, 0, again[i]->Length());
        c += other[i]->GetSubSequenceString(plus_strand, 0, other[i]->Length());
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// The copies keep the composition of each stretch of a sequence, not only of the whole: of a
// sequence that is A/T-rich in one half and G/C-rich in the other, every window of the
// control's length holds the same letters in each copy as in the original, while the copy
// as a whole is rearranged.
TEST(ShuffledControlTest, CopiesKeepTheCompositionOfEachWindow) {
    const int window = ShuffledControl::kWindowLetters;
    std::string text;
    std::uint32_t state = 7;
    for (int i = 0; i < 4 * window; ++i) {
        state = state * 1664525u + 1013904223u;
        text += (i < 2 * window ? "AATTATTAGC" : "GGCCGCCGAT")[(state >> 16) % 10];
    }
    const SequenceObject sequence(text);
    const auto copies = ShuffledControl::Make({&sequence}, 2, Uniform(2), 11);
    ASSERT_EQ(copies.size(), 2u);
    auto letters = [](const std::string& part) {
        std::array<int, 4> counts{};
        for (char c : part)
            ++counts[std::string("ACGT").find(c)];
        return counts;
    };
    for (const auto& copy : copies) {
        const std::string shuffled = copy->GetSubSequenceString(plus_strand, 0, copy->Length());
        ASSERT_EQ(shuffled.size(), text.size());
        EXPECT_NE(shuffled, text);
        for (int begin = 0; begin < 4 * window; begin += window)
            EXPECT_EQ(letters(shuffled.substr(begin, window)), letters(text.substr(begin, window)))
                << "window at " << begin;
    }
}

} // namespace
