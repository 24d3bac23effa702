// End-to-end checks of the background builder through the real binary.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BackgroundIO.h"
#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The whole model file for the given value lines.
std::string ModelFile(int order, const std::string& organism, const std::string& sequences,
                      const std::string& snf, const std::vector<std::string>& oligo,
                      const std::vector<std::string>& rows) {
    // The result is compared byte for byte, so the layout counts down to the space after the empty
    // #Path value and the empty line that ends the text. Values inside a row bring their own tabs,
    // including the one after the last value; only line breaks are added here.
    std::string text = "#Veldarine Background Model v1.0\n#\n#Order = " + std::to_string(order) +
                       "\n#Organism = " + organism + "\n#Sequences = " + sequences +
                       "\n#Path = \n#\n\n#snf\n" + snf + "\n\n#oligo frequency\n";
    for (const std::string& line : oligo)
        text += line + "\n";
    text += "\n#transition matrix\n";
    // The caller decides how many rows there are. Order 1 has one per context, 4 in all, and order
    // 0, which has no context, still passes four: the same row repeated.
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "\n";
}

// The qualified call inside supplies the program to start, while this wrapper takes the argument
// list. The two share a name, so the testsupport:: prefix is what tells them apart for the reader.
RunResult Dunsoral(const std::vector<std::string>& args) {
    return Run(testsupport::Dunsoral(), args);
}

} // namespace

// Compares complete model files with values small enough to work out by hand, so a change in
// counting, pseudo-counts, number format or layout shows up as a text difference.
TEST(DunsoralEndToEnd, WorkedExamplesByteForByte) {
    struct Case {
        std::string name, fasta;
        int order;
        // Left empty when the full text is too long to spell out; the loop then looks only at the
        // first line of two sections.
        std::string expected;
    };
    const std::string in = "in.fa";
    // The figures follow from the counts. Each transition cell gets 4 added: in ACGT the A row saw
    // one C, giving 5/17 = 0.294118 for C and 4/17 = 0.235294 for the others, while the unseen T
    // row is 4/16 = 0.25. Each oligo gets 1 added: AACG at order 0 gives 3/8, 2/8, 2/8 and 1/8. In
    // ACNGT the C before the N is not counted as a context, so its oligo is 1/7 against 2/7 for
    // the rest, and its row stays at 0.25.
    const std::vector<Case> cases = {
        {"ACGT order 1", ">s\nACGT\n", 1,
         ModelFile(1, "unknown", in, "0.25\t0.25\t0.25\t0.25\t", {"0.25", "0.25", "0.25", "0.25"},
                   {"0.235294\t0.294118\t0.235294\t0.235294\t",
                    "0.235294\t0.235294\t0.294118\t0.235294\t",
                    "0.235294\t0.235294\t0.235294\t0.294118\t", "0.25\t0.25\t0.25\t0.25\t"})},
        {"AACG order 0", ">s\nAACG\n", 0,
         ModelFile(0, "unknown", in, "0.5\t0.25\t0.25\t0\t", {"0.375", "0.25", "0.25", "0.125"},
                   std::vector<std::string>(4, "0.3\t0.25\t0.25\t0.2\t"))},
        {"ACNGT order 1", ">s\nACNGT\n", 1,
         ModelFile(1, "unknown", in, "0.25\t0.25\t0.25\t0.25\t",
                   {"0.285714", "0.142857", "0.285714", "0.285714"},
                   {"0.235294\t0.294118\t0.235294\t0.235294\t", "0.25\t0.25\t0.25\t0.25\t",
                    "0.235294\t0.235294\t0.235294\t0.294118\t", "0.25\t0.25\t0.25\t0.25\t"})},
        {"lower case gives the upper-case model", ">s\nacngt\n", 1,
         ModelFile(1, "unknown", in, "0.25\t0.25\t0.25\t0.25\t",
                   {"0.285714", "0.142857", "0.285714", "0.285714"},
                   {"0.235294\t0.294118\t0.235294\t0.235294\t", "0.25\t0.25\t0.25\t0.25\t",
                    "0.235294\t0.235294\t0.235294\t0.294118\t", "0.25\t0.25\t0.25\t0.25\t"})},
        {"sequence shorter than the order adds only nucleotide counts", ">s\nAC\n", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.path() / in, c.fasta);
        // Run inside the folder so that the "#Sequences" line carries the path as typed.
        const std::string cwd = std::filesystem::current_path();
        // The child process inherits this working directory, which is why the relative names given
        // to -f and -b resolve inside the temporary folder.
        std::filesystem::current_path(dir.path());
        RunResult r = Dunsoral({"-f", in, "-b", "bg.txt", "-o", std::to_string(c.order)});
        // Restored before the first ASSERT, because a failing ASSERT returns from the test at once
        // and would leave the whole test process, and the tests after it, in the temporary folder.
        std::filesystem::current_path(cwd);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string written = ReadFile(dir.path() / "bg.txt");
        if (!c.expected.empty()) {
            EXPECT_EQ(written, c.expected);
        } else {
            // 64 contexts never seen: every oligo gets the pseudo-count share, every row 0.25.
            EXPECT_NE(written.find("#oligo frequency\n0.015625\n"), std::string::npos);
            EXPECT_NE(written.find("#transition matrix\n0.25\t0.25\t0.25\t0.25\t\n"),
                      std::string::npos);
        }
    }
}

// Runs without -q and with the default order, and checks the order of the report: one line for
// each sequence, then the nucleotide frequencies, then the matrix.
TEST(DunsoralEndToEnd, ReportOnStandardError) {
    TempDir dir;
    WriteFile(dir.File("in.fa"), ">first x\nACGT\n>second\nAC\n");
    RunResult r = Dunsoral({"-f", dir.File("in.fa"), "-b", dir.File("bg.txt")});
    ASSERT_EQ(r.status, 0);
    // Everything before the frequencies must be exactly these two lines. The header "first x" is
    // reported as "first", so the name ends at the first blank. Were "SNF" absent, find would
    // return npos, substr would take the whole text, and the comparison would cover all of it.
    EXPECT_EQ(r.err.substr(0, r.err.find("SNF")), "first done\nsecond done\n");
    // Both records are pooled: ACGT and AC hold 2 A, 2 C, 1 G and 1 T, so the shares are 2/6, 2/6,
    // 1/6 and 1/6.
    EXPECT_NE(r.err.find("SNF: 0.333333 0.333333 0.166667 0.166667 \nPfreq: "), std::string::npos);
    EXPECT_NE(r.err.find("Transition Matrix: \n0.2"), std::string::npos);
}

TEST(DunsoralEndToEnd, OrderThreeOnTheExampleReadsBack) {
    TempDir dir;
    RunResult r = Dunsoral({"-f", testsupport::SourcePath("examples/crp0.fa"), "-b",
                            dir.File("bg.txt"), "-o", "3", "-n", "Escherichia coli"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFile(dir.File("bg.txt"));
    // The builder writes the organism name in full, blank included; the shorter name expected from
    // the reader further down is therefore the reader's doing.
    EXPECT_NE(text.find("#Organism = Escherichia coli\n"), std::string::npos);
    BackgroundIO reader(dir.File("bg.txt"), 0);
    auto model = reader.ReadBackgroundModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetOrder(), 3);
    // Reading back keeps only the first word of the name, although the file holds both.
    EXPECT_EQ(*model->GetOrganism(), "Escherichia");
    double snfSum = 0.0;
    for (int c = 0; c < 4; ++c)
        snfSum += model->GetSnfValueAt(c);
    // The file carries rounded decimals, so the sum is compared with a tolerance. Four values
    // rounded at the sixth decimal can be off by about 0.000002 together, well inside 0.00001.
    EXPECT_NEAR(snfSum, 1.0, 1e-5);
    // Order 3 has 4 * 4 * 4 = 64 contexts, one matrix row for each.
    for (int row = 0; row < 64; ++row) {
        double sum = 0.0;
        for (int c = 0; c < 4; ++c)
            sum += model->GetTransitionMatrixValueAt(row, c);
        EXPECT_NEAR(sum, 1.0, 1e-5) << row;
    }
}

// The model reader refuses files whose rows do not sum to 1 or whose sections do not fit
// the order; nothing the builder writes may fall foul of that, whatever the order and
// however skewed or sparse the counts.
TEST(DunsoralEndToEnd, EveryWrittenModelReadsBack) {
    TempDir dir;
    const std::string example = ReadFile(testsupport::SourcePath("examples/crp0.fa"));
    // The inputs differ in how they starve the counts. A run of A fills a single context and
    // leaves the other rows to pseudo-counts. In the mostly unknown input the longest stretch of
    // known letters is TTTG, so order 3 sees one transition, TTT to G, and orders 5 and 7 see
    // none.
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"example", example},
        {"four letters", ">s\nACGT\n"},
        {"one letter only", ">s\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"},
        {"mostly unknown", ">s\nNNNNACNNNGTNNNNNNNNTTTGNNN\n>t\nNNCA\n"},
    };
    for (const auto& [name, fasta] : inputs) {
        WriteFile(dir.File("in.fa"), fasta);
        // The number of rows grows fourfold with each order, up to 16384 at order 7, so both small
        // and large files pass through the reader.
        for (int order : {0, 1, 2, 3, 5, 7}) {
            SCOPED_TRACE(name + ", order " + std::to_string(order));
            RunResult r = Dunsoral(
                {"-f", dir.File("in.fa"), "-b", dir.File("bg.txt"), "-o", std::to_string(order)});
            ASSERT_EQ(r.status, 0) << r.err;
            // The reader runs inside the test process, so its messages go to this std::cerr and
            // not to r.err, which belongs to the builder. The capture must start before the reader
            // is created to catch messages from its constructor too.
            testsupport::CaptureStream err(std::cerr);
            BackgroundIO reader(dir.File("bg.txt"), 0);
            auto model = reader.ReadBackgroundModel();
            ASSERT_NE(model, nullptr) << err.Text();
            EXPECT_EQ(model->GetOrder(), order);
            // A model that loads but draws a complaint from the reader also fails the test.
            EXPECT_EQ(err.Text(), "");
        }
    }
}

// The model is written to a temporary file and renamed into place: a write that fails part
// way (here the file-size limit, as a full disk would) leaves an earlier model whole, where it
// once left it cut off at the limit, and leaves no temporary file behind.
TEST(DunsoralEndToEnd, AFailedWriteLeavesTheEarlierModelWhole) {
    // Writes a good model first, then repeats the run on the same path under a file-size limit and
    // compares the bytes.
    TempDir dir;
    const std::string fasta = testsupport::SourcePath("examples/crp0.fa");
    const std::string model = dir.File("crp0.bg");
    ASSERT_EQ(Dunsoral({"-f", fasta, "-b", model, "-o", "3", "-q"}).status, 0);
    const std::string earlier = ReadFile(model);
    // Makes sure the earlier model is large enough that one cut off at the limit would be visibly
    // different from it.
    ASSERT_GT(earlier.size(), 1024u);

    // Exceeding the limit normally kills a process with SIGXFSZ. An ignored signal stays ignored
    // across exec, so the write returns an error instead and the program can report it. The exec
    // also makes the status that of the program, not of the shell. The paths travel as $0, $1 and
    // $2, which spares them any shell quoting. Order 2 differs from the earlier order 3, so a
    // replaced model would be noticed as well.
    const RunResult limited = testsupport::Run(
        "/bin/sh", {"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" -f \"$1\" -b \"$2\" -o 2 -q",
                    testsupport::Dunsoral(), fasta, model});
    EXPECT_EQ(limited.status, 255);
    EXPECT_NE(limited.err.find("Dunsoral: the background model could not be written to " + model),
              std::string::npos)
        << limited.err;
    EXPECT_EQ(ReadFile(model), earlier);
    // Lists the folder itself, so a leftover temporary file under whatever name fails here and
    // shows that name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        EXPECT_EQ(entry.path().filename().string(), "crp0.bg");
}

// One table row for each way a command line can end: status, the two output streams and whether a
// model file appears are checked together.
TEST(DunsoralEndToEnd, CommandLineOutcomes) {
    TempDir dir;
    const std::string fasta = dir.File("in.fa");
    const std::string bg = dir.File("bg.txt");
    WriteFile(fasta, ">s\nACGT\n");
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        // Compared as a prefix, so that the usage and version texts need not be repeated here in
        // full.
        std::string stdoutStart; // empty: nothing on standard output
        std::string stderrPart;  // empty: not checked
        bool writesModel;
    };
    const std::string usage = "\nUsage: Dunsoral <ARGS>\n\n Required Arguments\n";
    // Position on the command line matters. -v ends the run before the bad order after it is
    // judged, and a faulty option ahead of --help still gives 255. The short -h and -v exit with
    // 255, their long forms with 0. Positions in the organism messages count from 1: the tab in
    // "Homo\tsapiens" is character 5.
    const std::vector<Case> cases = {
        {"no arguments",
         {},
         255,
         usage,
         "Dunsoral: missing required options -f <fastaFile> (the sequences) and -b <bgFile>",
         false},
        {"help", {"-h", "-f", fasta, "-b", bg}, 255, usage, "", false},
        {"--help", {"--help", "-f", fasta, "-b", bg}, 0, usage, "", false},
        {"--help after a faulty option", {"-x", "--help"}, 255, usage, "invalid option", false},
        {"version first wins", {"-v", "-o", "-4"}, 255, "\nVeldarine -- Dunsoral", "", false},
        {"--version",
         {"-f", fasta, "--version", "-o", "-4"},
         0,
         "\nVeldarine -- Dunsoral",
         "",
         false},
        {"unknown option", {"-x", "-f", fasta, "-b", bg}, 255, usage, "invalid option", false},
        {"unknown long option",
         {"--frobnicate", "-f", fasta, "-b", bg},
         255,
         usage,
         "unrecognized option",
         false},
        {"missing argument", {"-f"}, 255, usage, "requires an argument", false},
        {"missing -b",
         {"-f", fasta},
         255,
         usage,
         "Dunsoral: missing required option -b <bgFile> (the model file to write).\n",
         false},
        {"missing -f",
         {"-b", bg, "-q"},
         255,
         usage,
         "Dunsoral: missing required option -f <fastaFile> (the sequences in FASTA format).\n",
         false},
        {"quiet", {"-q", "-f", fasta, "-b", bg}, 0, "", "", true},
        {"--quiet", {"-f", fasta, "--quiet", "-b", bg}, 0, "", "", true},
        // A line break would put a line of its own into the model file.
        {"organism with a line break",
         {"-f", fasta, "-b", bg, "-n", "x\n#Order = 0"},
         255,
         "",
         "Dunsoral: the organism name given with -n holds a line break (0x0a, character 2)",
         false},
        {"organism with a carriage return",
         {"-f", fasta, "-b", bg, "-n", "x\r"},
         255,
         "",
         "holds a line break (0x0d, character 2)",
         false},
        {"organism with a tab",
         {"-f", fasta, "-b", bg, "-n", "Homo\tsapiens"},
         255,
         "",
         "holds a control character (0x09, character 5)",
         false},
        {"organism with DEL",
         {"-f", fasta, "-b", bg, "-n", "a\x7f"},
         255,
         "",
         "holds a control character (0x7f, character 2)",
         false},
        {"negative order", {"-f", fasta, "-b", bg, "-o", "-1"}, 255, usage, "", false},
        {"order too large",
         {"-f", fasta, "-b", bg, "-o", "13"},
         255,
         "",
         "largest supported order is 12",
         false},
        // Not read as order 0 (a model file name typed after -o would have made one).
        {"order that is not a whole number",
         {"-f", fasta, "-b", bg, "-o", "crp.bg"},
         255,
         "",
         "Dunsoral: the order (-o crp.bg) should be a whole number.\n",
         false},
        {"order with trailing letters",
         {"-f", fasta, "-b", bg, "-o", "2x"},
         255,
         "",
         "(-o 2x) should be a whole number",
         false},
        {"repeated option overrides",
         {"-f", "/missing.fa", "-f", fasta, "-b", bg},
         0,
         "",
         "",
         true},
        {"missing FASTA",
         {"-f", dir.File("missing.fa"), "-b", bg},
         255,
         "",
         "for reading!\nDunsoral: Unable to read sequences from fastaFile:" +
             dir.File("missing.fa") + "\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so a model left by an earlier successful case would be
        // mistaken for output of this one. Removing a file that does not exist is no error.
        std::filesystem::remove(bg);
        RunResult r = Dunsoral(c.args);
        // Zero means that the program ended by itself; a crash would show here apart from a wrong
        // status.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.stdoutStart.empty()) {
            EXPECT_EQ(r.out, "");
        } else {
            // A search backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(r.out.rfind(c.stdoutStart, 0), 0u) << r.out;
        }
        if (!c.stderrPart.empty()) {
            EXPECT_NE(r.err.find(c.stderrPart), std::string::npos) << r.err;
        }
        // Checks both directions: a successful run must leave the file, and a refused or purely
        // informative one must not.
        EXPECT_EQ(std::filesystem::exists(bg), c.writesModel);
    }
}

TEST(DunsoralEndToEnd, UsageAndVersionTexts) {
    RunResult usage = Dunsoral({"-h"});
    // The 22 blanks form a line of their own, as wide as the option column: "  -f <fastaFile>"
    // takes 16 characters and 6 more lead to the description.
    EXPECT_EQ(usage.out,
              "\nUsage: Dunsoral <ARGS>\n\n Required Arguments\n"
              "  -f <fastaFile>      Sequences in FASTA format\n"
              "  -b <bgFile>         Output file in which the background model will be written.\n" +
                  std::string(22, ' ') +
                  "\n\n Optional Arguments\n"
                  "  -o <value>          Order of the background model. Default = 1;\n"
                  "  -n <name>           Name of the organism.\n\nVersion 3.2\n"
                  "Questions and Remarks: <veldarine-support@example.org>\n\n");
    // --help: the same text with the options beyond the classic set.
    RunResult help = Dunsoral({"--help"});
    EXPECT_EQ(help.status, 0);
    // Cut just before the version footer, so that the long help can be checked in two parts: it
    // must begin with this text and, after its additional options, end with the same footer.
    const std::string classic = usage.out.substr(0, usage.out.find("\nVersion"));
    EXPECT_EQ(help.out.rfind(classic, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  -q, --quiet "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("-f - reads it from standard"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.substr(help.out.find("\nVersion")), usage.out.substr(classic.size()));
    RunResult version = Dunsoral({"-v"});
    EXPECT_EQ(version.out, "\nVeldarine -- Dunsoral (stand-alone edition)\n  Version 3.2\n"
                           "Questions and Remarks: <veldarine-support@example.org>\n\n");
}

// Faults the builder refuses instead of writing a wrong or harmful result.
// Quiet: nothing on standard error, the same model.
TEST(DunsoralEndToEnd, QuietWritesTheSameModel) {
    TempDir dir;
    const std::string fasta = testsupport::SourcePath("examples/crp0.fa");
    RunResult loud = Dunsoral({"-f", fasta, "-b", dir.File("loud.bg"), "-o", "1"});
    RunResult quiet = Dunsoral({"-q", "-f", fasta, "-b", dir.File("quiet.bg"), "-o", "1"});
    ASSERT_EQ(loud.status, 0);
    ASSERT_EQ(quiet.status, 0);
    // Shows that the loud run did report on this input, without which an empty quiet report would
    // prove nothing.
    EXPECT_NE(loud.err.find("ce1cg done\n"), std::string::npos);
    EXPECT_EQ(quiet.err, "");
    // The two runs write to different names, so equality also means that the model text does not
    // carry its own file name.
    EXPECT_EQ(ReadFile(dir.File("quiet.bg")), ReadFile(dir.File("loud.bg")));
}

// An order too high for the amount of input: one warning line, with or without -q, and the
// model written all the same.
TEST(DunsoralEndToEnd, WarnsOfAnOrderTooHighForTheInput) {
    const std::string crp = testsupport::SourcePath("examples/crp0.fa");
    struct Case {
        std::string name, fasta, order, warning;
    };
    // The ratio is known letters divided by 4 to the power of the order: 1890 / 65536 is about
    // 0.029, and 1890 / 16 about 118, both too few. Order 1 leaves 1890 / 4 = 472.5 and passes
    // without a warning. In ACGTNNACGT the two N drop out, leaving 8 letters over 4 contexts,
    // which is 2.
    const std::vector<Case> cases = {
        {"far too high", crp, "8",
         "Dunsoral: warning: order 8 leaves about 0.029 letters per context (1890 letters, 65536 "
         "contexts); order 1 suits this input.\n"},
        {"one too high", crp, "2",
         "Dunsoral: warning: order 2 leaves about 118 letters per context (1890 letters, 16 "
         "contexts); order 1 suits this input.\n"},
        {"enough letters", crp, "1", ""},
        // Only known letters count.
        {"unknown letters", ">s\nACGTNNACGT\n", "1",
         "Dunsoral: warning: order 1 leaves about 2 letters per context (8 letters, 4 "
         "contexts); order 0 suits this input.\n"},
        {"order 0 has no contexts to starve", ">s\nACGT\n", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string fasta = c.fasta;
        // The fasta field holds either sequence text or a path. A leading '>' marks text, which
        // has to be put into a file before it can be passed to -f.
        if (fasta.front() == '>') {
            WriteFile(dir.File("in.fa"), c.fasta);
            fasta = dir.File("in.fa");
        }
        RunResult quiet = Dunsoral({"-q", "-f", fasta, "-b", dir.File("quiet.bg"), "-o", c.order});
        RunResult loud = Dunsoral({"-f", fasta, "-b", dir.File("loud.bg"), "-o", c.order});
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        ASSERT_EQ(loud.status, 0) << loud.err;
        EXPECT_EQ(quiet.err, c.warning);
        // After the report, as the last line.
        const std::size_t at = loud.err.size() - c.warning.size();
        EXPECT_GT(loud.err.size(), c.warning.size());
        EXPECT_EQ(loud.err.substr(at), c.warning);
        // The first occurrence must be the one at the end, so an additional warning earlier in the
        // report fails. Without an expected warning there must be none at all.
        EXPECT_EQ(loud.err.find("Dunsoral: warning"), c.warning.empty() ? std::string::npos : at);
        EXPECT_NE(ReadFile(dir.File("quiet.bg")).find("#Order = " + c.order + "\n"),
                  std::string::npos);
        EXPECT_EQ(ReadFile(dir.File("quiet.bg")), ReadFile(dir.File("loud.bg")));
    }
}

// Covers three kinds of refusal: an output that is the input, an input without usable letters, and
// an output that cannot be opened.
TEST(DunsoralEndToEnd, RefusalsLeaveFilesAlone) {
    TempDir dir;
    const std::string fasta = dir.File("in.fa");
    const std::string original = ">s\nACGTACGT\n";
    WriteFile(fasta, original);
    // A hard link is a second name for the same file, with nothing in its path that points to the
    // first. Comparing path texts or resolving symbolic links would miss it; the files themselves
    // have to be compared.
    std::filesystem::create_hard_link(fasta, dir.File("link.fa"));
    std::filesystem::create_symlink(fasta, dir.File("sym.fa"));

    for (const std::string& target : {fasta, dir.File("link.fa"), dir.File("sym.fa")}) {
        SCOPED_TRACE(target);
        RunResult r = Dunsoral({"-f", fasta, "-b", target});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.err.find("is the input FASTA file"), std::string::npos) << r.err;
        // Read through the original name after each attempt, since writing through either link
        // would change this content too.
        EXPECT_EQ(ReadFile(fasta), original);
    }

    // An empty file and one whose records hold only other characters must end alike: having
    // records is not enough, at least one A, C, G or T is required.
    for (const std::string& content : {std::string(), std::string(">a\nNNNN\n>b\nxyz-\n")}) {
        WriteFile(dir.File("empty.fa"), content);
        RunResult r = Dunsoral({"-f", dir.File("empty.fa"), "-b", dir.File("bg.txt")});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(
            r.err.find("no known nucleotide (A, C, G or T) in fastaFile:" + dir.File("empty.fa")),
            std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("bg.txt")));
    }

    // The model cannot be written: refused at once, before any sequence is read.
    RunResult r = Dunsoral({"-f", fasta, "-b", dir.File("no/folder/bg.txt")});
    EXPECT_EQ(r.status, 255);
    // The whole of standard error is compared. Without -q each sequence read adds a "done" line,
    // so an exact match shows that the refusal came before reading.
    EXPECT_EQ(r.err,
              "Dunsoral: unable to open " + dir.File("no/folder/bg.txt") + " for writing.\n");
}

namespace {

// --meme-bfile: the same model for the scanners of the MEME suite, every word of orders 0 to
// k, the longest words conditioning back to the model's own transitions.
TEST(DunsoralEndToEnd, MemeBackgroundFileBesideTheModel) {
    // Parses the second output as lines of a word and its frequency, then checks how many words
    // there are and that each word length forms a full distribution.
    TempDir dir;
    const RunResult built =
        Dunsoral({"-f", testsupport::SourcePath("examples/crp0.fa"), "-b", dir.File("m.bg"), "-o",
                  "2", "--meme-bfile", dir.File("m.meme"), "-q"});
    ASSERT_EQ(built.status, 0) << built.err;
    std::istringstream in(testsupport::ReadFile(dir.File("m.meme")));
    std::map<int, double> sums; // word length -> summed frequency
    int words = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string word;
        double frequency = 0.0;
        fields >> word >> frequency;
        // A length met for the first time starts from 0.0, because operator[] on the map
        // value-initialises a new entry.
        sums[static_cast<int>(word.size())] += frequency;
        ++words;
    }
    // An order 2 model gives words of 1, 2 and 3 letters, 84 in all.
    EXPECT_EQ(words, 4 + 16 + 64);
    for (const auto& [length, sum] : sums)
        EXPECT_NEAR(sum, 1.0, 1e-4) << "words of " << length;
    // The same path as the model file is refused before anything is written.
    const RunResult clash = Dunsoral({"-f", testsupport::SourcePath("examples/crp0.fa"), "-b",
                                      dir.File("n.bg"), "--meme-bfile", dir.File("n.bg")});
    EXPECT_EQ(clash.status, 255);
    EXPECT_FALSE(std::filesystem::exists(dir.File("n.bg")));
}

} // namespace
