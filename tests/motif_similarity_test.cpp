// Whether two restarts found the same motif: identical, reverse-complemented and shifted
// matrices count as the same, unrelated ones do not.

#include <gtest/gtest.h>

#include "MotifSimilarity.h"
#include "PhaseAdjustment.h"
#include "discovery_fixture.h"

namespace {

ProbabilityRows FromWord(const std::string& word, double held = 0.85) {
    ProbabilityRows rows;
    for (char c : word) {
        std::array<double, 4> row;
        row.fill((1 - held) / 3);
        row[std::string("ACGT").find(c)] = held;
        rows.push_back(row);
    }
    return rows;
}

TEST(MotifSimilarityTest, SameMotifWhateverItsOrientationOrRegister) {
    const ProbabilityRows motif = FromWord("TTGACGGCAT");
    struct Case {
        const char* name;
        ProbabilityRows other;
        bool same;
    };
    const Case cases[] = {
        {"itself", motif, true},
        {"reverse complement", ReverseComplement(motif), true},
        {"two letters out of register", FromWord("ACTTGACGGC"), true},
        {"a weaker copy", FromWord("TTGACGGCAT", 0.6), true},
        {"unrelated", FromWord("CAGGATTACG"), false},
        {"half of it, the rest unrelated", FromWord("TTGACTTTTT"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameMotif(motif, c.other), c.same) << MotifSimilarity(motif, c.other, 5);
    }
    EXPECT_NEAR(MotifSimilarity(motif, motif, 5), 1.0, 1e-12);
    EXPECT_NEAR(MotifSimilarity(motif, ReverseComplement(motif), 5), 1.0, 1e-9);
}

TEST(PhaseAdjustmentTest, SitesFoundOutOfRegisterAreMovedBack) {
    // The word sits at 6 in every sequence (on the reverse strand in the second and fourth);
    // the sampler's sites start one letter early, along their own strand.
    const std::string site = "CATTAGGC";
    const std::string reverse = "GCCTAATG";
    const std::vector<std::string> texts = {
        "TTGCAC" + site + "TGCTGAC", "ACGATC" + reverse + "AGTCCTA", "GATCCA" + site + "CCTTAGT",
        "CCATGA" + reverse + "GTCATGC"};
    const BackgroundModel model = discoveryfixture::OrderZero();
    const discoveryfixture::Sequences sequences(texts);
    const SequenceSet set = sequences.Set(model, 8, true);
    // Input-strand start 5; reverse strand: the site starts at 21 - 6 - 8 = 7, found at 6.
    const std::vector<SiteLocation> found = {
        {0, true, 5}, {1, false, 6}, {2, true, 5}, {3, false, 6}};
    const PhasedSites phased = AdjustPhase(set, found);
    EXPECT_EQ(phased.shift, 1);
    EXPECT_EQ(phased.sites, (std::vector<SiteLocation>{
                                {0, true, 6}, {1, false, 7}, {2, true, 6}, {3, false, 7}}));
}

} // namespace
