// How the modes that read a control (discovery, scans) refuse inputs they cannot use, through
// the program: a file that cannot be opened or read whole is one line naming the cause; a control
// that has no window of the motif's width is refused (it would call nothing and make every site of
// the input look significant), a much smaller one warned about; the specified search keeps its own
// messages; the reasons a background file is refused are not silenced by -q.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::Lines;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

RunResult Plovane(const std::vector<std::string>& args) {
    return testsupport::Run(testsupport::Plovane(), args);
}

// The lines of standard error that give a reason (errors and warnings), in order.
std::vector<std::string> Reasons(const std::string& err) {
    std::vector<std::string> reasons;
    for (const std::string& line : Lines(err))
        if (line.rfind("Error", 0) == 0 || line.rfind("--Error--", 0) == 0 ||
            line.rfind("Warning", 0) == 0 || line.rfind(" Too few", 0) == 0)
            reasons.push_back(line);
    return reasons;
}

// Sequences of this many letters each, of a fixed pseudo-random composition.
std::string Fasta(int count, int length, unsigned seed) {
    std::string text;
    unsigned state = seed;
    for (int i = 0; i < count; ++i) {
        text += ">s" + std::to_string(i) + "\n";
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            text += "ACGT"[(state >> 16) & 3];
        }
        text += "\n";
    }
    return text;
}

// Two motifs, of 6 and 12 positions.
constexpr const char* kMotifs = "MEME version 4\n\nALPHABET= ACGT\n\nstrands: + -\n\n"
                                "MOTIF short\nletter-probability matrix: alength= 4 w= 6\n"
                                "0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n0.1 0.1 0.7 0.1\n"
                                "0.1 0.1 0.1 0.7\n0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n\n"
                                "MOTIF long\nletter-probability matrix: alength= 4 w= 12\n"
                                "0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n0.1 0.1 0.7 0.1\n"
                                "0.1 0.1 0.1 0.7\n0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n"
                                "0.1 0.1 0.7 0.1\n0.1 0.1 0.1 0.7\n0.7 0.1 0.1 0.1\n"
                                "0.1 0.7 0.1 0.1\n0.1 0.1 0.7 0.1\n0.1 0.1 0.1 0.7\n";

class SearchInputsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir.File("input.fa"), Fasta(40, 100, 1));
        WriteFile(dir.File("control.fa"), Fasta(40, 100, 2));
        WriteFile(dir.File("motifs.meme"), kMotifs);
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    TempDir dir;
};

TEST_F(SearchInputsEndToEnd, AFileThatCannotBeOpenedOrReadWholeIsOneLineNamingTheCause) {
    const std::string missing = File("nosuch.fa");
    const std::string packed = testsupport::Gzip(Fasta(40, 100, 4));
    const std::string cut = File("cut.fa.gz");
    WriteFile(cut, packed.substr(0, packed.size() / 2));
    const std::string truncated =
        "Error: cannot read " + cut +
        ": the gzip-compressed data end before their end mark: the file is truncated; the "
        "sequences read before are not the whole file";
    const std::string folder = dir.path().string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"discovery input",
         {"-f", missing, "--discover", "-w", "8", "-S", "1"},
         "Error: cannot open " + missing + ": no such file or directory"},
        {"discovery control",
         {"-f", File("input.fa"), "--discover", "--control", missing, "-w", "8", "-S", "1"},
         "Error: cannot open " + missing + ": no such file or directory"},
        {"scan input",
         {"-f", missing, "--scan", File("motifs.meme")},
         "Error: cannot open " + missing + ": no such file or directory"},
        {"discovery input, truncated", {"-f", cut, "--discover", "-w", "8", "-S", "1"}, truncated},
        {"scan control, truncated",
         {"-f", File("input.fa"), "--scan", File("motifs.meme"), "--control", cut},
         truncated},
        {"the estimate of a truncated input", {"-f", cut, "--discover", "--estimate"}, truncated},
        {"scan control, a folder",
         {"-f", File("input.fa"), "--scan", File("motifs.meme"), "--control", folder},
         "Error: cannot open " + folder + ": is a directory"},
    };
    for (const Case& c : cases) {
        const RunResult run = Plovane(c.args);
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(Reasons(run.err), std::vector<std::string>{c.reason}) << c.what << "\n"
                                                                        << run.err;
    }
}

TEST_F(SearchInputsEndToEnd, TheSpecifiedSearchKeepsItsOwnMessagesForAMissingFile) {
    const std::string missing = File("nosuch.fa");
    WriteFile(File("model.bg"), "#Veldarine Background Model v1.0\n#Order = 0\n");
    const RunResult run = Plovane({"-f", missing, "-b", File("model.bg"), "-w", "8", "-S", "1"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(
        Reasons(run.err),
        (std::vector<std::string>{
            "--Error-- FastaIO::FastaIO() unable to open file: " + missing + " for reading!",
            "Error", " Too few sequences in fasta file, there should be at least 2 sequences."}));
}

TEST_F(SearchInputsEndToEnd, AControlWithoutAWindowOfTheMotifsWidthIsRefused) {
    WriteFile(File("short.fa"), Fasta(500, 10, 3));
    const std::string refusal = "Error: the control set " + File("short.fa") +
                                " cannot test motifs of 12 letters: its longest sequence has "
                                "10; give a control of sequences at least as long as the motif";
    const RunResult discovery =
        Plovane({"-f", File("input.fa"), "--discover", "--control", File("short.fa"), "-w", "12",
                 "-S", "1", "-o", File("r.gff")});
    EXPECT_EQ(discovery.status, 255);
    EXPECT_EQ(Reasons(discovery.err), std::vector<std::string>{refusal}) << discovery.err;

    // A scan whose every motif is wider than the control's sequences is refused alike; one
    // whose narrower motifs fit goes on, and says which motif cannot be tested.
    WriteFile(File("long-only.meme"),
              std::string(kMotifs).substr(0, std::string(kMotifs).find("MOTIF short")) +
                  std::string(kMotifs).substr(std::string(kMotifs).find("MOTIF long")));
    const RunResult refused = Plovane({"-f", File("input.fa"), "--scan", File("long-only.meme"),
                                       "--control", File("short.fa"), "-o", File("r.gff")});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(Reasons(refused.err), std::vector<std::string>{refusal}) << refused.err;

    const RunResult scan = Plovane({"-f", File("input.fa"), "--scan", File("motifs.meme"),
                                    "--control", File("short.fa"), "-o", File("r.gff")});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(Reasons(scan.err),
              (std::vector<std::string>{
                  "Warning: the input's sequences are 100 letters long on average, those of the "
                  "control set " +
                      File("short.fa") +
                      " 10: motifs are judged by the sequences holding a site, and a longer "
                      "sequence holds one by chance more often; give control sequences of like "
                      "lengths",
                  "Warning: motif long (12 positions) is longer than every control sequence: it "
                  "cannot be tested against the control, and no site of it is called"}))
        << scan.err;
}

TEST_F(SearchInputsEndToEnd, AFarSmallerControlAndAFewLetterBackgroundAreWarnedAbout) {
    WriteFile(File("tiny.fa"), ">c\nACGTACGTAAGT\n");
    const RunResult run =
        Plovane({"-f", File("input.fa"), "--discover", "--control", File("tiny.fa"), "-w", "8",
                 "-r", "2", "-n", "1", "-S", "1", "-o", File("r.gff")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> reasons = Reasons(run.err);
    ASSERT_GE(reasons.size(), 3u) << run.err;
    EXPECT_EQ(reasons[0], "Warning: the control set " + File("tiny.fa") +
                              " holds 5 windows of 8 letters against 3720 in the input: its "
                              "calls and significance are rough; give a larger control");
    EXPECT_EQ(reasons[1], "Warning: the input's sequences are 100 letters long on average, those "
                          "of the control set " +
                              File("tiny.fa") +
                              " 12: motifs are judged by the sequences holding a site, and a "
                              "longer sequence holds one by chance more often; give control "
                              "sequences of like lengths");
    EXPECT_EQ(reasons[2], "Warning: the background is estimated from the control set of only 12 "
                          "letters: its frequencies are rough; give a model with -b");
}

// Sequences of `length` letters, G or C with probability `gc`, from a fixed generator.
std::string FastaOfGc(const std::string& prefix, int count, int length, double gc, unsigned seed) {
    std::string text;
    unsigned state = seed;
    for (int i = 0; i < count; ++i) {
        text += ">" + prefix + std::to_string(i) + "\n";
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            const double draw = ((state >> 8) & 0xffff) / 65536.0;
            state = state * 1103515245u + 12345u;
            const int pick = (state >> 16) & 1;
            text += draw < gc ? "CG"[pick] : "AT"[pick];
        }
        text += "\n";
    }
    return text;
}

TEST_F(SearchInputsEndToEnd,
       AControlOfOtherGcContentOrLongerSequencesIsFittedToTheInputUnlessAskedNotTo) {
    // An A/T-rich input against a control of which only a part is as A/T-rich.
    WriteFile(File("at.fa"), FastaOfGc("in", 60, 100, 0.35, 7));
    WriteFile(File("mixed.fa"),
              FastaOfGc("at", 60, 100, 0.35, 8) + FastaOfGc("gc", 140, 100, 0.65, 9));
    const std::vector<std::string> args = {
        "-f", File("at.fa"), "--discover", "--control", File("mixed.fa"),
        "-w", "8",           "-r",         "2",         "-n",
        "1",  "-S",          "1",          "-o",        File("r.gff")};
    std::vector<std::string> withReport = args;
    withReport.insert(withReport.end(), {"--html", File("r.html")});
    const RunResult matched = Plovane(withReport);
    EXPECT_EQ(matched.status, 0) << matched.err;
    EXPECT_NE(matched.err.find("Control set: GC 55.8% on average against the input's 35.2%; 42 "
                               "of its 200 sequences kept, drawn to follow the input's GC "
                               "content (35.1% on average; --control-fit as-is uses them all)."),
              std::string::npos)
        << matched.err;
    // The report says how the control was fitted.
    EXPECT_NE(testsupport::ReadFile(File("r.html"))
                  .find("control fitted to the input</th><td>42 of its 200 sequences kept, drawn "
                        "to follow the input&#39;s GC content (35.1% on average; the input&#39;s "
                        "35.2%, the control&#39;s 55.8%)"),
              std::string::npos);
    std::vector<std::string> asIs = args;
    asIs.insert(asIs.end(), {"--control-fit", "as-is"});
    const RunResult whole = Plovane(asIs);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("Control set:"), std::string::npos) << whole.err;
    // A control of sequences five times as long as the input's is cut to the input's length.
    WriteFile(File("long.fa"), FastaOfGc("long", 20, 500, 0.35, 10));
    const RunResult cut =
        Plovane({"-f", File("at.fa"), "--discover", "--control", File("long.fa"), "-w", "8", "-r",
                 "2", "-n", "1", "-S", "1", "-o", File("r.gff")});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("Control set: its 20 sequences, 500 letters long on average, cut into "
                           "100 pieces of about 100, the input's length (--control-fit as-is "
                           "keeps them whole)."),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(cut.err.find("Warning: the input's sequences are"), std::string::npos) << cut.err;
    // A scan against the same control is fitted alike.
    const RunResult scan = Plovane({"-f", File("at.fa"), "--scan", File("motifs.meme"), "--control",
                                    File("mixed.fa"), "-o", File("s.gff")});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.err.find("Control set: GC 55.8% on average against the input's 35.2%; 42 of "
                            "its 200 sequences kept"),
              std::string::npos)
        << scan.err;
    std::vector<std::string> bad = args;
    bad.insert(bad.end(), {"--control-fit", "gc"});
    const RunResult refused = Plovane(bad);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("Error: --control-fit (gc) should be match or as-is."),
              std::string::npos)
        << refused.err;
}

TEST_F(SearchInputsEndToEnd, WhyABackgroundFileIsRefusedIsNotSilencedByQuiet) {
    WriteFile(File("twice.bg"), "#Veldarine Background Model v1.0\n#Order = 0\n#Order = 1\n");
    const RunResult run =
        Plovane({"-f", File("input.fa"), "-b", File("twice.bg"), "-w", "8", "-S", "1", "-q"});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("line 3 declares the order again (first declared on line 2)"),
              std::string::npos)
        << run.err;
}

} // namespace
