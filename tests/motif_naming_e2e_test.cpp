// Naming what a search found after known motifs (--compare, --matches), through the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::Plovane;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SourcePath;
using testsupport::TempDir;
using testsupport::WriteFile;

using testsupport::Fields;

// The fixture of 32 JASPAR count matrices, without its leading comment (JASPAR files have
// none).
std::string KnownMotifs() {
    // The text starts at the first '>', where the first matrix record begins. A fixture without
    // one makes find return npos, and substr then throws instead of handing on an empty database.
    const std::string text = ReadFile(SourcePath("tests/data/known_motifs.wil"));
    return text.substr(text.find('>'));
}

// GoogleTest builds a new fixture for each test, so both databases are written afresh into that
// test's own directory and no test sees another's output files.
class MotifNamingTest : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body, so no test compares against a missing crp.meme.
    void SetUp() override {
        WriteFile(_dir.File("known.jaspar"), KnownMotifs());
        // The CRP motif as an earlier search exported it: the database that must name it.
        const RunResult first =
            testsupport::Run(Plovane(), {"-f", SourcePath("examples/crp0.fa"), "--discover", "-w",
                                         "16", "-S", "1", "-n", "1", "-q", "-o",
                                         _dir.File("first.gff"), "--meme", _dir.File("crp.meme")});
        ASSERT_EQ(first.status, 0) << first.err;
    }

    // Runs the same sequences with the same seed and motif count as SetUp, but with neither -w nor
    // -q. The tests read progress messages from the error stream. The caller's options go after
    // the fixed ones.
    RunResult Search(std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "-f", SourcePath("examples/crp0.fa"), "--discover", "-S", "1", "-n", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::Run(Plovane(), args);
    }

    TempDir _dir;
};

TEST_F(MotifNamingTest, AMotifIsNamedAfterTheKnownMotifItIsWithCalibratedFigures) {
    const RunResult run =
        Search({"--compare", _dir.File("known.jaspar"), "--compare", _dir.File("crp.meme"),
                "--matches", _dir.File("matches.tsv"), "-o", _dir.File("result.gff")});
    ASSERT_EQ(run.status, 0) << run.err;
    // 32 matrices from known.jaspar plus the single motif that SetUp exported with -n 1 make 33,
    // so both --compare options must have been read.
    EXPECT_NE(run.err.find("Motifs are compared with 33 known motifs."), std::string::npos);
    EXPECT_NE(run.err.find(": best match TnTGAwnnnnnTCACA (box_1_1_TnTGAwnnnnnTCACA), E "),
              std::string::npos)
        << run.err;
    EXPECT_NE(ReadFile(_dir.File("result.gff"))
                  .find("\tbest match: TnTGAwnnnnnTCACA (box_1_1_TnTGAwnnnnnTCACA), E "),
              std::string::npos);

    std::istringstream table(ReadFile(_dir.File("matches.tsv")));
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    EXPECT_EQ(line, "motif_id\ttarget_id\ttarget_name\torientation\toffset\tp_value\tE_value\t"
                    "q_value");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(table, line))
        rows.push_back(Fields(line));
    // Two rows are needed because rows[0] and rows[1] are indexed below.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_LE(rows.size(), 20u);
    EXPECT_EQ(rows[0][1], "box_1_1_TnTGAwnnnnnTCACA");
    EXPECT_EQ(rows[0][3], "+");
    // Starting at 0 also makes the first row prove that its E-value is not negative.
    double previous = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 8u);
        // stod throws on a field that does not start with a number, which fails the test as well.
        const double p = std::stod(row[5]);
        const double e = std::stod(row[6]);
        const double q = std::stod(row[7]);
        // E-values over the 33 motifs of both databases, in order; q-values never below p.
        EXPECT_NEAR(e, 33 * p, 1e-5 * e);
        // The E-value tolerance above is relative: p = 0.01 gives E = 0.33 and allows an error of
        // about 3.3e-6. The order itself is checked without slack, though equal E-values may
        // follow each other.
        EXPECT_GE(e, previous);
        // The factor leaves one part in a million for figures rounded when printed.
        EXPECT_GE(q, p * (1 - 1e-6));
        EXPECT_LE(e, 10.0);
        EXPECT_TRUE(row[3] == "+" || row[3] == "-");
        previous = e;
    }
    // The rows ascend by E-value, so a bound on the second row holds for all later ones too.
    // Together the two limits demand a wide gap between the right motif and the runner-up.
    EXPECT_LT(std::stod(rows[0][6]), 1e-4);
    // None of the unrelated factors comes near.
    EXPECT_GT(std::stod(rows[1][6]), 0.05);
}

TEST_F(MotifNamingTest, WithoutCompareTheShippedVertebrateCollectionNamesTheMotifsUnlessNone) {
    const RunResult named = Search({"-w", "16", "-o", _dir.File("named.gff")});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.err.find("Motifs are named after the 879 known motifs of "
                             "jaspar2024-vertebrates (--compare FILE names them after others, "
                             "--compare none after none)."),
              std::string::npos)
        << named.err;
    EXPECT_NE(named.err.find("Motif box_1_1_"), std::string::npos) << named.err;
    EXPECT_NE(ReadFile(_dir.File("named.gff")).find("\tbest match: "), std::string::npos);

    const RunResult unnamed =
        Search({"-w", "16", "--compare", "none", "-o", _dir.File("unnamed.gff")});
    ASSERT_EQ(unnamed.status, 0) << unnamed.err;
    EXPECT_EQ(unnamed.err.find("Motifs are"), std::string::npos) << unnamed.err;
    EXPECT_EQ(unnamed.err.find("best match"), std::string::npos) << unnamed.err;
    EXPECT_EQ(ReadFile(_dir.File("unnamed.gff")).find("best match"), std::string::npos);
    // Naming nothing, there are no matches to list.
    const RunResult table =
        Search({"-w", "16", "--compare", "none", "--matches", _dir.File("m.tsv")});
    EXPECT_NE(table.status, 0);
    EXPECT_NE(table.err.find("give the motif databases with --compare"), std::string::npos)
        << table.err;
}

TEST_F(MotifNamingTest, FaultyComparisonsAreRefusedBeforeTheSearch) {
    // The header announces two rows (w= 2) but only one follows, so the matrix ends early.
    WriteFile(_dir.File("broken.meme"), "MEME version 4\n\nMOTIF a\nletter-probability matrix: "
                                        "alength= 4 w= 2\n0.5 0.5 0 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is only a fragment that the error output must contain, which leaves the rest of
    // the wording free.
    const std::vector<Case> cases = {
        {{"--matches", _dir.File("m.tsv")}, "give the motif databases with --compare"},
        {{"--compare", _dir.File("missing.meme")}, "missing.meme"},
        {{"--compare", _dir.File("broken.meme")}, "broken.meme line"},
        {{"--compare", _dir.File("known.jaspar"), "--restart-range", "1-2", "--shard-out",
          _dir.File("a.shard")},
         "give --compare to the --merge"},
        {{"--compare", _dir.File("known.jaspar"), "--matches", _dir.File("known.jaspar")},
         "same file"},
    };
    for (const Case& c : cases) {
        const RunResult run = Search(c.args);
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A run that gets as far as the search reports its random seed, so the absence of that
        // line shows the refusal came first.
        EXPECT_EQ(run.err.find("Random seed"), std::string::npos) << run.err;
    }
    // The last case named this database as the output of --matches too; its contents must still be
    // what SetUp wrote.
    EXPECT_EQ(ReadFile(_dir.File("known.jaspar")), KnownMotifs());
    // Without --discover, as every option of discovery mode.
    const RunResult specified =
        testsupport::Run(Plovane(), {"-f", SourcePath("examples/crp0.fa"), "-b", "x", "--compare",
                                     _dir.File("known.jaspar")});
    EXPECT_NE(specified.status, 0);
    EXPECT_NE(specified.err.find("--compare"), std::string::npos) << specified.err;
}

} // namespace
