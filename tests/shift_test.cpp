// Moving the whole alignment by the shift whose motif has the best information content.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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

const std::string kMotif = "TTGACAGC";

// Deterministic filler letters that repeat no motif.
std::string Filler(int n, unsigned seed) {
    std::string text;
    unsigned x = seed * 2654435761u + 12345u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        text += "ACGT"[(x >> 16) & 3];
    }
    return text;
}

std::string ReverseComplement(const std::string& letters) {
    std::string text(letters.rbegin(), letters.rend());
    for (char& c : text)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
    return text;
}

struct ShiftLine {
    int shift;
    double ic;
    int bestShift;
    double best;
};

// The trial lines of a shift block, after its starting line.
std::vector<ShiftLine> ParseShiftBlock(const std::vector<std::string>& lines, double* start) {
    static const std::regex init(R"(  Shift Instance Map \(init\): 0: (\S+))");
    static const std::regex trial(R"(  Shift Instance Map: (-?\d+): (\S+) \|  (-?\d+): (\S+))");
    std::vector<ShiftLine> parsed;
    std::smatch m;
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return parsed;
    EXPECT_TRUE(std::regex_match(lines[0], m, init)) << lines[0];
    if (start)
        *start = std::stod(m[1]);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (!std::regex_match(lines[k], m, trial))
            continue;
        parsed.push_back({std::stoi(m[1]), std::stod(m[2]), std::stoi(m[3]), std::stod(m[4])});
    }
    return parsed;
}

// Sites one position to the left of a planted motif (on both strands), one site ending at
// the last position of its sequence after the move, and one that the move pushes out.
class PlantedShiftTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Records records = {
            {"s0", Filler(5, 1) + kMotif + Filler(17, 2)},
            {"s1", Filler(12, 3) + kMotif + Filler(10, 4)},
            {"s2", Filler(22, 5) + kMotif},
            {"s3", Filler(9, 6) + ReverseComplement(kMotif) + Filler(13, 7)},
            {"s4", Filler(1, 8) + kMotif + Filler(21, 9)},
            {"s5", Filler(30, 10)},
        };
        run = MakeRun(dir, records, both_strands);
        Prepare(*run, 8, background);
        // The constructions set the counters; the sites are then placed by hand.
        RandomNumber::SetState(4, 5, 6);
        {
            CaptureStream quiet(std::cerr);
            run->InitFixedSizeInstanceMap(1);
        }
        run->GetInstanceMap()->ClearMap();
        AddSite(*run, 0, plus_strand, 4, 8);
        AddSite(*run, 1, plus_strand, 11, 8);
        AddSite(*run, 2, plus_strand, 21, 8);  // moved to 22: ends at the last position
        AddSite(*run, 3, minus_strand, 12, 8); // the motif starts at 13 on the minus strand
        AddSite(*run, 4, plus_strand, 0, 8);
        AddSite(*run, 5, plus_strand, 22, 8); // moved to 23 it would end past the sequence
    }

    TempDir dir;
    BackgroundModel background = runfixture::UniformBackground();
    std::unique_ptr<PlovaneRun> run;
};

TEST_F(PlantedShiftTest, MovesEverySiteAlongItsOwnStrandToThePlantedMotif) {
    const InstanceMap* before = run->GetInstanceMap();
    CaptureStream err(std::cerr);
    run->ShiftInstanceMap(3);
    const std::vector<std::string> lines = Lines(err.Text());

    ASSERT_EQ(lines.size(), 8u);
    double start = 0.0;
    const std::vector<ShiftLine> trials =
        ParseShiftBlock({lines.begin(), lines.begin() + 7}, &start);
    ASSERT_EQ(trials.size(), 6u);
    const int order[] = {-3, -2, -1, 1, 2, 3};
    double best = start;
    int bestShift = 0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(trials[k].shift, order[k]);
        if (trials[k].ic > best) {
            best = trials[k].ic;
            bestShift = trials[k].shift;
        }
        // The right half carries the best shift found so far.
        EXPECT_EQ(trials[k].bestShift, bestShift);
        EXPECT_EQ(trials[k].best, best);
    }
    EXPECT_EQ(bestShift, 1);
    EXPECT_EQ(lines[7], "--Warning-- ShiftInstanceMap() shifted instance out of range: 23 - 31");

    // A new alignment, every kept site one further along its own strand, the last dropped.
    EXPECT_NE(run->GetInstanceMap(), before);
    const auto sites = runfixture::Sites(*run);
    ASSERT_EQ(sites.size(), 5u);
    const int expected[][3] = {{0, plus_strand, 5},
                               {1, plus_strand, 12},
                               {2, plus_strand, 22},
                               {3, minus_strand, 13},
                               {4, plus_strand, 1}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(sites[k].sequence, expected[k][0]);
        EXPECT_EQ(sites[k].strand, expected[k][1]);
        EXPECT_EQ(sites[k].start, expected[k][2]);
    }
    for (const auto& instance : *run->GetInstanceMap()) {
        EXPECT_EQ(*instance->PrintSite(), kMotif);
        EXPECT_EQ(instance->Score(), 0.0);
        EXPECT_EQ(instance->ID(), nullptr);
    }

    // The motif is that of the moved sites, and the score tables were rescored with it.
    CountRows counts(8);
    for (int i = 0; i < 8; ++i) {
        counts[i] = {0, 0, 0, 0};
        counts[i][NucleotideCode(kMotif[i])] = 5;
    }
    const PWM expectedMotif(8, counts, run->GetPseudoCounts());
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(run->CurrentMotif()->GetValueAt(i, j), expectedMotif.GetValueAt(i, j));
    SequenceComputation& computation = run->GetComputation(1);
    const std::vector<double> wx = computation.WxTable(plus_strand);
    computation.UpdateInstanceMotifScore(expectedMotif, both_strands);
    computation.UpdateInstanceExpWx(both_strands);
    EXPECT_EQ(computation.WxTable(plus_strand), wx);

    // The counters describe the last construction, not the moved alignment.
    EXPECT_EQ(run->NumberOfInstances(), 12);
    EXPECT_EQ(run->NumberOfSequencesWithInstances(), 6);
}

TEST_F(PlantedShiftTest, RangeZeroOrBelowOnlyScoresTheAlignment) {
    for (int range : {0, -2}) {
        SCOPED_TRACE(range);
        const InstanceMap* before = run->GetInstanceMap();
        CaptureStream err(std::cerr);
        run->ShiftInstanceMap(range);
        const auto lines = Lines(err.Text());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("  Shift Instance Map (init): 0: ", 0), 0u);
        EXPECT_EQ(run->GetInstanceMap(), before);
        EXPECT_EQ(runfixture::Sites(*run)[0].start, 4);
    }
}

TEST(ShiftTest, SiteAtTheStartIsLeftOutOfALeftShiftAndDroppedByIt) {
    TempDir dir;
    // The motif lies one position to the left of every site.
    auto run = MakeRun(dir,
                       {{"a", kMotif + Filler(20, 1)},
                        {"b", Filler(6, 2) + kMotif + Filler(10, 3)},
                        {"c", Filler(14, 4) + kMotif + Filler(3, 5)}},
                       plus_strand);
    const BackgroundModel background = runfixture::UniformBackground();
    Prepare(*run, 8, background);
    AddSite(*run, 0, plus_strand, 1, 8);
    AddSite(*run, 1, plus_strand, 7, 8);
    AddSite(*run, 2, plus_strand, 15, 8);
    AddSite(*run, 1, plus_strand, 0, 8);
    CaptureStream err(std::cerr);
    run->ShiftInstanceMap(1);
    const auto lines = Lines(err.Text());
    ASSERT_EQ(lines.size(), 4u);
    const auto trials = ParseShiftBlock({lines.begin(), lines.begin() + 3}, nullptr);
    ASSERT_EQ(trials.size(), 2u);
    EXPECT_EQ(trials[0].bestShift, -1);
    EXPECT_EQ(lines[3], "--Warning-- ShiftInstanceMap() shifted instance out of range: -1 - 7");
    const auto sites = runfixture::Sites(*run);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].start, 0);
    EXPECT_EQ(sites[1].start, 6);
    EXPECT_EQ(sites[2].start, 14);
}

TEST(ShiftTest, TiesGoToTheMostNegativeShiftAndNeverAgainstTheStart) {
    TempDir dir;
    // Two positions before and after every site read AC; the sites themselves vary.
    Records records;
    const char* middles[] = {"GT", "TG", "CA", "GG", "TC"};
    for (int i = 0; i < 5; ++i)
        records.push_back({"m" + std::to_string(i), std::string("TTAC") + middles[i] + "ACTT"});
    auto run = MakeRun(dir, records, plus_strand);
    const BackgroundModel background = runfixture::UniformBackground();
    Prepare(*run, 2, background);
    for (int i = 0; i < 5; ++i)
        AddSite(*run, i, plus_strand, 4, 2);
    {
        CaptureStream err(std::cerr);
        run->ShiftInstanceMap(2);
        const auto lines = Lines(err.Text());
        ASSERT_EQ(lines.size(), 5u);
        const auto trials = ParseShiftBlock(lines, nullptr);
        ASSERT_EQ(trials.size(), 4u);
        EXPECT_EQ(trials[0].shift, -2);
        EXPECT_EQ(trials[3].shift, 2);
        EXPECT_EQ(trials[3].ic, trials[0].ic);
        EXPECT_EQ(trials[3].bestShift, -2);
        // Equal values print the same digits on both halves of the line.
        const std::string value = lines[4].substr(std::string("  Shift Instance Map: 2: ").size());
        const std::string left = value.substr(0, value.find(' '));
        EXPECT_EQ(lines[4], "  Shift Instance Map: 2: " + left + " |  -2: " + left);
    }
    for (const auto& site : runfixture::Sites(*run))
        EXPECT_EQ(site.start, 2);

    // Identical windows everywhere: no shift beats the start, the alignment stays.
    TempDir flatDir;
    auto flat = MakeRun(flatDir, {{"p", "AAAAAAAAAAAA"}, {"q", "AAAAAAAAAAAA"}}, plus_strand);
    Prepare(*flat, 4, background);
    AddSite(*flat, 0, plus_strand, 4, 4);
    AddSite(*flat, 1, plus_strand, 3, 4);
    const InstanceMap* before = flat->GetInstanceMap();
    CaptureStream err(std::cerr);
    flat->ShiftInstanceMap(3);
    const auto lines = Lines(err.Text());
    ASSERT_EQ(lines.size(), 7u);
    for (const auto& trial : ParseShiftBlock(lines, nullptr))
        EXPECT_EQ(trial.bestShift, 0);
    EXPECT_EQ(flat->GetInstanceMap(), before);
    EXPECT_EQ(runfixture::Sites(*flat)[1].start, 3);
}

} // namespace
