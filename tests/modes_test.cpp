// The table of modes: which mode a command line asks for, the refusals the rows make for an
// option a mode does not read and for options that contradict each other, and the defaults
// the usage text and the README print from the settings of each engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "ModeTable.h"
#include "ScanCalls.h"
#include "SearchRequest.h"
#include "TestSupport.h"

namespace {

using testsupport::RunResult;
using testsupport::SourcePath;

TEST(ModeTable, TheLastModeAskedForRuns) {
    struct Case {
        std::vector<std::string> given;
        std::string mode;
    };
    const std::vector<Case> cases = {
        {{"-f", "-b", "-w"}, "the specified search"},
        // Options of discovery mode alone never switch to it: the mode refuses them.
        {{"-f", "--width", "--control"}, "the specified search"},
        {{"-f", "--discover"}, "discovery mode"},
        // A shard is always of a discovery search.
        {{"--restart-range", "--shard-out"}, "discovery mode"},
        {{"--shard-out"}, "discovery mode"},
        {{"--discover", "--merge"}, "a merge of shards"},
        {{"--merge", "--discover"}, "a merge of shards"},
        // A scan asked for beside another mode refuses the other's option.
        {{"--discover", "--scan"}, "scanning"},
        {{"--scan", "--merge"}, "scanning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        EXPECT_EQ(ModeAskedFor(c.given).name, c.mode);
    }
    // Every mode is asked for by its own option, and reads the options it parses itself (a
    // row that forgot one would refuse its own option).
    for (const Mode* mode : Modes()) {
        SCOPED_TRACE(mode->name);
        if (!mode->option.empty()) {
            EXPECT_EQ(&ModeAskedFor({std::string(mode->option)}), mode);
        }
        for (const ModeOption& own : mode->ownOptions)
            EXPECT_NE(
                std::find(mode->reads.begin(), mode->reads.end(), std::string("--") + own.name),
                mode->reads.end())
                << own.name;
    }
}

class ModeRefusals : public testing::Test {
  protected:
    void SetUp() override {
        testsupport::WriteFile(dir.File("motifs.meme"),
                               "MEME version 4\n\nALPHABET= ACGT\n\nMOTIF m1\n"
                               "letter-probability matrix: alength= 4 w= 4\n"
                               "0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n"
                               "0.1 0.1 0.7 0.1\n0.1 0.1 0.1 0.7\n");
    }
    testsupport::TempDir dir;
};

// Options that contradict each other, or inputs that cannot share standard input, are refused
// before anything is read or written, in one line naming both.
TEST_F(ModeRefusals, ContradictingOptionsAreRefusedNamingBoth) {
    const std::string fasta = SourcePath("examples/crp0.fa");
    const std::string motifs = dir.File("motifs.meme");
    struct Case {
        std::vector<std::string> args;
        std::string message; // the whole of standard error
    };
    const std::vector<Case> cases = {
        {{"-f", fasta, "--discover", "--posterior", "0.9", "--fdr", "0.2"},
         "Error: --posterior and --fdr are two ways of calling the sites; give one."},
        {{"-f", fasta, "--discover", "--fdr", "0.2", "--posterior", "0.9"},
         "Error: --fdr and --posterior are two ways of calling the sites; give one."},
        // The same rule twice is no contradiction: the value given last applies.
        {{"-f", fasta, "--discover", "--fdr", "0.2", "--fdr", "0.3", "--posterior", "0.9"},
         "Error: --fdr and --posterior are two ways of calling the sites; give one."},
        {{"-f", fasta, "--discover", "-w", "10", "--width", "6-12"},
         "Error: -w and --width both set the width of the motifs: give -w for one width, or "
         "--width for the widths searched without it"},
        {{"-f", "-", "--discover", "--compare", "-"},
         "Error: standard input (-) is given for the sequences (-f) and a motif database "
         "(--compare): only one input can be read from it"},
        {{"-f", "-", "--control", "-", "--discover"},
         "Error: standard input (-) is given for the sequences (-f) and the control set "
         "(--control): only one input can be read from it"},
        {{"-f", fasta, "--discover", "--compare", "-", "--compare", "-"},
         "Error: standard input (-) is given for a motif database (--compare) and a motif "
         "database (--compare): only one input can be read from it"},
        {{"--scan", motifs, "-f", fasta, "--scan", fasta},
         "Error: --scan is given more than once (" + motifs + " and " + fasta +
             "): scanning reads one motif file; give one --scan"},
        {{"--scan", motifs, "-f", fasta, "--merge", fasta},
         "Error: --scan and --merge are two modes; give one of them."},
        // What scanning reads is listed from its row.
        {{"--scan", motifs, "-f", fasta, "-w", "8"},
         "Error: -w does not apply to --scan; scanning reads -f, --genome, --peaks, --size, "
         "--control-peaks, -b, -s, --control, --control-fit, --fdr, --pvalue, -o, --gff3, "
         "--bed, --html, "
         "--enrichment, --no-genome-coordinates, -q and --quiet."},
        // An option of another mode names the mode that reads it.
        {{"-f", fasta, "--discover", "--pvalue", "0.01"},
         "Error: --pvalue calls the sites of known motifs: add --scan <motifFile>."},
        {{"-f", fasta, "-b", "x.bg", "--threads", "2"},
         "Error: --threads is an option of discovery mode: add --discover."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", dir.File("refused.gff")});
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.File("refused.gff")));
    }
}

// The program's defaults as the usage text writes a number.
template <typename Value> std::string Text(Value value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The row of the README's table of Plovane's options that documents the option.
std::string ReadmeRow(const std::string& readme, const std::string& option) {
    const std::size_t table = readme.find("| `--discover` |");
    const std::size_t begin = readme.rfind("\n\n", table);
    const std::size_t end = readme.find("\n\n", table);
    std::istringstream rows(readme.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);)
        if (row.rfind("| `" + option + "`", 0) == 0 || row.rfind("| `" + option + " ", 0) == 0)
            return row;
    return "";
}

std::string Captured(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

// Every default the README documents is the program's: the value its settings hold and the
// one its usage text prints. (The classic block of the usage keeps its own words, so the
// options of the specified search are compared with the settings alone.)
TEST(ModeDefaults, TheReadmeAndTheUsagePrintTheDefaultsOfTheSettings) {
    const std::string readme = testsupport::ReadFile(SourcePath("README.md"));
    const RunResult help = testsupport::Run(testsupport::Plovane(), {"--help"});
    ASSERT_EQ(help.status, 0);
    const SearchRequest specified;
    const DiscoverySettings discovery;
    struct Case {
        std::string option;   // the README row; empty: the whole README
        std::string inReadme; // what captures the default there
        std::string inUsage;  // what captures it in --help; empty: not printed there
        std::string program;  // the settings' value
    };
    const std::vector<Case> cases = {
        {"-w", R"(\(default (\d+))", "", Text(specified.motifLength)},
        {"-n", R"(\(default (\d+)\))", "", Text(specified.motifs)},
        {"-r", R"(\(default (\d+)\))", "", Text(RunsOf(specified))},
        {"-p", R"(\(default ([0-9.]+)\))", R"(-p <value> .*\(default ([0-9.]+)\))",
         Text(specified.prior)},
        {"-x", R"(\(default (\d+)\))", "", Text(specified.overlap)},
        {"-n", R"(reported, default (\d+))", R"(-n the most motifs reported \(default (\d+)\))",
         Text(discovery.motifs)},
        {"-r", R"(per motif, default (\d+))", R"(restarts per motif\s+\(default (\d+)\))",
         Text(discovery.restarts)},
        {"--width", R"(\(default (\d+-\d+))", R"(--width <MIN-MAX> .*\(default (\d+-\d+)\))",
         Text(discovery.searchedWidths.min) + "-" + Text(discovery.searchedWidths.max)},
        {"--posterior", R"(\(default ([0-9.]+)\))", R"(--posterior <t> .*\(default ([0-9.]+)\))",
         Text(discovery.calls.value)},
        {"--evalue", R"(\(default ([0-9.]+)\))", R"(--evalue <E> .*\(default ([0-9.]+)\))",
         Text(discovery.maxEValue)},
        {"--stop-after", R"(\(default (\d+)\))", R"(--stop-after <K> .*\n.*\(default (\d+)\))",
         Text(discovery.stopAfter)},
        {"--no-early-stop", R"(even once (\w+) of them)", R"(even once (\w+) found)", "three"},
        {"", R"(E-value \(that p-value times the\s+motifs scanned\) is at most ([0-9.]+))",
         R"(where it is enriched \(E <= ([0-9.]+)\))", Text(kDefaultScanEValue)},
    };
    EXPECT_EQ(discovery.stopAtSupport, 3); // "three" above
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + " " + c.inReadme);
        const std::string source = c.option.empty() ? readme : ReadmeRow(readme, c.option);
        ASSERT_FALSE(source.empty()) << "no README row for " << c.option;
        EXPECT_EQ(Captured(source, c.inReadme), c.program) << source;
        if (!c.inUsage.empty()) {
            EXPECT_EQ(Captured(help.out, c.inUsage), c.program) << help.out;
        }
    }
}

} // namespace
