// Discovery as a newcomer runs it, through the real binary: no width, no background model,
// and a control set when there is one.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SourcePath;
using testsupport::TempDir;

struct ReportedMotif {
    std::string consensus;
    std::string control;
};

// The consensus and control field of every motif of a result file, in report order.
std::vector<ReportedMotif> Motifs(const std::string& gff) {
    std::vector<ReportedMotif> motifs;
    const std::regex comment(R"(#id: \S+\tconsensus: (\S+)\t.*\tcontrol: ([^\t\n]+))");
    for (std::sregex_iterator it(gff.begin(), gff.end(), comment), end; it != end; ++it)
        motifs.push_back({(*it)[1], (*it)[2]});
    return motifs;
}

bool IsEither(const std::string& consensus, const std::string& word, const std::string& reverse) {
    return consensus == word || consensus == reverse;
}

class DiscoveryWithoutPriorKnowledge : public ::testing::Test {
  protected:
    TempDir dir;
};

// 80 sequences: a bZIP-like palindrome (TGAsTCA, 7 letters held) in the first 40 and a
// 13-letter nuclear-receptor repeat in the last 40. Searched without -w and -b, both come out
// whole: the short core short, the repeat at full length, each width said on standard error.
TEST_F(DiscoveryWithoutPriorKnowledge, FitsAShortCoreAndALongRepeatEachWhole) {
    const RunResult run = testsupport::Run(
        testsupport::Plovane(),
        {"-f", SourcePath("tests/golden/planted_two_motifs.fa"), "--discover", "-S", "1",
         "--threads", "2", "-o", dir.File("result.gff"), "--html", dir.File("report.html")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Background: estimated from the input at order 2"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Discovery: widths 6-20 (candidates searched at 12"), std::string::npos);
    EXPECT_NE(run.err.find("  widths 6-20: searched at 12, refined at"), std::string::npos);

    const std::vector<ReportedMotif> motifs = Motifs(ReadFile(dir.File("result.gff")));
    ASSERT_EQ(motifs.size(), 2u) << run.err;
    // The repeat of AGGTCA with one letter between: all 13 letters.
    EXPECT_TRUE(IsEither(motifs[0].consensus, "TGACCTnTGACCT", "AGGTCAnAGGTCA"))
        << motifs[0].consensus;
    // The palindrome: its seven letters, with no more than a letter of flank on each side.
    EXPECT_NE(motifs[1].consensus.find("TGA"), std::string::npos) << motifs[1].consensus;
    EXPECT_NE(motifs[1].consensus.find("TCA"), std::string::npos) << motifs[1].consensus;
    EXPECT_LE(motifs[1].consensus.size(), 9u) << motifs[1].consensus;
    EXPECT_EQ(motifs[0].control, "shuffled");

    const std::string html = ReadFile(dir.File("report.html"));
    EXPECT_NE(html.find("<th>width chosen</th>"), std::string::npos);
    EXPECT_NE(html.find("<th>background</th><td>estimated from the input at order 2"),
              std::string::npos);
    // The search for a third motif ended on a candidate that was not significant: the report
    // lists it among the candidates turned down.
    ASSERT_NE(run.err.find("Motif 3: not significant"), std::string::npos) << run.err;
    const std::size_t rejected = html.find("<section class=\"rejected\">");
    ASSERT_NE(rejected, std::string::npos);
    EXPECT_NE(html.find("<td>not significant: its E-value is above 0.05</td>", rejected),
              std::string::npos);
}

// The factor (ACGTTGCAGGTA) is planted in 40% of the input, a decoy (GGTCATTCACGA) in 70% of
// the input and of the control, as a common element of such regions would be. Against
// shuffles the decoy comes first; against the control only the factor is reported, and the
// outputs name the control.
TEST_F(DiscoveryWithoutPriorKnowledge, AControlSetKeepsWhatItSharesWithTheInputOut) {
    const std::string input = SourcePath("tests/data/factor_and_decoy.fa");
    const std::string control = SourcePath("tests/data/decoy_control.fa");
    const RunResult shuffled =
        testsupport::Run(testsupport::Plovane(),
                         {"-f", input, "--discover", "-S", "1", "-o", dir.File("shuffled.gff")});
    ASSERT_EQ(shuffled.status, 0) << shuffled.err;
    const std::vector<ReportedMotif> againstShuffles = Motifs(ReadFile(dir.File("shuffled.gff")));
    ASSERT_GE(againstShuffles.size(), 1u) << shuffled.err;
    EXPECT_TRUE(IsEither(againstShuffles[0].consensus, "GGTCATTCACGA", "TCGTGAATGACC"));

    const RunResult run = testsupport::Run(
        testsupport::Plovane(), {"-f", input, "--control", control, "--discover", "-S", "1", "-o",
                                 dir.File("result.gff"), "--html", dir.File("report.html")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Read 100 control sequences (20000 letters)."), std::string::npos);
    EXPECT_NE(run.err.find("Background: estimated from the control set at order 2"),
              std::string::npos);
    EXPECT_NE(run.err.find("the control set " + control + " as control"), std::string::npos);
    const std::vector<ReportedMotif> motifs = Motifs(ReadFile(dir.File("result.gff")));
    ASSERT_EQ(motifs.size(), 1u) << run.err;
    EXPECT_TRUE(IsEither(motifs[0].consensus, "ACGTTGCAGGTA", "TACCTGCAACGT"))
        << motifs[0].consensus;
    EXPECT_EQ(motifs[0].control, control);
    EXPECT_NE(ReadFile(dir.File("report.html")).find("<th>control</th><td>" + control),
              std::string::npos);
}

TEST_F(DiscoveryWithoutPriorKnowledge, RefusesFaultyWidthRangesAndControlSets) {
    const std::string empty = dir.File("empty.fa");
    testsupport::WriteFile(empty, ">nothing\n");
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string widthRule = "should be two whole numbers MIN-MAX with 2 <= MIN <= MAX <= 40.";
    const std::vector<Case> cases = {
        {{"--width", "1-8"}, "Error: --width (1-8) " + widthRule},
        {{"--width", "12-8"}, "Error: --width (12-8) " + widthRule},
        {{"--width", "8-41"}, "Error: --width (8-41) " + widthRule},
        {{"--width", "8-x"}, "Error: --width (8-x) " + widthRule},
        {{"--width", "-8"}, "Error: --width (-8) " + widthRule},
        {{"--control", empty}, "Error: the control set " + empty + " holds no sequence."},
        // An output never overwrites the control set.
        {{"--control", empty, "-o", empty}, "control set (--control)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"-f", SourcePath("examples/crp0.fa"), "--discover"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Options only discovery mode reads are refused without it rather than ignored; --width
    // and --control no longer switch to discovery mode on their own, unasked.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--fdr", "0.05"},
                                               {"--posterior", "0.9"},
                                               {"--threads", "2"},
                                               {"--evalue", "0.01"},
                                               {"--no-early-stop"},
                                               {"--width", "6-10"},
                                               {"--control", SourcePath("examples/crp0.fa")}}) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> args = {"-f", SourcePath("examples/crp0.fa"), "-b",
                                         dir.File("missing.bg")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err,
                  "Error: " + options[0] + " is an option of discovery mode: add --discover.\n");
    }
    // The plain search still needs its model.
    const RunResult plain =
        testsupport::Run(testsupport::Plovane(), {"-f", SourcePath("examples/crp0.fa")});
    EXPECT_EQ(plain.status, 255);
    EXPECT_NE(plain.err.find("Error: no background model given (-b <bgFile>)."), std::string::npos);
}

} // namespace
