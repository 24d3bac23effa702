// The outputs of the sampler program, through the real binary: a failed write says what it
// left at the path; the logo folder is checked before the search, written all together or
// not at all, and holds the logos of the last search only; weights too large for a double
// are written as no number instead of "inf".

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using testsupport::Lines;

using testsupport::Fields;

// Every entry under root, by relative path: file contents, and a marker for folders.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        entries[name] = entry.is_symlink()        ? "(link)"
                        : entry.is_regular_file() ? ReadFile(entry.path())
                                                  : "(folder)";
    }
    return entries;
}

// The motif identifiers of a result file, in its order.
std::vector<std::string> MotifIds(const std::string& result) {
    std::vector<std::string> ids;
    for (const std::string& line : Lines(result))
        if (line.rfind("#id: ", 0) == 0)
            ids.push_back(Fields(line)[0].substr(5));
    return ids;
}

class OutputsEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        background = folder->File("crp0.bg");
        const RunResult built = testsupport::Run(testsupport::Dunsoral(),
                                                 {"-f", Crp0(), "-b", background, "-o", "1", "-q"});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::string Crp0() { return testsupport::SourcePath("examples/crp0.fa"); }
    // A search of the example that reports three motifs with -n 3.
    static std::vector<std::string> Search(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"-f", Crp0(), "-b", background, "-S", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    static RunResult Plovane(const std::vector<std::string>& args) {
        return testsupport::Run(testsupport::Plovane(), args);
    }

    static std::unique_ptr<TempDir> folder;
    static std::string background;
};

std::unique_ptr<TempDir> OutputsEndToEnd::folder;
std::string OutputsEndToEnd::background;

// A write that fails (here a file size limit of one 512-byte block, as a full disk would)
// leaves an earlier file of the name as it was and no file where there was none, and the
// message says which of the two happened.
TEST_F(OutputsEndToEnd, AFailedWriteSaysWhatItLeftThere) {
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    // The limit is set for the program only; its standard error goes through a pipe, which
    // the limit does not apply to, and the signal of the limit is ignored so that the write
    // fails instead of killing the process.
    const std::string script = "{ ( trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\" ) 2>&1 "
                               ">/dev/null; echo \"exit status $?\"; } | cat";
    const std::string kEarlier = " failed; an earlier file of that name was left as it was";
    const std::string kNone = " failed; no file was left there";
    struct Case {
        std::vector<std::string> options; // the file's name last, in the case's folder
        bool earlier;                     // a file of that name is there before
        std::string message;              // up to the path
        std::string end;
    };
    const std::vector<std::string> shard = {
        "--discover", "-r", "2", "--threads", "1", "--restart-range", "1-1", "--shard-out"};
    std::vector<std::string> shardOut = shard;
    shardOut.push_back("x.shard");
    const Case cases[] = {
        {{"-n", "2", "-o", "x.gff"}, true, "Error: writing the results to ", kEarlier + ".\n"},
        {{"-n", "2", "-o", "x.gff"}, false, "Error: writing the results to ", kNone + ".\n"},
        {{"-n", "2", "-o", "/dev/null", "-m", "x.mat"},
         true,
         "Error: writing the matrix file ",
         kEarlier + "\n"},
        {{"-n", "2", "-o", "/dev/null", "-m", "x.mat"},
         false,
         "Error: writing the matrix file ",
         kNone + "\n"},
        {{"-o", "/dev/null", "--html", "x.html"}, true, "Error: writing ", kEarlier + "\n"},
        {{"-o", "/dev/null", "--html", "x.html"}, false, "Error: writing ", kNone + "\n"},
        {shardOut, true, "Error: writing the shard ", kEarlier + ".\n"},
        {shardOut, false, "Error: writing the shard ", kNone + ".\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File(c.options.back());
        std::vector<std::string> args = {"-c", script, testsupport::Plovane()};
        for (const std::string& arg : Search({"-q"}))
            args.push_back(arg);
        args.insert(args.end(), c.options.begin(), c.options.end() - 1);
        args.push_back(path);
        SCOPED_TRACE(testing::PrintToString(c.options) + (c.earlier ? " over a file" : ""));
        if (c.earlier)
            WriteFile(path, "earlier\n");
        const auto before = Snapshot(dir.path());
        EXPECT_EQ(testsupport::Run("/bin/sh", args).out,
                  c.message + path + c.end + "exit status 1\n");
        EXPECT_EQ(Snapshot(dir.path()), before) << "no temporary file left either";
    }

    // The logos: none replaces a file until all are written.
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "over an earlier logo" : "a new folder");
        TempDir dir;
        const std::string logos = dir.File("logos");
        if (earlier) {
            fs::create_directory(logos);
            WriteFile(logos + "/box_1_1_AykyCACA.svg", "earlier\n");
        }
        const auto before = Snapshot(dir.path());
        std::vector<std::string> args = {"-c", script, testsupport::Plovane()};
        for (const std::string& arg : Search({"-q", "-n", "2", "-o", "/dev/null", "--logo", logos}))
            args.push_back(arg);
        const std::string out = testsupport::Run("/bin/sh", args).out;
        EXPECT_EQ(out.rfind("Error: writing the logo " + logos + "/box_1_", 0), 0u) << out;
        const std::string end =
            earlier ? ", the files in " + logos + " were left as they were" : "";
        EXPECT_TRUE(Contains(out, " failed; no logo of this search was moved into place" + end +
                                      "\nexit status 1\n"))
            << out;
        EXPECT_EQ(Snapshot(dir.path()), before) << "a folder made for the logos is taken away";
    }
}

// A logo folder that cannot be one is refused before the sequences are read, and a folder
// made for a search that is refused later is taken away again.
TEST_F(OutputsEndToEnd, TheLogoFolderIsCheckedBeforeTheSearch) {
    TempDir dir;
    WriteFile(dir.File("plain.txt"), "the user's\n");
    struct Case {
        std::string folder;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir.File("typo/logos"), "Error: cannot make the logo folder (--logo) " +
                                     dir.File("typo/logos") + ": the folder " + dir.File("typo") +
                                     " does not exist; make it first or correct the path\n"},
        {dir.File("plain.txt"), "Error: the logo folder (--logo) " + dir.File("plain.txt") +
                                    " is not a folder; give the path of a folder, or of one to be "
                                    "made\n"},
        {"/dev/null", "Error: the logo folder (--logo) /dev/null is not a folder; give the path "
                      "of a folder, or of one to be made\n"},
    };
    if (fs::is_directory("/proc/self"))
        cases.push_back(
            {"/proc/self", "Error: cannot write in the logo folder (--logo) /proc/self: "});
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const RunResult run = Plovane(Search({"-o", dir.File("r.gff"), "--logo", c.folder}));
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_FALSE(Contains(run.err, "Create Plovane run."));
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    const RunResult refused = Plovane({"-f", dir.File("typo.fa"), "-b", background, "--logo",
                                       dir.File("logos"), "-o", dir.File("r.gff")});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// After a search the folder holds the logos of its motifs, each whole, and no logo an
// earlier search left there for a motif this one did not report; every other file stays.
TEST_F(OutputsEndToEnd, TheLogoFolderHoldsTheLogosOfTheLastSearchOnly) {
    TempDir dir;
    const std::string logos = dir.File("logos");
    const RunResult first = Plovane(Search({"-n", "3", "-o", dir.File("r.gff"), "--logo", logos}));
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> earlier = MotifIds(ReadFile(dir.File("r.gff")));
    ASSERT_EQ(earlier.size(), 3u);
    EXPECT_EQ(Snapshot(logos).size(), 6u);
    EXPECT_FALSE(Contains(first.err, "Removed"));
    // The user's files, some with names close to those of logos.
    const std::map<std::string, std::string> theirs = {
        {"notes.txt", "the user's\n"},
        {earlier[2] + ".png", "the user's\n"},
        {"box_01_1_A.svg", "the user's\n"},
        {earlier[1] + ".svg.bak", "the user's\n"},
    };
    for (const auto& [name, content] : theirs)
        WriteFile(logos + "/" + name, content);

    // Another seed finds other motifs; the same search again finds the same.
    for (const char* seed : {"2", "2"}) {
        const RunResult second = Plovane({"-f", Crp0(), "-b", background, "-S", seed, "-n", "1",
                                          "-o", dir.File("r.gff"), "--logo", logos});
        ASSERT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> ids = MotifIds(ReadFile(dir.File("r.gff")));
        ASSERT_EQ(ids.size(), 1u);
        std::map<std::string, std::string> left = Snapshot(logos);
        for (const std::string& name : {ids[0] + ".svg", ids[0] + "_rc.svg"}) {
            ASSERT_EQ(left.count(name), 1u) << name;
            EXPECT_EQ(left[name].rfind("<svg ", 0), 0u);
            EXPECT_EQ(left[name].substr(left[name].size() - 7), "</svg>\n");
            left.erase(name);
        }
        EXPECT_EQ(left, theirs);
        SCOPED_TRACE(second.err);
        if (std::find(earlier.begin(), earlier.end(), ids[0]) == earlier.end()) {
            EXPECT_TRUE(Contains(second.err, "\nRemoved 6 logo files of motifs this search did "
                                             "not report from " +
                                                 logos + " (left by an earlier search).\n"));
            earlier = ids;
        } else {
            EXPECT_FALSE(Contains(second.err, "Removed")) << "nothing removed, nothing said";
        }
    }
}

// A long motif against a background that makes its letters rare: each site's weight, the
// ratio of its probability under the motif to that under the background, is past the
// largest double and held as infinity. The exports write no number for it rather than
// "inf"; the result file keeps writing its weights as it always has.
TEST_F(OutputsEndToEnd, WeightsTooLargeForADoubleAreWrittenAsNoNumber) {
    TempDir dir;
    // Two sequences of A and T around the same 30 letters of C and G, and a model in which
    // C and G are one in a million million: each site is about 30 * ln(0.9e12) > 800 in
    // natural log, beyond the 709.8 of the largest double.
    const std::string motif = "CCGCGGGGCCGCGGCGGCCGCCCCGCGCCG";
    WriteFile(dir.File("rare.fa"), ">s0\nTTATTTTATTATTATTTGTGTAA" + motif +
                                       "TTAATATTTTATTTGATATCATTATAATTATTTTAATTTATATATAA\n>s1\n"
                                       "AAATAATAAAAAAAATGATTAAATATTTATTGATATATAATTATATTAAATATTT"
                                       "ATTTGAA" +
                                       motif + "TATTTAAA\n");
    const std::string row = "0.5\t1e-12\t1e-12\t0.5\t\n";
    WriteFile(dir.File("rare.bg"), "#Veldarine Background Model v1.0\n#\n#Order = 0\n#\n\n#snf\n" +
                                       row + "\n#oligo frequency\n0.5\n1e-12\n1e-12\n0.5\n\n" +
                                       "#transition matrix\n" + row + row + row + row);
    const RunResult run = Plovane({"-f", dir.File("rare.fa"), "-b", dir.File("rare.bg"), "-w", "30",
                                   "-S", "1", "-o", dir.File("r.gff"), "--gff3", dir.File("s.gff3"),
                                   "--bed", dir.File("s.bed"), "--html", dir.File("r.html")});
    ASSERT_EQ(run.status, 0) << run.err;

    int sites = 0;
    for (const std::string& line : Lines(ReadFile(dir.File("r.gff")))) {
        if (line[0] != '#') {
            EXPECT_EQ(Fields(line)[5], "inf") << "the fixture overflows";
            ++sites;
        }
    }
    ASSERT_GT(sites, 0);
    const std::vector<std::string> gff3 = Lines(ReadFile(dir.File("s.gff3")));
    ASSERT_EQ(gff3.size(), static_cast<std::size_t>(sites) + 1);
    for (std::size_t k = 1; k < gff3.size(); ++k) {
        SCOPED_TRACE(gff3[k]);
        const std::vector<std::string> fields = Fields(gff3[k]);
        ASSERT_EQ(fields.size(), 9u);
        EXPECT_EQ(fields[5], ".");
        EXPECT_FALSE(Contains(fields[8], "weight="));
    }
    for (const std::string& line : Lines(ReadFile(dir.File("s.bed"))))
        EXPECT_EQ(Fields(line)[4], "1000") << line;
    const std::string html = ReadFile(dir.File("r.html"));
    EXPECT_FALSE(Contains(html, ">inf<"));
    int shown = 0;
    for (std::size_t at = html.find("&gt;1.79769e+308</td>"); at != std::string::npos;
         at = html.find("&gt;1.79769e+308</td>", at + 1))
        ++shown;
    EXPECT_EQ(shown, sites);
}

} // namespace
