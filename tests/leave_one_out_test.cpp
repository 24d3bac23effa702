// The leave-one-sequence-out motifs and the log-likelihood of the alignment are built in one
// pass over the alignment; here they are compared with the plain procedure that walks the
// whole alignment once per sequence, on random alignments with shared identifiers, empty
// entries, sites that do not fit and sites of sequences outside the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PWM.h"
#include "SequenceComputation.h"
#include "plovane_run_fixture.h"

namespace {

using runfixture::MakeRun;
using runfixture::Prepare;
using runfixture::Records;
using testsupport::CaptureStream;
using testsupport::TempDir;

const std::string kEmptyWarning =
    "--Warning-- PlovaneRun::BuildMotifFromReducedInstanceMap(): found empty instance.\n";

struct LiteralMotif {
    CountRows counts;
    std::string messages;
};

// The motif without every site whose sequence name is s's identifier, walking the whole
// alignment.
LiteralMotif LiteralReducedMotif(const InstanceMap& map, const SequenceObject& s, int W) {
    LiteralMotif result{CountRows(W, {0, 0, 0, 0}), ""};
    for (const auto& entry : map) {
        const Instance* instance = entry.get();
        // An empty entry has no sequence name, so this check must come before the name is read. It
        // adds one message in each walk that meets it, whichever sequence is left out.
        if (!instance || !instance->PrintSeqName()) {
            result.messages += kEmptyWarning;
            continue;
        }
        // Sites are left out by identifier and not by address, so leaving out one sequence named b
        // also drops the sites of other b sequences, inside or outside the run.
        if (*instance->PrintSeqName() == s.GetID())
            continue;
        const std::vector<int>* site = instance->Site();
        // A site that did not fit keeps its name but has no codes, and is passed over without a
        // message.
        if (!site)
            continue;
        for (int i = 0; i < W && i < static_cast<int>(site->size()); ++i) {
            const int c = (*site)[i];
            // Unknown letters, coded -1, are not counted, so a row can add up to less than the
            // number of sites.
            if (c >= 0 && c <= 3)
                ++result.counts[i][c];
        }
    }
    return result;
}

// For every sequence, a walk over the whole alignment collecting the starts of the sites
// whose parent carries the same identifier.
double LiteralLogLikelihood(PlovaneRun& run, strand_modes strand) {
    double total = 0.0;
    for (int i = 0; i < run.NumberOfSequences(); ++i) {
        std::vector<int> plus, minus;
        for (const auto& instance : *run.GetInstanceMap()) {
            // Empty entries have no parent. Sites that do not fit do have one, so their starts are
            // collected here, although they add nothing to the counts of a motif.
            if (!instance->ParentSequence() ||
                instance->ParentSequence()->GetID() != run.GetSequence(i).GetID())
                continue;
            if (instance->Strand() == plus_strand)
                plus.push_back(instance->Start());
            else if (instance->Strand() == minus_strand)
                minus.push_back(instance->Start());
        }
        // Plus is added before minus, sequence by sequence. The sum is later compared with exact
        // equality, and floating-point addition in another order could change the last bits.
        if (strand == plus_strand || strand == both_strands)
            total += run.GetComputation(i).LogLikelihoodScore(plus, plus_strand);
        if (strand == minus_strand || strand == both_strands)
            total += run.GetComputation(i).LogLikelihoodScore(minus, minus_strand);
    }
    return total;
}

// Compares doubles without a tolerance: equal counts and pseudocounts must give identical values.
void ExpectSameMatrix(const PWM& actual, const PWM& expected) {
    ASSERT_EQ(actual.Length(), expected.Length());
    for (int i = 0; i < actual.Length(); ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(actual.GetValueAt(i, j), expected.GetValueAt(i, j)) << i << "," << j;
}

// A run over random sequences (identifiers drawn with repeats) with a random alignment.
struct RandomAlignment {
    // Every random choice comes from the caller's rng, so a fixed seed repeats the same trials;
    // adding or moving a draw changes the alignments that follow.
    RandomAlignment(std::mt19937& rng, strand_modes strand)
        : foreignShared(RandomLetters(rng, 12)), foreignNew(RandomLetters(rng, 12)) {
        foreignShared.SetID("b");
        foreignNew.SetID("zz");
        // The first n names are used and then shuffled: a appears twice from n = 4 and b twice
        // from n = 6. Since n is at least 2, a sequence named b is present in each run.
        const char* names[] = {"a", "b", "c", "a", "d", "b", "e"};
        std::uniform_int_distribution<int> count(2, 7), length(15, 40);
        const int n = count(rng);
        Records records;
        for (int i = 0; i < n; ++i)
            records.push_back({names[i], RandomLetters(rng, length(rng))});
        std::shuffle(records.begin(), records.end(), rng);
        run = MakeRun(dir, records, strand);
        W = std::uniform_int_distribution<int>(3, 6)(rng);
        Prepare(*run, W, background);

        CaptureStream quiet(std::cerr); // sites that do not fit report themselves
        const int sites = std::uniform_int_distribution<int>(0, 25)(rng);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int k = 0; k < sites; ++k) {
            // Out of 100 values, 0 to 9 give empty entries, 10 to 17 sites that do not fit, 18 to
            // 22 sites of foreignShared, 23 to 27 sites of foreignNew, and the other 72 sites that
            // fit a run sequence.
            const int kind = percent(rng);
            const strand_modes siteStrand = percent(rng) < 50 ? plus_strand : minus_strand;
            const int i = std::uniform_int_distribution<int>(0, n - 1)(rng);
            const SequenceObject* sequence = &run->GetSequence(i);
            const int L = sequence->Length();
            int start = std::uniform_int_distribution<int>(0, L - W)(rng);
            if (kind < 10) {
                start = -1; // an empty entry
            } else if (kind < 18) {
                // With L = 15 and W = 4 this draws 12 to 14; even start 12 ends at 16, past the 15
                // letters.
                start = std::uniform_int_distribution<int>(L - W + 1, L - 1)(rng); // no site
            } else if (kind < 28) {
                sequence = kind < 23 ? &foreignShared : &foreignNew;
                start = std::uniform_int_distribution<int>(0, 12 - W)(rng);
            }
            run->GetInstanceMap()->AddInstance(
                std::make_unique<Instance>(sequence, siteStrand, start, W));
        }

        // Site weights from the motif of the whole alignment, copy-number distributions
        // drawn at random so that the order of the starts matters.
        run->BuildMotifFromInstanceMap();
        run->UpdateMotifScores();
        // The drawn values are not scaled to a sum of 1. Starting at 0.01 keeps the probability of
        // no copy above 0; a strand without sites takes its logarithm, which has to be finite.
        std::uniform_real_distribution<double> unit(0.01, 1.0);
        for (int i = 0; i < n; ++i) {
            const int size = std::uniform_int_distribution<int>(1, 5)(rng);
            for (strand_modes s : {plus_strand, minus_strand}) {
                std::vector<double> p(size);
                for (double& v : p)
                    v = unit(rng);
                run->GetComputation(i).FixCopyProbability(p, s);
            }
        }
    }

    // Picks among 17 letters, four of each base and one N, so about one position in 17 is unknown.
    static std::string RandomLetters(std::mt19937& rng, int n) {
        static const char letters[] = "ACGTACGTACGTACGTN";
        std::uniform_int_distribution<int> pick(0, 16);
        std::string text;
        for (int i = 0; i < n; ++i)
            text += letters[pick(rng)];
        return text;
    }

    // Members are destroyed in reverse order, so run, whose alignment points to the two foreign
    // sequences, goes before them and dir goes last. Construction follows the declared order, so
    // foreignShared draws its letters before foreignNew.
    TempDir dir;
    BackgroundModel background = runfixture::UniformBackground();
    // Sequences outside the run: one shares an identifier with run sequences.
    SequenceObject foreignShared;
    SequenceObject foreignNew;
    std::unique_ptr<PlovaneRun> run;
    int W = 0;
};

TEST(LeaveOneOutTest, EachReducedMotifEqualsTheWalkOverTheWholeAlignment) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        RandomAlignment fixture(rng, both_strands);
        PlovaneRun& run = *fixture.run;
        std::vector<const SequenceObject*> leftOut;
        for (int i = 0; i < run.NumberOfSequences(); ++i)
            leftOut.push_back(&run.GetSequence(i));
        // foreignShared has the identifier b and must give the same motif as a run sequence named
        // b; leaving out foreignNew removes just its own sites.
        leftOut.push_back(&fixture.foreignShared);
        leftOut.push_back(&fixture.foreignNew);

        for (const SequenceObject* s : leftOut) {
            const LiteralMotif expected = LiteralReducedMotif(*run.GetInstanceMap(), *s, fixture.W);
            CaptureStream err(std::cerr);
            run.BuildMotifFromReducedInstanceMap(s);
            EXPECT_EQ(err.Text(), expected.messages);
            EXPECT_EQ(run.GetCounts(), expected.counts);
            ASSERT_NE(run.CurrentMotif(), nullptr);
            ExpectSameMatrix(*run.CurrentMotif(),
                             PWM(fixture.W, expected.counts, run.GetPseudoCounts()));
        }
    }
}

TEST(LeaveOneOutTest, RescoringEverySequenceUsesItsOwnReducedMotif) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        const strand_modes strand = trial % 3 == 0   ? plus_strand
                                    : trial % 3 == 1 ? minus_strand
                                                     : both_strands;
        RandomAlignment fixture(rng, strand);
        PlovaneRun& run = *fixture.run;
        const int n = run.NumberOfSequences();

        // Each sequence has its own walk, which reports the empty entries again, so 2 empty
        // entries and 3 sequences give 6 messages, in sequence order.
        std::string expectedMessages;
        std::vector<CountRows> expectedCounts;
        for (int i = 0; i < n; ++i) {
            LiteralMotif literal =
                LiteralReducedMotif(*run.GetInstanceMap(), run.GetSequence(i), fixture.W);
            expectedMessages += literal.messages;
            expectedCounts.push_back(literal.counts);
        }
        {
            CaptureStream err(std::cerr);
            run.UpdateMotifScoresFromReducedInstanceMap();
            EXPECT_EQ(err.Text(), expectedMessages);
        }
        // The motif left behind is the one without the last sequence of the table.
        ExpectSameMatrix(*run.CurrentMotif(),
                         PWM(fixture.W, expectedCounts.back(), run.GetPseudoCounts()));

        for (int i = 0; i < n; ++i) {
            SequenceComputation& computation = run.GetComputation(i);
            // The tables are copied by value, because the two update calls below refill them from
            // the plainly counted motif. Equality then shows that the run scored this sequence
            // with its own reduced motif.
            const std::vector<double> plus = computation.WxTable(plus_strand);
            const std::vector<double> minus = computation.WxTable(minus_strand);
            const PWM literal(fixture.W, expectedCounts[i], run.GetPseudoCounts());
            computation.UpdateInstanceMotifScore(literal, strand);
            computation.UpdateInstanceExpWx(strand);
            EXPECT_EQ(computation.WxTable(plus_strand), plus) << i;
            EXPECT_EQ(computation.WxTable(minus_strand), minus) << i;
        }
    }
}

TEST(LeaveOneOutTest, LogLikelihoodEqualsTheWalkOverTheWholeAlignment) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const strand_modes strand = trial % 3 == 0   ? plus_strand
                                    : trial % 3 == 1 ? minus_strand
                                                     : both_strands;
        RandomAlignment fixture(rng, strand);
        const double expected = LiteralLogLikelihood(*fixture.run, strand);
        EXPECT_EQ(fixture.run->LogLikelihoodScore(), expected);
        // No state of its own: a second call gives the same value.
        EXPECT_EQ(fixture.run->LogLikelihoodScore(), expected);
    }
}

TEST(LogLikelihoodTest, SequencesSharingAnIdentifierEachCollectTheSitesOfBoth) {
    TempDir dir;
    auto run = MakeRun(
        dir, {{"x", "ACGTACGTACGTACGT"}, {"y", "TTTTACGTAAAACCCC"}, {"x", "GGGGACGTACGTCCCC"}},
        both_strands);
    const BackgroundModel background = runfixture::UniformBackground();
    Prepare(*run, 4, background);
    // The sites are added for sequence 2, then 1, then 0, so alignment order differs from table
    // order, and the shared identifier x collects the plus starts 6 and then 2.
    runfixture::AddSite(*run, 2, plus_strand, 6, 4);
    runfixture::AddSite(*run, 1, plus_strand, 4, 4);
    runfixture::AddSite(*run, 0, plus_strand, 2, 4);
    runfixture::AddSite(*run, 0, minus_strand, 1, 4);
    run->BuildMotifFromInstanceMap();
    run->UpdateMotifScores();
    for (int i = 0; i < 3; ++i)
        for (strand_modes s : {plus_strand, minus_strand})
            run->GetComputation(i).FixCopyProbability({0.5, 0.3, 0.2}, s);

    // Both x sequences score the x starts in alignment order (6 then 2) on their own tables.
    double expected = 0.0;
    for (int i : {0, 1, 2}) {
        const std::vector<int> plus = i == 1 ? std::vector<int>{4} : std::vector<int>{6, 2};
        // y has no minus site, but its empty list still adds the logarithm of the probability of
        // no copy, log 0.5.
        const std::vector<int> minus = i == 1 ? std::vector<int>{} : std::vector<int>{1};
        expected += run->GetComputation(i).LogLikelihoodScore(plus, plus_strand);
        expected += run->GetComputation(i).LogLikelihoodScore(minus, minus_strand);
    }
    EXPECT_EQ(run->LogLikelihoodScore(), expected);
    const double wx6 = run->GetComputation(0).GetWxAt(6, plus_strand);
    const double wx2 = run->GetComputation(0).GetWxAt(2, plus_strand);
    // The first start is weighted by the probability of at least one copy, 0.3 + 0.2 = 0.5, and
    // the second by that of at least two, 0.2. Swapping the starts would swap the weights, so
    // alignment order matters.
    EXPECT_DOUBLE_EQ(run->GetComputation(0).LogLikelihoodScore({6, 2}, plus_strand),
                     std::log(0.5 + 0.5 * wx6 + 0.2 * wx2));
}

TEST(LogLikelihoodTest, WithoutSitesItIsTheProbabilityOfNoCopyOnEverySearchedStrand) {
    for (strand_modes strand : {plus_strand, minus_strand, both_strands}) {
        SCOPED_TRACE(strand);
        TempDir dir;
        auto run = MakeRun(dir, {{"a", "ACGTACGTAC"}, {"b", "ACGTACGTAC"}}, strand);
        Prepare(*run, 4, runfixture::UniformBackground());
        for (int i = 0; i < 2; ++i) {
            run->GetComputation(i).FixCopyProbability({0.5, 0.5}, plus_strand);
            run->GetComputation(i).FixCopyProbability({0.25, 0.75}, minus_strand);
        }
        // Each sequence adds log 0.5 for a searched plus strand and log 0.25 for a searched minus
        // strand, so both_strands gives 2 * (log 0.5 + log 0.25), about -4.16.
        double expected = 0.0;
        for (int i = 0; i < 2; ++i) {
            if (strand != minus_strand)
                expected += std::log(0.5);
            if (strand != plus_strand)
                expected += std::log(0.25);
        }
        EXPECT_EQ(run->LogLikelihoodScore(), expected);
    }
}

} // namespace
