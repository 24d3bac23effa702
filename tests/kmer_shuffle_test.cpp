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

// In windows, what varies along a sequence stays where it was: of an A/T-rich half and a
// G/C-rich half, each window keeps its own letters, while the whole still keeps every word
// (the windows keep their ends, so the words across their bounds are kept too) and each
// window is rearranged. A shuffle of the whole sequence spreads the halves into each other.
// Lengths that do not divide into windows spread the remainder over them.
TEST(KmerShuffleTest, WindowsKeepWordsAndWhereTheCompositionChanges) {
    std::string text;
    std::uint32_t state = 12345;
    auto draw = [&state](const char* letters) {
        state = state * 1664525u + 1013904223u;
        return letters[(state >> 16) % 10];
    };
    for (int i = 0; i < 120; ++i)
        text += draw("AATTATTAGC"); // 80% A/T
    for (int i = 0; i < 120; ++i)
        text += draw("GGCCGCCGAT"); // 80% G/C
    auto strong = [](const std::vector<std::uint8_t>& codes, std::size_t from, std::size_t to) {
        int count = 0;
        for (std::size_t p = from; p < to; ++p)
            count += codes[p] == 1 || codes[p] == 2;
        return count;
    };
    for (int extra : {0, 7, 31}) {
        const std::string sequence = text + text.substr(0, static_cast<std::size_t>(extra));
        const std::vector<std::uint8_t> codes = Codes(sequence);
        for (int k : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "k=" << k << " extra=" << extra);
            KmerShuffle windowed(k, 5, 40), whole(k, 5);
            const std::vector<std::uint8_t> shuffled = windowed.Shuffle(codes);
            ASSERT_EQ(shuffled.size(), codes.size());
            for (int j = 1; j <= k; ++j)
                EXPECT_EQ(WordCounts(shuffled, j), WordCounts(codes, j)) << "words of " << j;
            // The windows' bounds: as many as make about 40 letters, spread evenly.
            const std::size_t n = codes.size();
            const std::size_t windows = (n + 20) / 40;
            for (std::size_t w = 0; w < windows; ++w) {
                const std::size_t begin = n * w / windows, end = n * (w + 1) / windows;
                const std::vector<std::uint8_t> in(codes.begin() + begin, codes.begin() + end);
                const std::vector<std::uint8_t> out(shuffled.begin() + begin,
                                                    shuffled.begin() + end);
                EXPECT_EQ(WordCounts(out, 1), WordCounts(in, 1)) << "window at " << begin;
                EXPECT_NE(out, in) << "window at " << begin << " left as it was";
            }
            if (extra == 0) {
                EXPECT_EQ(strong(shuffled, 0, 120), strong(codes, 0, 120));
                EXPECT_GT(strong(whole.Shuffle(codes), 0, 120), strong(codes, 0, 120) + 15);
            }
        }
    }
}

// A window no longer than the sequence's kept ends leaves it as it is, and a window longer
// than the sequence shuffles it whole, draw for draw.
TEST(KmerShuffleTest, WindowsAtTheirLimits) {
    const std::vector<std::uint8_t> codes =
        Codes("TTGACGGCATACGTACGTTTGACCATGCAGGGATTACCAGGGATCCAAGTTGCATTGACGGCATACGTAC");
    EXPECT_EQ(KmerShuffle(3, 11, 3).Shuffle(codes), codes);
    EXPECT_EQ(KmerShuffle(3, 11, 1000).Shuffle(codes), KmerShuffle(3, 11).Shuffle(codes));
    EXPECT_EQ(KmerShuffle(3, 11, -5).Shuffle(codes), KmerShuffle(3, 11).Shuffle(codes));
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
