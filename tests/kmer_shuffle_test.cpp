// Shuffled controls must keep exactly the composition the background model describes (every
// k-letter word count, both ends) and nothing longer.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KmerShuffle.h"

namespace {

// Maps A, C, G and T to 0 to 3 and other characters to 4, so ACNNGT becomes 0, 1, 4, 4, 2, 3.
std::vector<std::uint8_t> Codes(const std::string& text) {
    std::vector<std::uint8_t> codes;
    for (char c : text) {
        const std::string letters = "ACGT";
        const std::size_t at = letters.find(c);
        codes.push_back(at == std::string::npos ? 4 : static_cast<std::uint8_t>(at));
    }
    return codes;
}

// Counts the overlapping words of k codes, including those that contain code 4: ACG with k = 2
// gives AC and CG once each.
std::map<std::vector<std::uint8_t>, int> WordCounts(const std::vector<std::uint8_t>& codes,
                                                    std::size_t k) {
    std::map<std::vector<std::uint8_t>, int> counts;
    // Written as i + k because the sizes are unsigned: size - k would wrap round for a sequence
    // shorter than k. Such a sequence gives an empty map.
    for (std::size_t i = 0; i + k <= codes.size(); ++i)
        ++counts[std::vector<std::uint8_t>(codes.begin() + i, codes.begin() + i + k)];
    return counts;
}

TEST(KmerShuffleTest, KeepsEveryWordCountAndBothEnds) {
    const std::vector<std::string> sequences = {
        "",
        "A",
        "AC",
        "ACG",
        "AAAA",
        "ACNNGT",
        "NNNACGTNAC",
        "TTGACGGCATNNACGTACGTTTGACCATGCAGGGATTACCAGNNNGGATCCAAGTTGCA",
        "ACGCGCGCGCGATATATATACGCGTATANNNNCCCCGGGGAAAATTTT",
    };
    for (int k : {2, 3, 4}) {
        KmerShuffle shuffle(k, 1234);
        for (const std::string& text : sequences) {
            SCOPED_TRACE(testing::Message() << "k=" << k << " " << text);
            const std::vector<std::uint8_t> codes = Codes(text);
            for (int repeat = 0; repeat < 5; ++repeat) {
                const std::vector<std::uint8_t> shuffled = shuffle.Shuffle(codes);
                ASSERT_EQ(shuffled.size(), codes.size());
                for (int j = 1; j <= k; ++j)
                    EXPECT_EQ(WordCounts(shuffled, j), WordCounts(codes, j)) << "words of " << j;
                // The first and last k - 1 letters must stay in place. Shorter sequences are
                // skipped, since stepping back k - 1 from the end could leave the vector.
                if (codes.size() >= static_cast<std::size_t>(k)) {
                    EXPECT_TRUE(std::equal(codes.begin(), codes.begin() + k - 1, shuffled.begin()));
                    EXPECT_TRUE(
                        std::equal(codes.end() - (k - 1), codes.end(), shuffled.end() - (k - 1)));
                }
            }
        }
    }
}

TEST(KmerShuffleTest, RearrangesALongSequenceAndRepeatsForASeed) {
    const std::vector<std::uint8_t> codes =
        Codes("TTGACGGCATACGTACGTTTGACCATGCAGGGATTACCAGGGATCCAAGTTGCATTGACGGCATACGTAC"
              "GGATCCAAGTTGCATTGACGGCATACGTACGTTTGACCATGCAGGGATTACCAGGGATCCAAGTTGCA");
    // Each shuffler is called once, so first and again are compared at the same point of their
    // random streams, and other differs from them in its seed alone.
    KmerShuffle first(2, 99), again(2, 99), other(2, 100);
    const std::vector<std::uint8_t> shuffled = first.Shuffle(codes);
    EXPECT_NE(shuffled, codes);
    EXPECT_EQ(again.Shuffle(codes), shuffled);
    EXPECT_NE(other.Shuffle(codes), shuffled);
}

TEST(KmerShuffleTest, CopiesFollowTheirOriginalsCopyByCopy) {
    SequenceObject a("ACGTACGTTTGACCA");
    SequenceObject b("GGGATTACCAGNNAC");
    a.SetID("a");
    b.SetID("b");
    KmerShuffle shuffle(2, 7);
    const auto copies = shuffle.ShuffledCopies({&a, &b}, 3);
    ASSERT_EQ(copies.size(), 6u);
    // Two originals and three rounds give 6 copies in the order a, b, a, b, a, b, so even indices
    // belong to a. Here k is an index, not a word length.
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const SequenceObject& original = k % 2 == 0 ? a : b;
        EXPECT_EQ(copies[k]->GetID(), original.GetID());
        EXPECT_EQ(copies[k]->Length(), original.Length());
    }
}

} // namespace
