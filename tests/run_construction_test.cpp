// Loading a run, pseudo-counts, motif building, the alignment constructions and the masks
// kept between motifs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceComputation.h"
#include "plovane_run_fixture.h"

namespace {

using runfixture::AddSite;
using runfixture::MakeRun;
using runfixture::Prepare;
using runfixture::Records;
using testsupport::CaptureStream;
using testsupport::TempDir;

// Sixty letters without an unknown one; the start and mask ranges written out below depend on this
// length. At width 8, for example, the last start that fits is 60 - 8 = 52, so changing the string
// means working those ranges out again.
const std::string kSixty = "ACGTTGCAAGCTTCGAGGATCCATGCATCGTACGATGCAAGTCTAGCTAGGCTTACGATC";

// Copies the mask of one strand into plain ints, so that it can be compared with ExpectedMask and
// a snapshot outlives later changes to the run.
std::vector<int> MaskValues(PlovaneRun& run, int sequence, strand_modes strand) {
    const auto& mask = run.GetComputation(sequence).GetMask(strand)->GetMask();
    return std::vector<int>(mask.begin(), mask.end());
}

// Mask of length L that is 1 everywhere except on the given inclusive ranges.
std::vector<int> ExpectedMask(int L, const std::vector<std::pair<int, int>>& blocked) {
    // Starts from all ones and clears the given ranges, clipping them at both ends. Callers can
    // therefore write a window as the formula gives it: {-4, 8} clears 0..8, and {44, 60} on
    // length 60 clears 44..59.
    std::vector<int> mask(L, 1);
    for (auto [from, to] : blocked)
        for (int i = std::max(from, 0); i <= to && i < L; ++i)
            mask[i] = 0;
    return mask;
}

// The record without letters matters here: it must stay in the run as a sequence of length 0, or
// the positions of later sequences would no longer match the file order.
TEST(RunLoadingTest, LoadsEveryRecordWithItsProgressLines) {
    TempDir dir;
    const std::string path = dir.File("two.fa");
    testsupport::WriteFile(path, ">first some description\nACGTACGTAC\n>second\nGGGG\n>empty\n");
    CaptureStream err(std::cerr);
    PlovaneRun run(path, both_strands);
    EXPECT_EQ(err.Text(), "Open sequence file for reading.\n"
                          "Next sequence: first\n"
                          "Next sequence: second\n"
                          "Next sequence: empty\n");
    ASSERT_EQ(run.NumberOfSequences(), 3);
    EXPECT_EQ(run.GetSequence(0).GetID(), "first");
    EXPECT_EQ(run.GetSequence(1).Length(), 4);
    EXPECT_EQ(run.GetSequence(2).Length(), 0);
    // Each score table belongs to the sequence at the same position (file order).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.GetComputation(i).Sequence(), &run.GetSequence(i));
    EXPECT_EQ(run.Strand(), both_strands);
    EXPECT_EQ(run.MotifLength(), 0);
    // A freshly loaded run has an alignment that exists and is empty. That is a different state
    // from the null alignment left by a refused construction.
    ASSERT_NE(run.GetInstanceMap(), nullptr);
    EXPECT_EQ(run.GetInstanceMap()->Size(), 0u);
    EXPECT_EQ(run.NumberOfInstances(), 0);
    EXPECT_EQ(run.NumberOfSequencesWithInstances(), 0);
    EXPECT_EQ(run.CurrentMotif(), nullptr);
}

// Loading a missing file does not throw. Only the first line of the output is fixed here, because
// the text after it concerns the failure to open; what counts is that no record is announced and
// the run stays usable with zero sequences and uniform pseudo-counts.
TEST(RunLoadingTest, UnreadableFileGivesAnEmptyRun) {
    TempDir dir;
    CaptureStream err(std::cerr);
    PlovaneRun run(dir.File("missing.fa"), plus_strand);
    EXPECT_EQ(err.Text().rfind("Open sequence file for reading.\n", 0), 0u);
    EXPECT_EQ(err.Text().find("Next sequence: "), std::string::npos);
    EXPECT_EQ(run.NumberOfSequences(), 0);
    const std::array<double, 4> uniform{0.25, 0.25, 0.25, 0.25};
    EXPECT_EQ(run.GetPseudoCounts(), uniform);
}

// The weight is 1 / sqrt(number of sequences). With 2 sequences it is 0.707107, so 0.3 becomes
// 0.212132; with 20 it is 0.223607, giving 0.067082; with 4 it is 0.5, giving 0.125.
TEST(RunLoadingTest, PseudoCountsAreTheBackgroundScaledByOneOverRootN) {
    struct Case {
        int sequences;
        std::array<double, 4> snf;
        const char* line;
    };
    const Case cases[] = {
        {2, {0.3, 0.2, 0.2, 0.3}, "Pseudo Counts = 0.212132  0.141421  0.141421  0.212132  \n"},
        {20, {0.3, 0.2, 0.2, 0.3}, "Pseudo Counts = 0.067082  0.0447214  0.0447214  0.067082  \n"},
        {4, {0.25, 0.25, 0.25, 0.25}, "Pseudo Counts = 0.125  0.125  0.125  0.125  \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequences);
        TempDir dir;
        Records records;
        for (int i = 0; i < c.sequences; ++i)
            records.push_back({"s" + std::to_string(i), "ACGTACGTAC"});
        auto run = MakeRun(dir, records, both_strands);
        // Until a background model is set the pseudo-counts are uniform and unscaled, whatever the
        // number of sequences.
        const std::array<double, 4> before{0.25, 0.25, 0.25, 0.25};
        EXPECT_EQ(run->GetPseudoCounts(), before);

        const BackgroundModel background = runfixture::Background(c.snf);
        CaptureStream err(std::cerr);
        run->SetBackgroundModel(&background);
        EXPECT_EQ(err.Text(), c.line);
        // Computed in the same way as the run must do it, weight first and then the product,
        // because the comparison below is exact and not within a tolerance.
        const double weight = 1.0 / std::sqrt(static_cast<double>(c.sequences));
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(run->GetPseudoCounts()[j], weight * c.snf[j]);
    }
}

// The second call names no weight and must reuse the 2.0 of the first. Falling back to 1 / sqrt(2)
// for the two sequences would print 0.0707107 instead of 0.2 as the first value.
TEST(RunLoadingTest, ExplicitPseudoCountWeightIsKept) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "ACGT"}, {"b", "ACGT"}}, plus_strand);
    const double snf[4] = {0.1, 0.2, 0.3, 0.4};
    CaptureStream err(std::cerr);
    run->UpdatePseudoCounts(snf, 2.0);
    run->UpdatePseudoCounts(snf);
    EXPECT_EQ(err.Text(), "Pseudo Counts = 0.2  0.4  0.6  0.8  \n"
                          "Pseudo Counts = 0.2  0.4  0.6  0.8  \n");
}

TEST(RunSettingsTest, MotifLengthSizesTheCountTableAndBlocksTheTailStarts) {
    TempDir dir;
    auto run =
        MakeRun(dir, {{"a", kSixty.substr(0, 20)}, {"b", kSixty.substr(20, 20)}}, both_strands);
    run->SetMotifLength(8);
    EXPECT_EQ(run->MotifLength(), 8);
    ASSERT_EQ(run->GetCounts().size(), 8u);
    // A site of width 8 in 20 letters can start at 0..12, so setting the length must block 13..19
    // on both strands.
    for (strand_modes strand : {plus_strand, minus_strand})
        EXPECT_EQ(MaskValues(*run, 1, strand), ExpectedMask(20, {{13, 19}}));

    // The same length again only forwards it: the counts of the last motif stay.
    AddSite(*run, 0, plus_strand, 0, 8);
    run->BuildMotifFromInstanceMap();
    // Taken by value, so that the comparison after the repeated call is with the old counts and
    // not with the same table.
    const CountRows counts = run->GetCounts();
    run->SetMotifLength(8);
    EXPECT_EQ(run->GetCounts(), counts);

    // A new length gives a fresh table of that many zero rows; the motif is kept.
    run->SetMotifLength(6);
    // Counts and motif part ways here: the table is cleared at once to match the new width, while
    // the old motif object stays until something rebuilds or drops it.
    EXPECT_EQ(run->GetCounts(), CountRows(6, {0, 0, 0, 0}));
    EXPECT_NE(run->CurrentMotif(), nullptr);

    CaptureStream err(std::cerr);
    // A refused length still has an effect: the motif is dropped, but the length of 6 set before
    // stays in force.
    run->SetMotifLength(0);
    EXPECT_EQ(err.Text(), "--Error-- PlovaneRun::SetMotifLength(): Trying to set motif length "
                          "to value smaller than 1\n");
    EXPECT_EQ(run->CurrentMotif(), nullptr);
    EXPECT_EQ(run->MotifLength(), 6);
}

// Two records share the name "dup" to show which one a lookup by name reaches. An unknown name
// returns false and leaves the scores of the whole run as they were.
TEST(RunSettingsTest, BackgroundScoreOfOneSequenceByName) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "ACGTACGTAC"}, {"dup", "ACGTACGTAC"}, {"dup", "ACGTACGTAC"}},
                       plus_strand);
    const BackgroundModel uniform = runfixture::UniformBackground();
    Prepare(*run, 4, uniform);
    const BackgroundModel skewed = runfixture::Background({0.7, 0.1, 0.1, 0.1});

    // Under the uniform model a window of four letters scores the sum of four logs, 4 * ln(0.25),
    // about -5.545. This serves as the mark of a sequence whose background has not been replaced.
    EXPECT_FALSE(run->UpdateBackgroundScore("nobody", skewed));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(run->GetComputation(i).GetBackgroundScoreAt(0, plus_strand),
                         4 * std::log(0.25));

    // Only the first sequence carrying the name takes the given model.
    EXPECT_TRUE(run->UpdateBackgroundScore("dup", skewed));
    EXPECT_NE(run->GetComputation(1).GetBackgroundScoreAt(0, plus_strand), 4 * std::log(0.25));
    EXPECT_DOUBLE_EQ(run->GetComputation(2).GetBackgroundScoreAt(0, plus_strand),
                     4 * std::log(0.25));
    EXPECT_DOUBLE_EQ(run->GetComputation(0).GetBackgroundScoreAt(0, plus_strand),
                     4 * std::log(0.25));
}

// ---------------------------------------------------------------------------------------
// Motif from the alignment
// ---------------------------------------------------------------------------------------

TEST(RunMotifTest, CountsSitesOnTheirOwnStrandAndSkipsUnknownLetters) {
    // The three sites put A, A and C in the first column, hence {2, 1, 0, 0}. In the fourth column
    // they hold T, N and T: the N adds to no count, so that row sums to 2 while the others sum to
    // 3.
    TempDir dir;
    // Sequence b carries an N at position 3 of its site.
    auto run =
        MakeRun(dir, {{"a", "TTACGTACGG"}, {"b", "CCAGTNACAA"}, {"c", "GGGGGGGGGG"}}, both_strands);
    Prepare(*run, 6, runfixture::UniformBackground());
    AddSite(*run, 0, plus_strand, 2, 6);  // ACGTAC
    AddSite(*run, 1, plus_strand, 2, 6);  // AGTNAC
    AddSite(*run, 0, minus_strand, 0, 6); // reverse complement of GTACGG: CCGTAC
    // A start of -1 marks an instance without a site. It must be passed over when counting: the
    // sequence is all G, so reading any letters from it would raise the G column.
    run->GetInstanceMap()->AddInstance(
        std::make_unique<Instance>(&run->GetSequence(2), plus_strand, -1, 6)); // empty

    run->BuildMotifFromInstanceMap();
    const CountRows expected = {
        {2, 1, 0, 0}, {0, 2, 1, 0}, {0, 0, 2, 1}, {0, 0, 0, 2}, {3, 0, 0, 0}, {0, 3, 0, 0},
    };
    EXPECT_EQ(run->GetCounts(), expected);
    // Building a matrix directly from the expected counts and the run's own pseudo-counts lets the
    // motif be compared value by value, without repeating the normalisation in the test.
    const PWM reference(6, expected, run->GetPseudoCounts());
    ASSERT_NE(run->CurrentMotif(), nullptr);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(run->CurrentMotif()->GetValueAt(i, j), reference.GetValueAt(i, j));

    // The motif is rebuilt in place: the same object after the next build.
    const PWM* before = run->CurrentMotif();
    EXPECT_EQ(run->GetMotifModel(), before);
}

// Both sites lie in sequence a, so leaving it out empties the counts without emptying the
// alignment. The result must still be a motif, made from pseudo-counts alone, and not the null
// motif that a missing alignment gives.
TEST(RunMotifTest, LeavingOutTheOnlySequenceWithSitesLeavesPseudoCountsOnly) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "ACGTACGTAC"}, {"b", "ACGTACGTAC"}}, plus_strand);
    Prepare(*run, 4, runfixture::UniformBackground());
    AddSite(*run, 0, plus_strand, 0, 4);
    AddSite(*run, 0, plus_strand, 4, 4);
    run->BuildMotifFromReducedInstanceMap(&run->GetSequence(0));
    EXPECT_EQ(run->GetCounts(), CountRows(4, {0, 0, 0, 0}));
    const PWM reference(4, CountRows(4, {0, 0, 0, 0}), run->GetPseudoCounts());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(run->CurrentMotif()->GetValueAt(i, j), reference.GetValueAt(i, j));
}

// Follows the state after a refused construction: the alignment becomes null, the site counters
// keep their last values, and both ways of building a motif then report the problem and leave a
// null motif.
TEST(RunMotifTest, MissingAlignmentIsReportedAndLeavesNoMotif) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}}, both_strands);
    Prepare(*run, 8, runfixture::UniformBackground());
    RandomNumber::SetState(11, 22, 33);
    {
        CaptureStream quiet(std::cerr);
        run->InitFixedSizeInstanceMap(1);
        run->BuildMotifFromInstanceMap();
    }
    // Two sequences, two strands and one site on each make 4. These numbers must survive the
    // refused call below, so they are checked before it.
    ASSERT_EQ(run->NumberOfInstances(), 4);

    CaptureStream err(std::cerr);
    // Zero is refused just as a negative number is. The calls from here on must stay in this
    // order, since their messages are compared as one string.
    run->InitFixedSizeInstanceMap(0);
    EXPECT_EQ(run->GetInstanceMap(), nullptr);
    EXPECT_EQ(run->NumberOfInstances(), 4);
    EXPECT_EQ(run->NumberOfSequencesWithInstances(), 2);
    run->BuildMotifFromInstanceMap();
    EXPECT_EQ(run->CurrentMotif(), nullptr);
    run->BuildMotifFromReducedInstanceMap(&run->GetSequence(0));
    EXPECT_EQ(run->GetMotifModel(), nullptr);
    EXPECT_EQ(err.Text(),
              "--Error-- PlovaneRun::InitFixedSizeInstanceMap(): negative number of instances "
              "asked for.\n"
              "--Error-- PlovaneRun::MotifFromInstanceMap  Trying to make motif model from "
              "empty instance map, returning NULL Pointer.\n"
              "--Error-- PlovaneRun::MotifFromInstanceMap():  Trying to make motif model from "
              "empty instance map.\n"
              "--Error-- PlovaneRun::MotifFromInstanceMap  Trying to make motif model from "
              "empty instance map, returning NULL Pointer.\n");
}

// ---------------------------------------------------------------------------------------
// Alignment constructions
// ---------------------------------------------------------------------------------------

TEST(RunConstructionTest, ArgumentsBelowOneDropTheAlignmentAndKeepTheCounters) {
    // The five constructions share the signature void(int), so a member function pointer can stand
    // for each. An empty message means that the construction must refuse the argument silently.
    struct Case {
        const char* name;
        void (PlovaneRun::*construct)(int);
        const char* message;
    };
    const Case cases[] = {
        {"InitFixedSize", &PlovaneRun::InitFixedSizeInstanceMap,
         "--Error-- PlovaneRun::InitFixedSizeInstanceMap(): negative number of instances asked "
         "for.\n"},
        {"SampleFixedSize", &PlovaneRun::SampleFixedSizeInstanceMap, ""},
        {"SampleMaxSize", &PlovaneRun::SampleMaxSizeInstanceMap,
         "--Error-- PlovaneRun::SampleMaxSizeInstanceMap() maximal number of motif should be "
         "greater than 1.\n"},
        {"SelectFixedSize", &PlovaneRun::SelectFixedSizeBestInstanceMap, ""},
        {"SelectMaxSize", &PlovaneRun::SelectMaxSizeBestInstanceMap, ""},
    };
    for (const Case& c : cases) {
        for (int argument : {0, -2}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(argument));
            TempDir dir;
            auto run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}, {"c", kSixty}}, plus_strand);
            Prepare(*run, 8, runfixture::UniformBackground());
            RandomNumber::SetState(5, 6, 7);
            {
                CaptureStream quiet(std::cerr);
                run->InitFixedSizeInstanceMap(1);
            }
            // One searched strand in three sequences gives 3 sites. The counters must still say so
            // after the refusal, though the alignment itself is gone.
            ASSERT_EQ(run->NumberOfInstances(), 3);
            CaptureStream err(std::cerr);
            (run.get()->*c.construct)(argument);
            EXPECT_EQ(err.Text(), c.message);
            EXPECT_EQ(run->GetInstanceMap(), nullptr);
            EXPECT_EQ(run->NumberOfInstances(), 3);
            EXPECT_EQ(run->NumberOfSequencesWithInstances(), 3);
        }
    }
}

// The names z, a, m are deliberately not in alphabetical order, so an alignment ordered by name
// instead of by position in the file would fail.
TEST(RunConstructionTest, InitialSitesAreOnePerSearchedStrandInFileOrder) {
    struct Case {
        strand_modes strand;
        std::vector<strand_modes> perSequence;
    };
    const Case cases[] = {
        {both_strands, {plus_strand, minus_strand}},
        {plus_strand, {plus_strand}},
        {minus_strand, {minus_strand}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strand);
        TempDir dir;
        auto run =
            MakeRun(dir, {{"z", kSixty}, {"a", kSixty.substr(5, 40)}, {"m", kSixty}}, c.strand);
        Prepare(*run, 8, runfixture::UniformBackground());
        RandomNumber::SetState(101, 202, 303);
        {
            CaptureStream quiet(std::cerr);
            run->InitFixedSizeInstanceMap(1);
        }
        const int perSequence = static_cast<int>(c.perSequence.size());
        EXPECT_EQ(run->NumberOfInstances(), 3 * perSequence);
        EXPECT_EQ(run->NumberOfSequencesWithInstances(), 3);
        const auto sites = runfixture::Sites(*run);
        ASSERT_EQ(static_cast<int>(sites.size()), 3 * perSequence);
        // Walks the alignment and the list from Sites side by side. With two strands searched, k =
        // 3 is sequence 3 / 2 = 1 and strand 3 % 2 = 1, the reverse one.
        int k = 0;
        for (const auto& instance : *run->GetInstanceMap()) {
            const auto& site = sites[k];
            EXPECT_EQ(site.sequence, k / perSequence);
            EXPECT_EQ(site.strand, c.perSequence[k % perSequence]);
            const int L = run->GetSequence(site.sequence).Length();
            EXPECT_GE(site.start, 0);
            // The middle sequence has only 40 letters, so its last start is 32 and not 52; the
            // bound has to come from the length of the sequence at hand.
            EXPECT_LE(site.start, L - 8);
            EXPECT_EQ(instance->Length(), 8);
            // The score stored with a site must be the weight at its own start on its own strand,
            // not that of the mirrored start.
            EXPECT_EQ(instance->Score(),
                      run->GetComputation(site.sequence).GetWxAt(site.start, site.strand));
            ++k;
        }
    }
}

// Two separate runs over equal input must draw the same sites, both when the alignment is first
// set up and when it is sampled from scores.
TEST(RunConstructionTest, SameGeneratorStateGivesTheSameAlignment) {
    TempDir dir;
    auto first = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}, {"c", kSixty}}, both_strands);
    auto second = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}, {"c", kSixty}}, both_strands);
    const BackgroundModel uniform = runfixture::UniformBackground();
    std::vector<std::vector<std::tuple<int, int, int>>> drawn;
    for (auto* run : {first.get(), second.get()}) {
        Prepare(*run, 6, uniform);
        // The generator state is shared by the whole program, not held by a run, so it has to be
        // set again before the second run; otherwise that run would go on from where the first one
        // stopped.
        RandomNumber::SetState(77, 88, 99);
        CaptureStream quiet(std::cerr);
        run->InitFixedSizeInstanceMap(2);
        run->UpdateMotifScores();
        run->SampleFixedSizeInstanceMap(2);
        std::vector<std::tuple<int, int, int>> sites;
        for (const auto& s : runfixture::Sites(*run))
            sites.emplace_back(s.sequence, s.strand, s.start);
        drawn.push_back(sites);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // Three sequences, two strands and 2 sites on each make 12. This also keeps the comparison
    // above from passing on two empty lists.
    EXPECT_EQ(drawn[0].size(), 12u);
}

TEST(RunConstructionTest, FewerStartsThanAskedForGiveFewerSites) {
    TempDir dir;
    // Length 10 and width 8 leave starts 0..2: one site per strand, never two.
    auto run = MakeRun(dir, {{"a", "ACGTACGTAC"}, {"b", kSixty}}, plus_strand);
    Prepare(*run, 8, runfixture::UniformBackground());
    RandomNumber::SetState(1, 2, 3);
    CaptureStream quiet(std::cerr);
    run->InitFixedSizeInstanceMap(2);
    // The short sequence gives 1 site and the long one 2. Falling short of the number asked for is
    // no error, and the counter holds what was placed, not what was requested.
    EXPECT_EQ(run->NumberOfInstances(), 3);
    EXPECT_EQ(run->NumberOfSequencesWithInstances(), 2);
}

// A run whose every start has a positive site weight, with the copy-number distribution of
// each sequence and strand fixed by hand.
class EstimatedCopiesTest : public ::testing::Test {
  protected:
    // The order matters: the sites placed by hand give the motif, and the weights can only be
    // computed once there is a motif. Calling it again replaces the run, so FixCopies has to
    // follow each Build.
    void Build(strand_modes strand) {
        run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}, {"c", kSixty}}, strand);
        Prepare(*run, 6, background);
        AddSite(*run, 0, plus_strand, 3, 6);
        AddSite(*run, 1, plus_strand, 10, 6);
        run->BuildMotifFromInstanceMap();
        run->UpdateMotifScores();
    }
    // Copy numbers of each strand given as the only possible count.
    void FixCopies(int sequence, int plusCopies, int minusCopies) {
        // Both distributions get room for the larger count. FixCopies(1, 1, 2) makes vectors of
        // size 3: plus {0, 1, 0} and minus {0, 0, 1}, where the index is the number of copies.
        const int size = std::max(plusCopies, minusCopies) + 1;
        std::vector<double> plus(size, 0.0), minus(size, 0.0);
        plus[plusCopies] = 1.0;
        minus[minusCopies] = 1.0;
        run->GetComputation(sequence).FixCopyProbability(plus, plus_strand);
        run->GetComputation(sequence).FixCopyProbability(minus, minus_strand);
    }
    // Sums both strands of a sequence. The size of 3 matches the three sequences that Build loads,
    // and a sequence without sites keeps its 0.
    std::vector<int> SitesPerSequence() {
        std::vector<int> count(3, 0);
        for (const auto& site : runfixture::Sites(*run))
            ++count[site.sequence];
        return count;
    }

    // Members are destroyed in reverse order of declaration, so the run goes first, while the
    // background model it was prepared with and its directory still exist. Keep run last.
    TempDir dir;
    BackgroundModel background = runfixture::UniformBackground();
    std::unique_ptr<PlovaneRun> run;
};

TEST_F(EstimatedCopiesTest, SampledSitesFollowTheEstimateCappedAtM) {
    Build(both_strands);
    FixCopies(0, 5, 0);
    FixCopies(1, 1, 2);
    FixCopies(2, 0, 0);
    RandomNumber::SetState(3, 4, 5);
    CaptureStream quiet(std::cerr);
    run->SampleInstanceMap();
    // The copies of the two strands add up: 5 + 0, 1 + 2 and 0 + 0, which makes 8 sites in 2
    // sequences.
    EXPECT_EQ(SitesPerSequence(), (std::vector<int>{5, 3, 0}));
    EXPECT_EQ(run->NumberOfInstances(), 8);
    EXPECT_EQ(run->NumberOfSequencesWithInstances(), 2);

    run->SampleMaxSizeInstanceMap(2);
    // The bound applies to each strand and not to the sequence: the 5 of sequence a falls to 2,
    // while sequence b keeps 1 + 2 = 3 because neither strand exceeds 2.
    EXPECT_EQ(SitesPerSequence(), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(run->NumberOfInstances(), 5);
}

// Selecting the best sites skips only a strand expected to hold no copy: a sequence whose
// input strand holds none still gets the site of its reverse strand.
TEST_F(EstimatedCopiesTest, SelectionKeepsTheReverseStrandOfASequenceWithoutPlusCopies) {
    // For sequence c, with 3 copies on the input strand and 1 on the reverse, both strands give 4
    // sites; a bound of 1 per strand leaves 1 + 1 = 2. With a single searched strand the copies
    // fixed for the other one must not count.
    struct Case {
        strand_modes strand;
        std::vector<int> unbounded;
        std::vector<int> boundedBy1;
    };
    // Sequence a: no copy expected on the input strand, one on the reverse strand.
    const Case cases[] = {
        {both_strands, {1, 2, 4}, {1, 2, 2}},
        {minus_strand, {1, 1, 1}, {1, 1, 1}},
        {plus_strand, {0, 1, 3}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strand);
        // The searched strands are chosen when a run is made, so each case needs a new run, and
        // the copy numbers are fixed anew on it.
        Build(c.strand);
        FixCopies(0, 0, 1);
        FixCopies(1, 1, 1);
        FixCopies(2, 3, 1);
        CaptureStream quiet(std::cerr);
        run->SelectBestInstanceMap();
        EXPECT_EQ(SitesPerSequence(), c.unbounded);
        // Works on the same run as the selection above and must replace its sites, not add to
        // them.
        run->SelectMaxSizeBestInstanceMap(1);
        EXPECT_EQ(SitesPerSequence(), c.boundedBy1);
    }
}

TEST_F(EstimatedCopiesTest, SelectionTakesTheLargestWeight) {
    Build(plus_strand);
    // Finds the expected start independently by a plain scan. The strict comparison keeps the
    // earliest start when weights are equal, so selection has to settle ties in the same way.
    int best = 0;
    const SequenceComputation& computation = run->GetComputation(2);
    for (int i = 1; i < 60; ++i)
        if (computation.GetWxAt(i, plus_strand) > computation.GetWxAt(best, plus_strand))
            best = i;
    CaptureStream quiet(std::cerr);
    run->SelectFixedSizeBestInstanceMap(1);
    const auto sites = runfixture::Sites(*run);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[2].start, best);
    EXPECT_EQ(run->GetInstanceMap()->begin()->get()->Score(),
              run->GetComputation(0).GetWxAt(sites[0].start, plus_strand));
}

// ---------------------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------------------

TEST(RunMaskTest, ResetMasksFreesEverythingButTheTailStarts) {
    TempDir dir;
    auto run =
        MakeRun(dir, {{"a", kSixty.substr(0, 20)}, {"b", kSixty.substr(0, 12)}}, both_strands);
    Prepare(*run, 8, runfixture::UniformBackground());
    // Blocks some starts at the front beforehand; without this the test could not tell a reset
    // that frees them from one that merely leaves the mask alone.
    for (strand_modes strand : {plus_strand, minus_strand})
        run->GetComputation(0).UpdateMask(0, 10, 0, strand);

    struct Case {
        // Without an argument the width is the run's motif length, 8, which blocks 13..19 of 20.
        // Width 4 blocks 17..19, so the cases, run one after another on the same masks, must also
        // free 13..16 again. A width of 1 or less blocks nothing.
        int width; // 0 means ResetMasks()
        std::vector<std::pair<int, int>> blockedOf20;
    };
    const Case cases[] = {{0, {{13, 19}}}, {4, {{17, 19}}}, {1, {}}, {-3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (c.width == 0)
            run->ResetMasks();
        else
            run->ResetMasks(c.width);
        for (strand_modes strand : {plus_strand, minus_strand})
            EXPECT_EQ(MaskValues(*run, 0, strand), ExpectedMask(20, c.blockedOf20));
    }
}

TEST(RunMaskTest, SitesBlockTheStartsAroundThemOnBothStrands) {
    // On its own strand a site at s blocks s - 8 + overlap to s + 8 - overlap, both included. For
    // s = 20 that is 12..28, or 13..27 with an overlap of 1. The other strand has the same window
    // around 60 - 20 - 8 = 32, which is 24..40. Ranges may run past the sequence, since
    // ExpectedMask clips them.
    struct Case {
        strand_modes strand;
        int start;
        int overlap;
        std::pair<int, int> own;      // inclusive range of blocked starts on the own strand
        std::pair<int, int> opposite; // the same on the other strand
    };
    // L = 60, W = 8: the other strand sees the site at 60 - s - 8 and blocks the same
    // window around it.
    const Case cases[] = {
        {plus_strand, 20, 0, {12, 28}, {24, 40}}, {plus_strand, 20, 1, {13, 27}, {25, 39}},
        {minus_strand, 10, 0, {2, 18}, {34, 50}}, {plus_strand, 2, 2, {-4, 8}, {44, 56}},
        {minus_strand, 52, 0, {44, 60}, {-8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strand) + " " + std::to_string(c.start) + " " +
                     std::to_string(c.overlap));
        TempDir dir;
        auto run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}}, both_strands);
        Prepare(*run, 8, runfixture::UniformBackground());
        run->SetOverlap(c.overlap);
        // Width 1 frees the tail starts 53..59 as well, so that whatever is blocked afterwards
        // comes from the site alone.
        run->ResetMasks(1);
        AddSite(*run, 1, c.strand, c.start, 8);
        run->UpdateMasksFromInstanceMap();
        const strand_modes other = c.strand == plus_strand ? minus_strand : plus_strand;
        EXPECT_EQ(MaskValues(*run, 1, c.strand), ExpectedMask(60, {c.own}));
        EXPECT_EQ(MaskValues(*run, 1, other), ExpectedMask(60, {c.opposite}));
        // The sequence without a site must keep its mask untouched.
        EXPECT_EQ(MaskValues(*run, 0, plus_strand), ExpectedMask(60, {}));
        // Blocked on both strands: the input positions the site covers can start no
        // overlapping site on either strand.
        const int inputFirst = c.strand == plus_strand ? c.start : 60 - c.start - 8;
        // Goes through the input positions whose sites would overlap this one by more than
        // allowed, limited to the starts 0..52 that fit. A site at input position p begins at 60 -
        // p - 8 on the reverse strand: for the site at 20, p = 13 is looked up there at 39.
        for (int p = std::max(inputFirst - 8 + 1 + c.overlap, 0);
             p <= std::min(inputFirst + 8 - 1 - c.overlap, 52); ++p) {
            EXPECT_EQ(MaskValues(*run, 1, plus_strand)[p], 0) << p;
            EXPECT_EQ(MaskValues(*run, 1, minus_strand)[60 - p - 8], 0) << p;
        }
    }
}

// Sequences are matched by object, not by name. The stranger shares the name "a", so matching by
// name would wrongly block 12..28 in the run's own sequence a.
TEST(RunMaskTest, SitesOfSequencesOutsideTheRunAreReported) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}}, both_strands);
    Prepare(*run, 8, runfixture::UniformBackground());
    SequenceObject stranger(kSixty);
    stranger.SetID("a"); // same name, different sequence object
    run->GetInstanceMap()->AddInstance(std::make_unique<Instance>(&stranger, plus_strand, 20, 8));
    AddSite(*run, 0, plus_strand, 40, 8);
    CaptureStream err(std::cerr);
    run->UpdateMasksFromInstanceMap();
    EXPECT_EQ(err.Text(), "--Warning-- PlovaneRun::UpdateMasksFromInstanceMap(): not found in "
                          "map, sequence a\n");
    // The site at 40 is still masked, as 32..48, although the one before it was reported: an
    // unknown sequence is skipped and does not end the update. The tail 53..59 stays blocked
    // because the masks were not reset to width 1 here.
    EXPECT_EQ(MaskValues(*run, 0, plus_strand), ExpectedMask(60, {{32, 48}, {53, 59}}));
}

TEST(RunMaskTest, NextMotifAvoidsTheMaskedStarts) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", kSixty}, {"b", kSixty}, {"c", kSixty}}, both_strands);
    Prepare(*run, 8, runfixture::UniformBackground());
    RandomNumber::SetState(9, 8, 7);
    CaptureStream quiet(std::cerr);
    run->InitFixedSizeInstanceMap(2);
    run->UpdateMasksFromInstanceMap();
    // A snapshot taken after the first motif's sites have been masked, stored as plus then minus
    // for each sequence; the lookup below with 2 * sequence + strand relies on that order.
    std::vector<std::vector<int>> masks;
    for (int i = 0; i < 3; ++i)
        for (strand_modes strand : {plus_strand, minus_strand})
            masks.push_back(MaskValues(*run, i, strand));
    // The starts are drawn at random, so a single round could miss the blocked ones by chance;
    // twenty rounds make a draw that ignores the masks very likely to show.
    for (int round = 0; round < 20; ++round) {
        run->InitFixedSizeInstanceMap(1);
        for (const auto& site : runfixture::Sites(*run))
            EXPECT_EQ(masks[2 * site.sequence + (site.strand == plus_strand ? 0 : 1)][site.start],
                      1);
    }
}

} // namespace
