// The background estimated in memory against the model file the builder writes, and the
// rule that chooses the order from the amount of data.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundEstimate.h"
#include "BackgroundIO.h"
#include "SequenceLoader.h"
#include "TestSupport.h"

using testsupport::CaptureStream;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::vector<const SequenceObject*>
Pointers(const std::vector<std::unique_ptr<SequenceObject>>& sequences) {
    std::vector<const SequenceObject*> pointers;
    for (const auto& sequence : sequences)
        pointers.push_back(sequence.get());
    return pointers;
}

// Every value of the two models, compared exactly: the search must score with the same
// numbers whichever way its model came.
void ExpectSameModel(const BackgroundModel& fromMemory, const BackgroundModel& fromFile) {
    ASSERT_EQ(fromMemory.GetOrder(), fromFile.GetOrder());
    ASSERT_EQ(fromMemory.GetRowCount(), fromFile.GetRowCount());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(fromMemory.GetSnfValueAt(c), fromFile.GetSnfValueAt(c)) << "snf " << c;
    for (int r = 0; r < fromFile.GetRowCount(); ++r) {
        EXPECT_EQ(fromMemory.GetOligoFrequencyValueAt(r), fromFile.GetOligoFrequencyValueAt(r))
            << "oligo " << r;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(fromMemory.GetTransitionMatrixValueAt(r, c),
                      fromFile.GetTransitionMatrixValueAt(r, c))
                << "row " << r << " column " << c;
    }
    ASSERT_NE(fromMemory.GetOrganism(), nullptr);
    ASSERT_NE(fromFile.GetOrganism(), nullptr);
    EXPECT_EQ(*fromMemory.GetOrganism(), *fromFile.GetOrganism());
}

} // namespace

TEST(BackgroundEstimate, EqualsTheModelReadFromTheBuildersFile) {
    const std::string crp = ReadFile(testsupport::SourcePath("examples/crp0.fa"));
    struct Case {
        std::string name, fasta;
        int order;
    };
    const std::vector<Case> cases = {
        {"example, order 0", crp, 0},
        {"example, order 1", crp, 1},
        {"example, order 2", crp, 2},
        {"example, order 3", crp, 3},
        // An unknown letter breaks the contexts around it; lower case counts as upper case.
        {"N in the middle, order 2", ">a\nACGTNacgtTTGCA\n>b\nGGCATT\n", 2},
        // Blanks inside a line are no positions; an ambiguity code is an unknown one.
        {"blanks and an ambiguity code, order 1", ">a\nAC GT\tRACG\nTT\n", 1},
        // Sequences shorter than the order add only nucleotide counts, and no final oligo.
        {"sequences shorter than the order, order 3", ">a\nAC\n>b\nACGTA\n>c\nG\n", 3},
        {"one sequence of one letter, order 1", ">a\nT\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("in.fa"), c.fasta);
        const RunResult built = testsupport::Run(
            testsupport::Dunsoral(), {"-q", "-f", dir.File("in.fa"), "-b", dir.File("bg.txt"), "-o",
                                      std::to_string(c.order)});
        ASSERT_EQ(built.status, 0) << built.err;
        std::unique_ptr<BackgroundModel> fromFile;
        {
            BackgroundIO reader(dir.File("bg.txt"), 0);
            fromFile = reader.ReadBackgroundModel();
        }
        ASSERT_NE(fromFile, nullptr);

        const auto sequences =
            SequenceLoader::Load(dir.File("in.fa"), SequenceLoader::Echo::Silent);
        const std::unique_ptr<BackgroundModel> fromMemory =
            EstimateBackground(Pointers(sequences), c.order);
        ASSERT_NE(fromMemory, nullptr);
        ExpectSameModel(*fromMemory, *fromFile);
    }
}

TEST(BackgroundEstimate, RefusesWhatNoModelCanBeEstimatedFrom) {
    const SequenceObject known("ACGTACGT");
    const SequenceObject unknown("NNRYK");
    struct Case {
        std::string name;
        std::vector<const SequenceObject*> sequences;
        int order;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no sequence", {}, 1, "no known nucleotide"},
        {"only unknown letters", {&unknown}, 1, "no known nucleotide"},
        {"negative order", {&known}, -1, "order -1 is outside the supported orders 0 to 12"},
        {"order above the largest", {&known}, kMaxBackgroundOrder + 1, "order 13 is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStream err(std::cerr);
        EXPECT_EQ(EstimateBackground(c.sequences, c.order), nullptr);
        EXPECT_NE(err.Text().find(c.message), std::string::npos) << err.Text();
    }
}

TEST(BackgroundEstimate, OrderFollowsTheLettersPerContext) {
    const auto needed = static_cast<long long>(kLettersPerContextNeeded);
    struct Case {
        long long letters;
        int order;
    };
    const std::vector<Case> cases = {
        {0, 0},
        {4 * needed - 1, 0},
        {4 * needed, 1},
        {1890, 1}, // the CRP example: order 2 leaves about 118 letters per context
        {16 * needed - 1, 1},
        {16 * needed, 2},
        {64 * needed, 2}, // enough for order 3, but no higher than 2 is chosen
        {1LL << 40, kHighestChosenOrder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundOrderFor(c.letters), c.order) << c.letters << " letters";
}
