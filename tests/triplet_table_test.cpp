// Scoring windows three columns at a time (TripletTable), the kernel of known-motif scans and
// of discovery's passes: the triplet numbers of a strand, and every window's score against a
// plain column-by-column sum, on odd lengths, unknown letters, windows shorter than a block
// and widths with a rest of 0, 1 and 2 columns after the last block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TripletTable.h"

namespace {

std::uint8_t Code(char letter) {
    switch (letter) {
    case 'A':
        return 0;
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'T':
        return 3;
    default:
        return triplet::kUnknown;
    }
}

// Codes 0-4 of a text, and its triplets; the last two triplet entries keep a value no triplet
// has, so that a kernel reading past the last whole triplet of a window gets a wrong sum.
struct Strand {
    static constexpr std::uint8_t kNoTriplet = 255;
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> triplets;

    explicit Strand(const std::string& text) {
        for (char letter : text)
            codes.push_back(Code(letter));
        triplets.assign(codes.size(), kNoTriplet);
        triplet::EncodeAll(codes.data(), static_cast<int>(codes.size()), triplets.data());
    }
};

// Unknown letters at the ends, inside and in runs; odd and even lengths; strands shorter than
// a block, than some widths, and exactly one block long.
const std::vector<std::string> kTexts = {
    "ACGTTGCAACGNTTAGGCATC", "NACGTAGGCTTACN", "GNNNTCA", "ACG", "TG", "C", "", "NNNNNNNNN"};

// Two scores side by side, as a scan of both strands sums them.
struct Pair {
    double first = 0.0;
    double second = 0.0;
    Pair& operator+=(const Pair& other) {
        first += other.first;
        second += other.second;
        return *this;
    }
};

// Column scores that are multiples of 1/8, so that every sum is exact whatever the order of
// its additions: the kernel must then equal a plain sum to the last bit. Every (column,
// code) has its own score, the unknown code included.
double ColumnScore(int k, int c) {
    return ((7 * k + 3 * c + 2) % 13 - 6) / 8.0;
}

template <typename Score> Score MakeScore(int k, int c);
template <> double MakeScore<double>(int k, int c) {
    return ColumnScore(k, c);
}
template <> Pair MakeScore<Pair>(int k, int c) {
    return {ColumnScore(k, c), ColumnScore(k + 5, 4 - c) * 2.0};
}

bool Same(double a, double b) {
    return a == b;
}
bool Same(const Pair& a, const Pair& b) {
    return a.first == b.first && a.second == b.second;
}

template <typename Score> void ExpectEveryWindowScoresItsColumns(int width) {
    std::vector<Score> columns;
    for (int k = 0; k < width; ++k)
        for (int c = 0; c < triplet::kCodes; ++c)
            columns.push_back(MakeScore<Score>(k, c));
    const TripletTable<Score> table(columns);
    EXPECT_EQ(table.Width(), width);
    const typename TripletTable<Score>::Kernel kernel = table.View();
    for (const std::string& text : kTexts) {
        const Strand strand(text);
        for (int q = 0; q + width <= static_cast<int>(text.size()); ++q) {
            Score plain{};
            for (int k = 0; k < width; ++k)
                plain += MakeScore<Score>(k, strand.codes[q + k]);
            const Score fast =
                kernel.WindowSum(strand.codes.data() + q, strand.triplets.data() + q);
            EXPECT_TRUE(Same(fast, plain)) << "width " << width << ", " << text << " at " << q;
        }
    }
}

TEST(TripletTable, TripletsNumberTheThreeLettersFromEveryPosition) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        const Strand strand(text);
        const int length = static_cast<int>(text.size());
        for (int p = 0; p < length; ++p) {
            if (p + 2 < length) {
                EXPECT_EQ(strand.triplets[p],
                          25 * Code(text[p]) + 5 * Code(text[p + 1]) + Code(text[p + 2]))
                    << p;
            } else {
                EXPECT_EQ(strand.triplets[p], Strand::kNoTriplet) << p;
            }
        }
    }
    // Each of the 125 triplets has its own number.
    std::vector<int> seen(triplet::kTriplets, 0);
    for (std::uint8_t a = 0; a < 5; ++a)
        for (std::uint8_t b = 0; b < 5; ++b)
            for (std::uint8_t c = 0; c < 5; ++c)
                ++seen.at(triplet::Encode(a, b, c));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), triplet::kTriplets);
}

TEST(TripletTable, EveryWindowScoresThePlainSumOfItsColumns) {
    // Shorter than a block, whole blocks only, a rest of one and of two columns.
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        ExpectEveryWindowScoresItsColumns<double>(width);
        ExpectEveryWindowScoresItsColumns<Pair>(width);
    }
}

// The additions keep one order whatever the score type, so a pair's components are the
// scores of its two column tables summed alone, to the last bit, also where sums round.
TEST(TripletTable, APairSumsEachComponentAsASingleScoreWould) {
    const int width = 8;
    std::vector<double> first, second;
    std::vector<Pair> both;
    for (int k = 0; k < width; ++k) {
        for (int c = 0; c < triplet::kCodes; ++c) {
            first.push_back(0.1 * k + 0.37 * c - 1.0 / 3.0);
            second.push_back(-0.7 / (k + c + 1.0));
            both.push_back({first.back(), second.back()});
        }
    }
    const TripletTable<double> firstTable(first), secondTable(second);
    const TripletTable<Pair> bothTable(both);
    const Strand strand(kTexts[0]);
    for (int q = 0; q + width <= static_cast<int>(strand.codes.size()); ++q) {
        const std::uint8_t* codes = strand.codes.data() + q;
        const std::uint8_t* triplets = strand.triplets.data() + q;
        const Pair pair = bothTable.View().WindowSum(codes, triplets);
        EXPECT_EQ(pair.first, firstTable.View().WindowSum(codes, triplets)) << q;
        EXPECT_EQ(pair.second, secondTable.View().WindowSum(codes, triplets)) << q;
    }
}

} // namespace
