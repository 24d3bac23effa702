// Golden outputs: seeded searches through the real binaries, compared byte for byte with
// committed files (background model, result file, matrix file and standard error).
//
// A seeded search is part of what users rely on: a published run is repeated by giving its
// seed again. Any change to these bytes must be deliberate. When it is, regenerate with
//   VELDARINE_UPDATE_GOLDEN=1 ctest -R GoldenOutput
// and commit the new files on their own, saying why they changed. A failing case leaves
// what the programs wrote in <build>/golden-actual/<case>/, beside nothing else, so that
// `diff -r tests/golden/<case> <build>/golden-actual/<case>` shows the change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SourcePath;
using testsupport::TempDir;
using testsupport::WriteFile;

struct GoldenCase {
    const char* name;
    const char* fasta;  // relative to the source tree
    const char* order;  // background order given to the builder
    std::vector<std::string> search; // sampler options after -f and -b
};

const std::vector<GoldenCase> kCases = {
    // The README's example: both strands, three runs.
    {"readme_crp0", "examples/crp0.fa", "1", {"-w", "16", "-r", "3", "-S", "1"}},
    // At most two sites per sequence and strand, two motifs per run (masks between them).
    {"bounded_crp0", "examples/crp0.fa", "1", {"-w", "12", "-M", "2", "-n", "2", "-r", "2", "-S", "5"}},
    // Input strand only.
    {"input_strand_crp0", "examples/crp0.fa", "1", {"-w", "16", "-s", "0", "-r", "2", "-S", "3"}},
    // A motif that is not a palindrome, planted on both strands: most of what the first run
    // finds lies on the reverse strand.
    {"both_strands_planted", "tests/golden/planted_nonpalindromic.fa", "1",
     {"-w", "10", "-r", "2", "-S", "4"}},
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

// The model file names the FASTA file it was built from by its absolute path, which depends
// on where the source tree lies (a developer's worktree, a CI clone): that one line is
// compared without its path.
std::string WithoutInputPath(const std::string& bytes) {
    const std::string key = "\n#Sequences = ";
    const std::size_t from = bytes.find(key);
    if (from == std::string::npos)
        return bytes;
    const std::size_t to = bytes.find('\n', from + key.size());
    return bytes.substr(0, from + key.size()) + "<input>" +
           (to == std::string::npos ? "" : bytes.substr(to));
}

bool Updating() {
    const char* flag = std::getenv("VELDARINE_UPDATE_GOLDEN");
    return flag != nullptr && std::string(flag) == "1";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, SeededSearchIsByteIdentical) {
    const GoldenCase& c = GetParam();
    TempDir dir;
    const std::string fasta = SourcePath(c.fasta);

    const RunResult built = testsupport::Run(
        testsupport::Dunsoral(), {"-f", fasta, "-b", dir.File("background.bg"), "-o", c.order});
    ASSERT_EQ(built.status, 0) << built.err;

    std::vector<std::string> args = {"-f", fasta, "-b", dir.File("background.bg"),
                                     "-o", dir.File("result.gff"), "-m", dir.File("matrix.mat")};
    args.insert(args.end(), c.search.begin(), c.search.end());
    const RunResult searched = testsupport::Run(testsupport::Plovane(), args);
    ASSERT_EQ(searched.status, 0) << searched.err;

    struct Output {
        const char* file;
        std::string bytes;
    };
    const std::vector<Output> outputs = {
        {"background.bg", ReadFile(dir.File("background.bg"))},
        {"dunsoral.err", built.err},
        {"result.gff", ReadFile(dir.File("result.gff"))},
        {"matrix.mat", ReadFile(dir.File("matrix.mat"))},
        {"plovane.err", searched.err},
    };

    const fs::path expectedDir = fs::path(SourcePath("tests/golden")) / c.name;
    if (Updating()) {
        fs::create_directories(expectedDir);
        for (const Output& output : outputs)
            WriteFile(expectedDir / output.file, output.bytes);
        GTEST_SKIP() << "golden files of " << c.name << " rewritten";
    }

    const fs::path actualDir = fs::current_path() / "golden-actual" / c.name;
    bool kept = false;
    for (const Output& output : outputs) {
        const fs::path expected = expectedDir / output.file;
        ASSERT_TRUE(fs::exists(expected)) << expected << " is missing";
        const std::string expectedBytes = ReadFile(expected);
        if (expectedBytes == output.bytes ||
            (std::string(output.file) == "background.bg" &&
             WithoutInputPath(expectedBytes) == WithoutInputPath(output.bytes)))
            continue;
        if (!kept) {
            fs::create_directories(actualDir);
            for (const Output& o : outputs)
                WriteFile(actualDir / o.file, o.bytes);
            kept = true;
        }
        ADD_FAILURE() << c.name << "/" << output.file << " differs from the golden file ("
                      << output.bytes.size() << " bytes against " << expectedBytes.size()
                      << "); compare: diff " << expected << " " << actualDir / output.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Searches, GoldenOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
