// Fitting a motif's width: trimming edge columns the background explains, growing a piece of
// a long motif to all of it, and passing over patterns that are repeats or hold too little.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LowComplexity.h"
#include "WidthFit.h"
#include "discovery_fixture.h"

namespace {

using discoveryfixture::OrderZero;
using discoveryfixture::RandomLetters;
using discoveryfixture::Sequences;

constexpr std::array<double, 4> kEven{0.25, 0.25, 0.25, 0.25};

// A column holding `letter` at probability p, the rest shared.
std::array<double, 4> Held(char letter, double p) {
    std::array<double, 4> row{};
    for (int c = 0; c < 4; ++c)
        row[c] = "ACGT"[c] == letter ? p : (1.0 - p) / 3.0;
    return row;
}

// One column per letter of the text: an upper-case letter held strongly, lower case weakly,
// 'n' not at all.
ProbabilityRows Matrix(const std::string& text) {
    ProbabilityRows rows;
    for (char letter : text) {
        if (letter == 'n')
            rows.push_back(kEven);
        else if (letter >= 'a')
            rows.push_back(Held(static_cast<char>(letter - 'a' + 'A'), 0.4));
        else
            rows.push_back(Held(letter, 0.9));
    }
    return rows;
}

std::string Consensus(const ProbabilityRows& rows) {
    std::string text;
    for (const auto& row : rows) {
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (row[c] > row[best])
                best = c;
        text += row[best] > 0.5 ? "ACGT"[best] : 'n';
    }
    return text;
}

TEST(WidthFit, TrimsOnlyTheEdgesTheBackgroundExplains) {
    struct Case {
        const char* matrix;
        int keep;
        const char* trimmed;
    };
    const std::vector<Case> cases = {
        {"nnACGTnnnnTGCAnn", 4, "ACGTnnnnTGCA"}, // a spacer inside is part of the motif
        {"acGTTACg", 4, "GTTAC"},                // weakly held edges (0.17 bits) go
        {"ACGT", 4, "ACGT"},
        {"nnnGnnnnn", 4, "nnGn"}, // fewer informative columns than kept: around them
        {"nnnnnn", 3, "nnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        EXPECT_EQ(Consensus(TrimEdges(Matrix(c.matrix), kEven, c.keep)), c.trimmed);
    }
    EXPECT_EQ(Consensus(MostInformative(Matrix("nACGTTGCAn"), kEven, 6)), "CGTTGC");
}

// What chance puts in a column of a few sites: the mean information of columns estimated from
// n letters drawn evenly at random, as refinement estimates them (pseudo-counts of weight 1).
TEST(WidthFit, ChanceInformationOfAColumnIsThatOfRandomSites) {
    EXPECT_EQ(ChanceColumnInformation(0.0), 0.0);
    for (int sites : {7, 25, 100}) {
        SCOPED_TRACE(sites);
        constexpr int kColumns = 4000;
        const std::string letters = RandomLetters(sites * kColumns, 31u + sites);
        double total = 0.0;
        for (int column = 0; column < kColumns; ++column) {
            std::array<double, 4> row{0.25, 0.25, 0.25, 0.25};
            for (int k = 0; k < sites; ++k)
                row[std::string("ACGT").find(letters[column * sites + k])] += 1.0;
            for (double& p : row)
                p /= sites + 1.0;
            total += ColumnInformation(row, kEven);
        }
        const double chance = ChanceColumnInformation(sites);
        EXPECT_NEAR(total / kColumns, chance, 0.1 * chance);
    }
    // Many sites make it negligible; seven make it a quarter of a bit.
    EXPECT_LT(ChanceColumnInformation(1000.0), 0.003);
    EXPECT_GT(ChanceColumnInformation(7.0), 0.2);
}

TEST(WidthFit, AnEdgeColumnOfFewSitesMustCarryMoreThanChanceGivesThem) {
    // Half a bit at both edges: a motif of many sites keeps them, one of seven sites does
    // not, since seven random letters show a quarter of a bit on average.
    ProbabilityRows rows = Matrix("ACGTAC");
    rows.insert(rows.begin(), Held('G', 0.65));
    rows.push_back(Held('T', 0.65));
    EXPECT_EQ(TrimEdges(rows, kEven, 4).size(), 8u);
    EXPECT_EQ(TrimEdges(rows, kEven, 4, 1000.0).size(), 8u);
    EXPECT_EQ(Consensus(TrimEdges(rows, kEven, 4, 7.0)), "ACGTAC");
}

// Sequences of random letters, the motif planted in two of every three at a varying place.
Sequences Planted(const std::string& motif, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = RandomLetters(200, 700 + i);
        if (i % 3 != 2)
            text.replace(static_cast<std::size_t>(20 + (i * 37) % 150), motif.size(), motif);
        texts.push_back(text);
    }
    return Sequences(texts);
}

TEST(WidthFit, GrowsAPieceOfALongMotifToAllOfIt) {
    const std::string motif = "TTAGCCAGTGAACCGAAGTT";
    const Sequences sequences = Planted(motif, 60);
    const BackgroundModel background = OrderZero();
    // The search found the motif's first eight letters, off centre in a 12-wide window.
    const ProbabilityRows piece = Matrix("nnnn" + motif.substr(0, 8));
    const FittedWidth fitted =
        FitWidth(sequences.Pointers(), background, true, {}, 0, piece, WidthRange{6, 20});
    const std::string consensus = Consensus(fitted.probabilities);
    EXPECT_TRUE(consensus == motif || consensus == "AACTTCGGTTCACTGGCTAA")
        << consensus << " " << fitted.reason;
    EXPECT_GE(fitted.widthsTried.size(), 3u); // searched, and grown more than once
    EXPECT_EQ(fitted.widthsTried.front(), 12);
}

TEST(WidthFit, KeepsAShortCoreShortAndAWideOneWithinTheRange) {
    const BackgroundModel background = OrderZero();
    const Sequences core = Planted("GATAAG", 60);
    const FittedWidth fitted = FitWidth(core.Pointers(), background, true, {}, 0,
                                        Matrix("nnnGATAAGnnn"), WidthRange{6, 20});
    const std::string consensus = Consensus(fitted.probabilities);
    EXPECT_GE(consensus.size(), 6u);
    EXPECT_LE(consensus.size(), 8u);
    EXPECT_TRUE(consensus.find("GATAAG") != std::string::npos ||
                consensus.find("CTTATC") != std::string::npos)
        << consensus;

    // At most the range's widest: the most informative columns.
    const Sequences wide = Planted("TTAGCCAGTGAACCGAAGTT", 60);
    const FittedWidth capped = FitWidth(wide.Pointers(), background, true, {}, 0,
                                        Matrix("TTAGCCAGTGAA"), WidthRange{6, 14});
    EXPECT_EQ(capped.probabilities.size(), 14u);
}

// A core of eight letters in each of six sequences: the flanks the refinement aligns with the
// sites are random letters, which six sites make look informative by chance. The fit
// must not grow the core into them.
TEST(WidthFit, AFewSitesDoNotGrowIntoTheirRandomFlanks) {
    const BackgroundModel background = OrderZero();
    const std::string core = "TGACGTCA";
    int grown = 0;
    for (unsigned set = 0; set < 20; ++set) {
        std::vector<std::string> texts;
        for (int i = 0; i < 6; ++i) {
            std::string text = RandomLetters(200, 5000 + set * 100 + i);
            text.replace(static_cast<std::size_t>(30 + (i * 41) % 130), core.size(), core);
            texts.push_back(text);
        }
        const Sequences sequences(texts);
        const FittedWidth fitted = FitWidth(sequences.Pointers(), background, true, {}, 0,
                                            Matrix("nn" + core + "nn"), WidthRange{6, 20}, 6.0);
        if (fitted.probabilities.size() > core.size() + 2)
            ++grown;
    }
    EXPECT_LE(grown, 1); // the edge rule alone grows 3 of the 20
}

TEST(LowComplexity, RepeatsAndLowInformationArePassedOverMotifsAreNot) {
    struct Case {
        const char* matrix;
        bool low;
    };
    const std::vector<Case> cases = {
        {"AAAAAAAAAA", true},        // poly-A
        {"aAaaAaaAmaA", true},       // A-rich, weakly held
        {"CCGCCGCCGCCG", true},      // a three-letter repeat
        {"ATATATATAT", true},        // a two-letter repeat
        {"GnnGnTnn", true},          // three letters held: too little information
        {"TGTGAnnnnnnTCACA", false}, // a palindrome with a spacer
        {"GGGGCGGGGC", false},       // a GC box is a motif
        {"ACGTTGCAGGTA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        ProbabilityRows rows;
        for (const char* letter = c.matrix; *letter != '\0'; ++letter)
            rows.push_back(*letter == 'm' ? std::array<double, 4>{0.45, 0.45, 0.05, 0.05}
                                          : Matrix(std::string(1, *letter))[0]);
        EXPECT_EQ(IsLowComplexity(rows, kEven), c.low);
    }
}

} // namespace
