// Copies shuffled piece by piece keep, in every piece, the k-letter words of the piece they
// come from, so the composition along a sequence stays where it was; they destroy the order
// within each piece, differ between copies, and repeat exactly with their seed.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LocalShuffle.h"

namespace {

std::string Letters(const SequenceObject& sequence) {
    std::string letters;
    for (int p = 0; p < sequence.Length(); ++p) {
        const int code = sequence.GetNucleotideAt(plus_strand, p);
        letters.push_back(code >= 0 && code <= 3 ? "ACGT"[code] : 'N');
    }
    return letters;
}

std::map<std::string, int> Words(const std::string& text, std::size_t k) {
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i + k <= text.size(); ++i)
        ++counts[text.substr(i, k)];
    return counts;
}

// A C/G-rich half beside an A/T-rich half, 120 letters, and an odd length with unknown letters.
const std::string kTwoHalves = "GCGCCGGCGCGGCCGCGCGGCGCCGCGGCGCCGGCGCGCCGCGGCGCCGCGCGGCCGCGC"
                               "ATATTAATATAATTATATAATTATATTAATATAATTATATTAATATAATTATATAATTAT";
const std::string kOddWithUnknown = "ACGTTGCANNACGGATCCATGCAAGTTTCGAGCTNAGCATTACGGATCA";

TEST(LocalShuffleTest, EveryPieceKeepsItsWordsAndItsPlace) {
    struct Case {
        const char* name;
        std::string letters;
        int piece;
        int k;
    };
    const std::vector<Case> cases = {
        {"two halves, pieces of 20, dinucleotides", kTwoHalves, 20, 2},
        {"two halves, pieces of 25, trinucleotides", kTwoHalves, 25, 3},
        {"odd length with unknown letters", kOddWithUnknown, 12, 2},
        {"a piece longer than the sequence", kOddWithUnknown, 500, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SequenceObject original(c.letters);
        const auto copies = LocallyShuffledCopies({&original}, 3, c.piece, c.k, 7);
        ASSERT_EQ(copies.size(), 3u);
        const int length = static_cast<int>(c.letters.size());
        const int pieces = std::max(1, (length + c.piece / 2) / c.piece);
        for (const auto& copy : copies) {
            const std::string shuffled = Letters(*copy);
            ASSERT_EQ(shuffled.size(), c.letters.size());
            for (int p = 0; p < pieces; ++p) {
                const int start = length * p / pieces;
                const int end = length * (p + 1) / pieces;
                const std::string before = c.letters.substr(start, end - start);
                const std::string after = shuffled.substr(start, end - start);
                EXPECT_EQ(Words(after, c.k), Words(before, c.k)) << "piece " << p;
            }
        }
    }
}

TEST(LocalShuffleTest, CopiesDifferAndRepeatWithTheirSeed) {
    const SequenceObject first(kTwoHalves), second(kOddWithUnknown);
    const std::vector<const SequenceObject*> input = {&first, &second};
    const auto copies = LocallyShuffledCopies(input, 2, 20, 2, 11);
    const auto again = LocallyShuffledCopies(input, 2, 20, 2, 11);
    const auto other = LocallyShuffledCopies(input, 2, 20, 2, 12);
    ASSERT_EQ(copies.size(), 4u); // copy after copy, each in input order
    for (std::size_t k = 0; k < copies.size(); ++k)
        EXPECT_EQ(Letters(*copies[k]), Letters(*again[k]));
    EXPECT_NE(Letters(*copies[0]), kTwoHalves);
    EXPECT_NE(Letters(*copies[0]), Letters(*copies[2]));
    EXPECT_NE(Letters(*copies[0]), Letters(*other[0]));
    EXPECT_EQ(copies[1]->GetID(), second.GetID());
}

} // namespace
