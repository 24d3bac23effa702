// How far the conservation of the sites reaches beyond them, and widening every site.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plovane_run_fixture.h"

namespace {

using runfixture::AddSite;
using runfixture::MakeRun;
using runfixture::Prepare;
using runfixture::Records;
using testsupport::CaptureStream;
using testsupport::TempDir;

// Reverses first and complements each letter in place afterwards. Anything other than A, C, G or T
// becomes N.
std::string ReverseComplement(const std::string& letters) {
    std::string text(letters.rbegin(), letters.rend());
    for (char& c : text)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
    return text;
}

// Ten sequences of length 12 with a site at 3..6. Before the site (distance 1, 2, 3):
// A, A, then letters spread 3/3/2/2 (column contents 1.8661, 1.8661, 0.0279 bits). After
// it: an even column directly at 7, then T, T at 8 and 9, spread letters at 10, G at 11.
Records WorkedRecords(strand_modes strand) {
    const std::string spread = "AAACCCGGTT";
    const std::string even = "ACGTACGTAC";
    Records records;
    for (int i = 0; i < 10; ++i) {
        std::string letters =
            std::string(1, spread[i]) + "AA" + "CCCC" + even[i] + "TT" + spread[i] + "G";
        // The columns are laid out as read along the strand under test. Storing the reverse
        // complement for the minus strand makes a site at start 3 of that strand read CCCC again,
        // with the same neighbours.
        if (strand == minus_strand)
            letters = ReverseComplement(letters);
        records.push_back({"w" + std::to_string(i), letters});
    }
    return records;
}

// Fixture holding ten aligned sites, one per sequence, all on the strand given as the parameter.
// Since each strand reads the same columns, one table of expected numbers serves both.
class WorkedColumnsTest : public ::testing::TestWithParam<strand_modes> {
  protected:
    void SetUp() override {
        run = MakeRun(dir, WorkedRecords(GetParam()), GetParam());
        Prepare(*run, 4, background);
        for (int i = 0; i < 10; ++i)
            AddSite(*run, i, GetParam(), 3, 4);
    }
    // Declared before the run, so it is destroyed after it: the directory outlives the run built
    // in it.
    TempDir dir;
    BackgroundModel background = runfixture::UniformBackground();
    std::unique_ptr<PlovaneRun> run;
};

TEST_P(WorkedColumnsTest, ColumnChecksCountTheConservedDistances) {
    struct Case {
        double threshold;
        int windowSize; // 0: the single-column form
        int left;
        int right;
    };
    // With a window the figures fit a mean over neighbouring columns, counted by window start. For
    // window 2 on the left, distances 1-2 give 1.8661 and distances 2-3 give (1.8661 + 0.0279) / 2
    // = 0.947, so 1.0 accepts one window and 0.9 accepts two. A threshold of -1.0 accepts any
    // content, leaving only the sequence ends to stop the count.
    const Case cases[] = {
        {1.0, 0, 2, 2}, {1.9, 0, 0, 0}, {0.02, 0, 3, 4}, {-1.0, 0, 3, 4},
        {2.0, 0, 1, 1}, {3.5, 0, 1, 1}, {1.0, 1, 2, 2},  {0.02, 1, 3, 4},
        {1.0, 2, 1, 1}, {0.9, 2, 2, 3}, {2.0, 2, 1, 1},  {2.0, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " window " + std::to_string(c.windowSize));
        CaptureStream err(std::cerr);
        if (c.windowSize == 0) {
            EXPECT_EQ(run->CheckLeftExtension(c.threshold), c.left);
            EXPECT_EQ(run->CheckRightExtension(c.threshold), c.right);
        } else {
            EXPECT_EQ(run->CheckLeftExtension(c.threshold, c.windowSize), c.left);
            EXPECT_EQ(run->CheckRightExtension(c.threshold, c.windowSize), c.right);
        }
        EXPECT_EQ(err.Text(), "");
    }
}

TEST_P(WorkedColumnsTest, SiteAtTheEdgeOrAnUnknownLetterEndsTheCheck) {
    // A site at the first position can show no column to its left; one ending a position
    // before the end shows none to the right, the first column read being past the end.
    AddSite(*run, 0, GetParam(), 0, 4);
    EXPECT_EQ(run->CheckLeftExtension(1.0), 0);
    // No content is below -5.0, so the zero comes from the missing column alone and not from the
    // threshold. One site without a letter there is enough to stop the check for all sites.
    EXPECT_EQ(run->CheckLeftExtension(-5.0), 0);
    EXPECT_EQ(run->CheckLeftExtension(1.0, 2), 0);
    EXPECT_EQ(run->CheckRightExtension(1.0), 2);
    AddSite(*run, 1, GetParam(), 7, 4);
    EXPECT_EQ(run->CheckRightExtension(1.0), 0);
    EXPECT_EQ(run->CheckRightExtension(-5.0, 3), 0);
    EXPECT_EQ(run->CheckLeftExtension(2.0), 1);
}

// Runs each TEST_P of the fixture once per strand.
INSTANTIATE_TEST_SUITE_P(BothStrands, WorkedColumnsTest,
                         ::testing::Values(plus_strand, minus_strand));

// Five A and five C would give exactly 1 bit against a uniform background. The expected results
// put the content just below that, as ten equal letters give 1.8661 and not 2. The spread column
// at distance 2 stops the count at 1.
TEST(ColumnCheckTest, HalfAndHalfColumnPassesPointNineButNotOne) {
    TempDir dir;
    Records records;
    const std::string halves = "AAAAACCCCC";
    const std::string spread = "AAACCCGGTT";
    for (int i = 0; i < 10; ++i)
        records.push_back(
            {"h" + std::to_string(i), std::string(1, spread[i]) + halves[i] + "GGGG" + "TTTT"});
    auto run = MakeRun(dir, records, plus_strand);
    Prepare(*run, 4, runfixture::UniformBackground());
    for (int i = 0; i < 10; ++i)
        AddSite(*run, i, plus_strand, 2, 4);
    EXPECT_EQ(run->CheckLeftExtension(0.9), 1);
    EXPECT_EQ(run->CheckLeftExtension(1.0), 0);
    EXPECT_EQ(run->CheckLeftExtension(0.9, 1), 1);

    // An unknown letter in one site ends the check at the column that holds it.
    TempDir otherDir;
    // Index 1 is the column directly left of the sites, which start at 2, so the check meets the N
    // at its first step.
    records[4].second[1] = 'N';
    auto withUnknown = MakeRun(otherDir, records, plus_strand);
    Prepare(*withUnknown, 4, runfixture::UniformBackground());
    for (int i = 0; i < 10; ++i)
        AddSite(*withUnknown, i, plus_strand, 2, 4);
    // A threshold of 0.0 would let even a spread column with its 0.0279 bits pass, so only the N
    // can explain the zero.
    EXPECT_EQ(withUnknown->CheckLeftExtension(0.0), 0);
    EXPECT_EQ(withUnknown->CheckLeftExtension(0.0, 1), 0);
}

TEST(ColumnCheckTest, WithoutSitesNothingIsConserved) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "ACGTACGT"}, {"b", "ACGTACGT"}}, plus_strand);
    Prepare(*run, 4, runfixture::UniformBackground());
    // Prepare is called but no site is added, so there are no letters to form a column, and even a
    // negative threshold counts nothing.
    EXPECT_EQ(run->CheckLeftExtension(1.0), 0);
    EXPECT_EQ(run->CheckRightExtension(-1.0), 0);
    EXPECT_EQ(run->CheckLeftExtension(-1.0, 2), 0);
    EXPECT_EQ(run->CheckRightExtension(2.0, 2), 1);
}

TEST(ExtensionTest, WideningChangesTheSitesButNotTheMotifLength) {
    TempDir dir;
    auto run = MakeRun(dir, WorkedRecords(plus_strand), plus_strand);
    Prepare(*run, 4, runfixture::UniformBackground());
    for (int i = 0; i < 3; ++i)
        AddSite(*run, i, plus_strand, 3, 4);
    run->BuildMotifFromInstanceMap();
    const CountRows counts = run->GetCounts();
    // Kept as a pointer, so the comparison after the widening is by address: it fails if the run
    // swaps in another matrix object.
    const PWM* motif = run->CurrentMotif();

    {
        CaptureStream err(std::cerr);
        // Zero and negative amounts leave the sites as they are, without a warning.
        run->ExtendLeftInstanceMap(0);
        run->ExtendRightInstanceMap(-1);
        EXPECT_EQ(err.Text(), "");
        for (const auto& instance : *run->GetInstanceMap()) {
            EXPECT_EQ(instance->Start(), 3);
            EXPECT_EQ(instance->Length(), 4);
        }
    }

    run->ExtendLeftInstanceMap(2);
    run->ExtendRightInstanceMap(1);
    for (const auto& instance : *run->GetInstanceMap()) {
        EXPECT_EQ(instance->Start(), 1);
        EXPECT_EQ(instance->Length(), 7);
        // Start 3 - 2 = 1 and length 4 + 2 + 1 = 7, so each site now covers 1..7. Position 7 is
        // the even column, whose letter differs between sequences, so only the first six letters
        // are compared.
        EXPECT_EQ(instance->PrintSite()->substr(0, 6), "AACCCC");
    }
    EXPECT_EQ(run->MotifLength(), 4);
    EXPECT_EQ(run->GetCounts(), counts);
    EXPECT_EQ(run->CurrentMotif(), motif);

    // A widening that one site cannot take changes no site.
    CaptureStream err(std::cerr);
    run->ExtendLeftInstanceMap(2);
    // From start 1 a step of 2 would reach -1 in each of the three sites, yet just one warning is
    // expected: the call gives up at the first site that cannot be widened.
    EXPECT_EQ(err.Text(), "--Warning-- Instance::ExtendLeft(): Unable to extend site to left.\n");
    for (const auto& instance : *run->GetInstanceMap())
        EXPECT_EQ(instance->Start(), 1);
}

} // namespace
