// The three phases of a motif search and their progress reports, on a small planted motif
// with a fixed generator state.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GFFWriter.h"
#include "MotifSchedule.h"
#include "PWM.h"
#include "RandomNumber.h"
#include "SequenceComputation.h"
#include "plovane_run_fixture.h"

namespace {

using runfixture::AddSite;
using runfixture::Lines;
using runfixture::MakeRun;
using runfixture::Prepare;
using runfixture::Records;
using testsupport::CaptureStream;
using testsupport::TempDir;

// The rule above and below an alignment block. Lines are compared whole, so the count of 59 dashes
// must match the printed rule exactly.
const std::string kDashes(59, '-');
// IsDrawDiagnostic() does not match this text, so a stop can't pass for a harmless diagnostic
// between progress lines.
const std::string kStopWarning = "--Warning-- not enough instances to proceed procedure.";

// Gives n pseudo-random letters that depend on the seed alone. It draws nothing from RandomNumber,
// so building sequences leaves the search's generator state untouched.
std::string Filler(int n, unsigned seed) {
    std::string text;
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the letters are the same on
    // platforms with a 32-bit unsigned.
    unsigned x = seed * 2654435761u + 777u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps (the lowest just alternates),
        // so the letter is taken from bits 16 and 17.
        text += "ACGT"[(x >> 16) & 3];
    }
    return text;
}

// Each record is 60 letters long: before + 8 + (52 - before). The tests that mask a whole sequence
// with UpdateMask(0, 60, ...) rely on that length.
Records PlantedRecords(int n) {
    Records records;
    for (int i = 0; i < n; ++i) {
        // Reads as 5 + ((7 * i) % 40), so the motif starts between 5 and 44 and 52 - before stays
        // positive. Sequences 0 to 5 have it at 5, 12, 19, 26, 33 and 40; sequence 6 wraps round
        // to 7.
        const int before = 5 + 7 * i % 40;
        // The seeds 2i + 1 and 2i + 2 are used once each, so no two flanks start from the same
        // seed.
        records.push_back({"seq" + std::to_string(i), Filler(before, 2 * i + 1) + "TGACTCAG" +
                                                          Filler(52 - before, 2 * i + 2)});
    }
    return records;
}

// What a progress line of a sampling iteration holds.
struct IterationLine {
    // Counted from 0 within each phase.
    int iteration;
    int sequences;
    int instances;
};

// Returns false and leaves parsed untouched unless the whole line has the progress format. Callers
// use that to tell progress lines from other output.
bool ParseIteration(const std::string& line, IterationLine& parsed) {
    // Groups 1, 3 and 4 are the iteration, sequence and site counts. The consensus and the three
    // scores must be present, but their values are not checked, and a score may be any text
    // without blanks.
    static const std::regex pattern(
        R"((\d+)\t([ACGTacgtnmrwsykvhdb]+)\t(\d+)\t(\d+)\tscore: (\S+)  (\S+)  (\S+))");
    std::smatch m;
    if (!std::regex_match(line, m, pattern))
        return false;
    parsed = {std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[4])};
    return true;
}

// Diagnostics of the site choosers and the copy-number model, which may appear between
// the progress lines when few starts are left.
bool IsDrawDiagnostic(const std::string& line) {
    // The alternatives are prefixes, completed by the closing .*, except for Warning$, which
    // accepts only a line that is exactly "Warning".
    static const std::regex pattern(R"((--Warning-- Distribution|--Error-- Distribution|)"
                                    R"(-- Warning -- SequenceComputation|\w+InstanceStart : |)"
                                    R"(Warning$| CopyProbability: ).*)");
    return std::regex_match(line, pattern);
}

bool IsShiftLine(const std::string& line) {
    // rfind() with position 0 can match only at the start of the line, which makes it a prefix
    // test.
    return line.rfind("  Shift Instance Map", 0) == 0 ||
           line.rfind("--Warning-- ShiftInstanceMap() shifted instance out of range: ", 0) == 0;
}

class ScheduleTest : public ::testing::Test {
  protected:
    void Build(strand_modes strand, int sequences = 6) {
        run = MakeRun(dir, PlantedRecords(sequences), strand);
        Prepare(*run, 8, background);
        // Set after MakeRun() and Prepare(), so the phases start from this state whatever happened
        // during setup.
        RandomNumber::SetState(12345, 23456, 34567);
    }
    // Runs a phase whose only argument is the iteration count, for tests that need its result but
    // not its output. The core phases take more arguments and are called directly.
    void Quietly(void (PlovaneRun::*phase)(int), int iterations) {
        CaptureStream quiet(std::cerr);
        (run.get()->*phase)(iterations);
    }
    // Sites per (sequence, strand) of the current alignment.
    std::map<std::pair<int, int>, int> SitesPerStrand() {
        // A strand without sites has no entry, so loops over this map check only the strands that
        // hold at least one.
        std::map<std::pair<int, int>, int> count;
        for (const auto& site : runfixture::Sites(*run))
            ++count[{site.sequence, site.strand}];
        return count;
    }

    TempDir dir;
    BackgroundModel background = runfixture::UniformBackground();
    // Declared last and so destroyed first, while the background and the temporary folder still
    // exist.
    std::unique_ptr<PlovaneRun> run;
};

TEST_F(ScheduleTest, InitializationListsOneSitePerStrandThenItsIterations) {
    Build(both_strands);
    CaptureStream err(std::cerr);
    run->InitializationStep(3);
    const auto lines = Lines(err.Text());
    // The heading, an empty line and dashes, 12 sites (6 sequences on 2 strands), dashes and an
    // empty line, the second heading, and 3 iterations: 21 lines. It is an ASSERT because the
    // fixed indices below would otherwise run past the end.
    ASSERT_EQ(lines.size(), 1u + 2u + 12u + 2u + 1u + 3u);
    EXPECT_EQ(lines[0], "Initialize Instance Map");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], kDashes);
    static const std::regex siteLine(R"(\tseq(\d)\t([ACGT]{8})\t(\d+)\t(1|-1))");
    for (int k = 0; k < 12; ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[3 + k], m, siteLine)) << lines[3 + k];
        // Sites come sequence by sequence, plus strand first: k = 5 is sequence 2 on the minus
        // strand.
        EXPECT_EQ(std::stoi(m[1]), k / 2);
        EXPECT_EQ(m[4], k % 2 == 0 ? "1" : "-1");
    }
    EXPECT_EQ(lines[15], kDashes);
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines[17], "Starting initial 1 copy step");
    for (int k = 0; k < 3; ++k) {
        IterationLine parsed;
        ASSERT_TRUE(ParseIteration(lines[18 + k], parsed)) << lines[18 + k];
        EXPECT_EQ(parsed.iteration, k);
        // These are upper bounds because a sampling iteration may leave a strand without a site.
        EXPECT_LE(parsed.sequences, 6);
        EXPECT_LE(parsed.instances, 12);
    }
    IterationLine last;
    // The result needs no check, as this same line was already parsed as the last one in the loop.
    // Its counts must describe the alignment the phase leaves behind.
    ParseIteration(lines.back(), last);
    EXPECT_EQ(last.instances, run->NumberOfInstances());
    EXPECT_EQ(last.sequences, run->NumberOfSequencesWithInstances());
    for (const auto& [key, count] : SitesPerStrand())
        EXPECT_EQ(count, 1);
}

// Checks the shape of a core phase's output: shift blocks before every shiftPeriod-th
// iteration, consecutive iteration numbers from 0, and the stop warning only at the end.
void ExpectCorePhaseShape(const std::vector<std::string>& lines, const std::string& announcement,
                          int iterations, int period, int range, int* printed) {
    // The number the next progress line must carry, and also the count of those printed so far.
    int nextIteration = 0;
    int shiftBlocks = 0;
    bool stopped = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        IterationLine parsed;
        // ASSERT needs a function returning void, hence the printed pointer. If it fires, *printed
        // is not written, so callers set it to 0 beforehand.
        ASSERT_FALSE(stopped) << "line after the stop warning: " << line;
        if (line == announcement) {
            // With a period of 15, blocks are due before iterations 0, 15, 30 and so on.
            EXPECT_EQ(nextIteration % period, 0) << k;
            ++shiftBlocks;
            int trials = 0;
            // Consumes the block's lines by moving k, so the outer loop resumes after them.
            // Out-of-range warnings are consumed too but not counted as trials.
            while (k + 1 < lines.size() && IsShiftLine(lines[k + 1])) {
                if (lines[k + 1].rfind("  Shift Instance Map: ", 0) == 0)
                    ++trials;
                ++k;
            }
            // A range of 3 must give 6 trial lines.
            EXPECT_EQ(trials, 2 * range);
        } else if (ParseIteration(line, parsed)) {
            EXPECT_EQ(parsed.iteration, nextIteration);
            // With fewer than two sequences holding sites, the phase must end with the stop
            // warning instead of printing a progress line.
            EXPECT_GE(parsed.instances, 2);
            EXPECT_GE(parsed.sequences, 2);
            ++nextIteration;
        } else if (line == kStopWarning) {
            stopped = true;
        } else {
            EXPECT_TRUE(IsDrawDiagnostic(line)) << line;
        }
    }
    if (!stopped) {
        EXPECT_EQ(nextIteration, iterations);
    }
    // Rounds iterations / period up: 70 iterations with period 15 give 84 / 15 = 5 blocks, at 0,
    // 15, 30, 45 and 60. A stopped iteration prints no progress line but may already have shifted,
    // so it counts as one more: stopping at 15 gives 30 / 15 = 2 blocks.
    EXPECT_EQ(shiftBlocks,
              range == 0 ? 0 : (nextIteration + (stopped ? 1 : 0) + period - 1) / period);
    *printed = nextIteration;
}

TEST_F(ScheduleTest, CoreSamplingShiftsEveryPeriodFromIterationZero) {
    Build(both_strands);
    Quietly(&PlovaneRun::InitializationStep, 20);
    CaptureStream err(std::cerr);
    run->CoreSamplingStep(70, 15, 3);
    const auto lines = Lines(err.Text());
    int printed = 0;
    ExpectCorePhaseShape(lines, "Shift Instances: ", 70, 15, 3, &printed);
    // The shape check alone would accept an early stop; this requires the full run.
    EXPECT_EQ(printed, 70);
}

TEST_F(ScheduleTest, CoreSamplingWithoutRangeNeverShifts) {
    Build(plus_strand);
    Quietly(&PlovaneRun::InitializationStep, 5);
    CaptureStream err(std::cerr);
    run->CoreSamplingStep(20, 15, 0);
    const auto lines = Lines(err.Text());
    int printed = 0;
    ExpectCorePhaseShape(lines, "Shift Instances: ", 20, 15, 0, &printed);
    EXPECT_EQ(err.Text().find("Shift"), std::string::npos);
}

TEST_F(ScheduleTest, BoundedCoreSamplingKeepsAtMostMSitesPerStrand) {
    Build(both_strands);
    Quietly(&PlovaneRun::InitializationStep, 5);
    {
        CaptureStream err(std::cerr);
        run->CoreMaxSizeSamplingStep(0, 70, 15, 3);
        // A maximum of 0 is turned away: the warning is the entire output, with no iteration or
        // shift.
        EXPECT_EQ(err.Text(), "--Warning-- PlovaneRun::CoreMaxSizeSamplingStep() negative "
                              "maximal number of instances given.\n");
    }
    CaptureStream err(std::cerr);
    run->CoreMaxSizeSamplingStep(1, 25, 10, 2);
    int printed = 0;
    ExpectCorePhaseShape(Lines(err.Text()), "Shift Instances with 2", 25, 10, 2, &printed);
    // An immediate stop would also satisfy the shape check, so at least one iteration must have
    // run.
    EXPECT_GT(printed, 0);
    for (const auto& [key, count] : SitesPerStrand())
        EXPECT_LE(count, 1);
}

TEST_F(ScheduleTest, CoreSamplingStopsWhenOnlyOneSequenceHoldsSites) {
    Build(both_strands, 3);
    Quietly(&PlovaneRun::InitializationStep, 2);
    // Only the first sequence can take sites from now on.
    for (int i = 1; i < 3; ++i)
        for (strand_modes strand : {plus_strand, minus_strand})
            run->GetComputation(i).UpdateMask(0, 60, 0, strand);
    CaptureStream err(std::cerr);
    run->CoreSamplingStep(70, 15, 0);
    const auto lines = Lines(err.Text());
    int printed = 0;
    ExpectCorePhaseShape(lines, "Shift Instances: ", 70, 15, 0, &printed);
    // The stop must come in the very first iteration, before any progress line.
    EXPECT_EQ(printed, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kStopWarning);
    // Initialization may have placed sites in the other two sequences before they were masked;
    // none of those may survive either.
    EXPECT_LE(run->NumberOfSequencesWithInstances(), 1);
    for (const auto& site : runfixture::Sites(*run))
        EXPECT_EQ(site.sequence, 0);
}

TEST_F(ScheduleTest, ConvergenceSelectsSitesAndEndsWithTheAlignment) {
    Build(both_strands);
    Quietly(&PlovaneRun::InitializationStep, 20);
    {
        CaptureStream quiet(std::cerr);
        run->CoreSamplingStep(30, 15, 3);
    }
    CaptureStream err(std::cerr);
    run->ConvergenceStep(4);
    const auto lines = Lines(err.Text());
    const std::size_t sites = run->GetInstanceMap()->Size();
    // Keeps the unsigned subtraction for blockStart from wrapping round when there is too little
    // output.
    ASSERT_GE(lines.size(), 4 + sites);
    // The alignment block closes the phase: an empty line, dashes, the sites, dashes and
    // an empty line.
    const std::size_t blockStart = lines.size() - 4 - sites;
    EXPECT_EQ(lines[blockStart], "");
    EXPECT_EQ(lines[blockStart + 1], kDashes);
    EXPECT_EQ(lines[lines.size() - 2], kDashes);
    EXPECT_EQ(lines[lines.size() - 1], "");
    int next = 0;
    for (std::size_t k = 0; k < blockStart; ++k) {
        IterationLine parsed;
        if (ParseIteration(lines[k], parsed))
            EXPECT_EQ(parsed.iteration, next++);
        else
            EXPECT_TRUE(lines[k] == kStopWarning || IsDrawDiagnostic(lines[k])) << lines[k];
    }
    EXPECT_GT(next, 0);
    // The motif left behind is the one of the final sites.
    std::vector<double> values;
    // Copied row by row, so cell (i, j) lands at 4 * i + j. The copy must come before the rebuild
    // below, which recomputes the current motif.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            values.push_back(run->CurrentMotif()->GetValueAt(i, j));
    run->BuildMotifFromInstanceMap();
    // Compared exactly, without tolerance: the same sites must give the same numbers.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(run->CurrentMotif()->GetValueAt(i, j), values[4 * i + j]);
}

TEST_F(ScheduleTest, BoundedConvergenceKeepsAtMostMSitesPerStrand) {
    Build(both_strands);
    Quietly(&PlovaneRun::InitializationStep, 20);
    CaptureStream quiet(std::cerr);
    run->MaxSizeConvergenceStep(1, 5);
    for (const auto& [key, count] : SitesPerStrand())
        EXPECT_LE(count, 1);
}

TEST_F(ScheduleTest, ConvergenceWithoutSitesWarnsAndStillPrintsTheAlignment) {
    Build(plus_strand, 3);
    // Masked before any site is drawn, so the initial map stays empty. The plus strand is enough
    // because the run uses no other.
    for (int i = 0; i < 3; ++i)
        run->GetComputation(i).UpdateMask(0, 60, 0, plus_strand);
    {
        CaptureStream quiet(std::cerr);
        run->InitFixedSizeInstanceMap(1);
    }
    ASSERT_EQ(run->NumberOfInstances(), 0);
    CaptureStream err(std::cerr);
    run->ConvergenceStep(5);
    const std::string text = err.Text();
    // The alignment block without sites: both rules stand directly one after the other between the
    // empty lines.
    const std::string tail = kStopWarning + "\n\n" + kDashes + "\n" + kDashes + "\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // find() gives the first occurrence, so this also shows that the warning is printed only once,
    // not per iteration.
    EXPECT_EQ(text.find(kStopWarning), text.size() - tail.size());
    ASSERT_NE(run->CurrentMotif(), nullptr);
}

// A give-up check is asked after every iteration of the three phases: the search ends in the
// iteration the check first answers true in, and a check that never does changes nothing.
TEST_F(ScheduleTest, AGiveUpCheckEndsTheSearchInTheIterationItAnswersTrueIn) {
    auto search = [&](std::function<bool()> giveUp, MotifSearchEnd& end) {
        Build(both_strands);
        run->SetGiveUp(std::move(giveUp));
        CaptureStream err(std::cerr);
        end = SearchOneMotif(*run, std::nullopt);
        return err.Text();
    };
    auto iterationLines = [](const std::string& text) {
        int count = 0;
        IterationLine parsed;
        for (const std::string& line : Lines(text))
            count += ParseIteration(line, parsed);
        return count;
    };
    MotifSearchEnd plainEnd{}, neverEnd{};
    const std::string plain = search({}, plainEnd);
    ASSERT_EQ(plainEnd, MotifSearchEnd::Reportable);
    int asked = 0;
    const std::string never = search(
        [&] {
            ++asked;
            return false;
        },
        neverEnd);
    EXPECT_EQ(neverEnd, plainEnd);
    EXPECT_EQ(never, plain);
    EXPECT_EQ(asked, 20 + 70 + 10);
    EXPECT_EQ(iterationLines(plain), asked);
    // In the initialisation, after its last iteration, in the core phase, in the convergence.
    for (int answerAt : {1, 20, 21, 95}) {
        SCOPED_TRACE(answerAt);
        int calls = 0;
        MotifSearchEnd end{};
        const std::string text = search([&] { return ++calls >= answerAt; }, end);
        EXPECT_EQ(end, MotifSearchEnd::GivenUp);
        EXPECT_TRUE(run->GivenUp());
        EXPECT_EQ(calls, answerAt); // not asked again once it answered
        EXPECT_EQ(iterationLines(text), answerAt);
    }
}

TEST(ScheduleReportTest, MotifInfoWithoutSitesIsOneWarning) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "ACGTACGTAC"}, {"b", "ACGTACGTAC"}}, plus_strand);
    Prepare(*run, 4, runfixture::UniformBackground());
    CaptureStream err(std::cerr);
    run->StderrPrintMotifInfo();
    EXPECT_EQ(err.Text(), "Warning: No instances in InstanceMap.\n");
}

TEST(ScheduleReportTest, MotifInfoLineCarriesConsensusCountsAndScores) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "TTACGTACGG"}, {"b", "CCACGTACAA"}}, plus_strand);
    const BackgroundModel background = runfixture::UniformBackground();
    Prepare(*run, 6, background);
    RandomNumber::SetState(1, 2, 3);
    {
        CaptureStream quiet(std::cerr);
        run->InitFixedSizeInstanceMap(1);
    }
    // Swaps the randomly drawn sites for known ones. Position 2 of both sequences reads ACGTAC, so
    // the motif is built from two identical sites.
    run->GetInstanceMap()->ClearMap();
    AddSite(*run, 0, plus_strand, 2, 6);
    AddSite(*run, 1, plus_strand, 2, 6);
    for (int i = 0; i < 2; ++i)
        run->GetComputation(i).FixCopyProbability({0.5, 0.5}, plus_strand);
    CaptureStream err(std::cerr);
    run->StderrPrintMotifInfo();
    PWM* motif = run->GetMotifModel();
    std::ostringstream expected;
    // The scores come from the run itself, so this checks the layout and the order of the values,
    // not the scoring. Both streams must use the same number formatting for the texts to agree.
    expected << motif->GetConsensus() << "\t2\t2\tscore: " << motif->ConsensusScore() << "  "
             << motif->InformationContent(background.GetSNF()) << "  " << run->LogLikelihoodScore()
             << "\n";
    EXPECT_EQ(err.Text(), expected.str());
}

TEST(ScheduleReportTest, AlignmentBlockListsEveryNonEmptySite) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "TTACGTACGG"}, {"b", "CCACGTACAA"}}, both_strands);
    Prepare(*run, 4, runfixture::UniformBackground());
    AddSite(*run, 0, plus_strand, 2, 4);
    // A start of -1 marks an empty site, which the block must leave out.
    run->GetInstanceMap()->AddInstance(
        std::make_unique<Instance>(&run->GetSequence(1), plus_strand, -1, 4));
    // Minus-strand positions count along the reverse complement: CCACGTACAA becomes TTGTACGTGG,
    // whose first four letters are the expected TTGT.
    AddSite(*run, 1, minus_strand, 0, 4);
    CaptureStream err(std::cerr);
    run->StderrPrintInstanceMap();
    EXPECT_EQ(err.Text(), "\n" + kDashes + "\n" + "\ta\tACGT\t2\t1\n" + "\tb\tTTGT\t0\t-1\n" +
                              kDashes + "\n\n");
}

TEST(ScheduleReportTest, GffSitesCarryTheRunsMotifIdentifier) {
    TempDir dir;
    auto run = MakeRun(dir, {{"a", "TTACGTACGG"}, {"b", "CCACGTACAA"}}, both_strands);
    Prepare(*run, 4, runfixture::UniformBackground());
    AddSite(*run, 0, plus_strand, 2, 4);
    run->GetInstanceMap()->AddInstance(
        std::make_unique<Instance>(&run->GetSequence(1), plus_strand, -1, 4));
    AddSite(*run, 1, minus_strand, 0, 4);
    const std::string id = "box_1_1_ACGT";
    // The run is given the address, not a copy made here, so id has to stay alive while the sites
    // are printed.
    run->SetInstanceID(&id);
    const std::string path = dir.File("out.gff");
    {
        CaptureStream quiet(std::cerr);
        // The writer's scope ends before the file is read, so its output is complete by then.
        GFFWriter writer(path);
        run->PrintInstanceMap(writer, "Plovane");
    }
    const auto lines = Lines(testsupport::ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#Veldarine GFF File");
    // GFF counts from 1 with both ends included: start 2 and length 4 give 3 to 6.
    EXPECT_EQ(lines[1],
              "a\tPlovane\tmisc_feature\t3\t6\t0\t+\t.\tid \"box_1_1_ACGT\"; site \"ACGT\"; ");
    // GFF gives forward-strand positions even for a minus site: start 0 and length 4 on the
    // reverse of 10 letters are 7 to 10.
    EXPECT_EQ(lines[2],
              "b\tPlovane\tmisc_feature\t7\t10\t0\t-\t.\tid \"box_1_1_ACGT\"; site \"TTGT\"; ");
    for (const auto& instance : *run->GetInstanceMap())
        if (instance->PrintSeqName()) {
            // Compares addresses: the instances must share the run's identifier string, not merely
            // hold an equal text.
            EXPECT_EQ(instance->ID(), &id);
        }
}

} // namespace
