// Golden outputs: seeded searches through the real binaries, compared byte for byte with
// committed files (background model, result file, matrix file, standard error, and the
// exports or shard a case asks for). The plain search and discovery mode each have their
// cases; discovery's fix the thread count, which its standard error names.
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
    const char* fasta; // relative to the source tree
    const char* order; // background order given to the builder
    // Sampler options after -f and -b. "@name" stands for the file `name` in the case's
    // folder, an output compared like the others (an export, a shard).
    std::vector<std::string> search;
    // Without them the case has no -o and -m (a shard run writes neither).
    bool resultAndMatrix = true;
};

const std::vector<GoldenCase> kCases = {
    // The README's example: both strands, three runs.
    {"readme_crp0", "examples/crp0.fa", "1", {"-w", "16", "-r", "3", "-S", "1"}},
    // At most two sites per sequence and strand, two motifs per run (masks between them).
    {"bounded_crp0",
     "examples/crp0.fa",
     "1",
     {"-w", "12", "-M", "2", "-n", "2", "-r", "2", "-S", "5"}},
    // Input strand only.
    {"input_strand_crp0", "examples/crp0.fa", "1", {"-w", "16", "-s", "0", "-r", "2", "-S", "3"}},
    // A motif that is not a palindrome, planted on both strands: most of what the first run
    // finds lies on the reverse strand.
    {"both_strands_planted",
     "tests/golden/planted_nonpalindromic.fa",
     "1",
     {"-w", "10", "-r", "2", "-S", "4"}},

    // Discovery mode. The README's example, both strands, posterior calls; 18 sequences are
    // tested by five further searches. MEME and TRANSFAC exports.
    {"discover_crp0",
     "examples/crp0.fa",
     "1",
     {"--discover", "-w", "16", "-S", "1", "--threads", "2", "--meme", "@export.meme", "--transfac",
      "@export.transfac"}},
    // Up to three motifs in 80 sequences holding two planted motifs (a bZIP-like palindrome
    // in the first 40, a nuclear-receptor repeat in the last 40): a fifth held out, called
    // sites closed between motifs, the third motif not found. GFF3 and BED exports. Made with
    //   tools/planted.py --sequences 40 --length 200 --motif bzip --fraction 0.9 --seed 21
    //   tools/planted.py --sequences 40 --length 200 --motif nr_dr1 --fraction 0.9 --seed 22
    // the identifiers renamed a1..a40 and b1..b40.
    {"discover_two_motifs",
     "tests/golden/planted_two_motifs.fa",
     "2",
     {"--discover", "-w", "12", "-n", "3", "-S", "3", "--threads", "2", "--gff3", "@export.gff3",
      "--bed", "@export.bed"}},
    // Calls by q-value; HOMER export.
    {"discover_fdr_crp0",
     "examples/crp0.fa",
     "1",
     {"--discover", "-w", "16", "--fdr", "0.1", "-S", "2", "--threads", "2", "--homer",
      "@export.homer"}},
    // Input strand only, at most two sites per sequence; JASPAR export.
    {"discover_input_strand",
     "tests/golden/planted_nonpalindromic.fa",
     "1",
     {"--discover", "-w", "10", "-s", "0", "-M", "2", "-S", "4", "--threads", "2", "--jaspar",
      "@export.jaspar"}},
    // One shard of a search split over processes, and its restarts as the shard file holds
    // them (hex floats, fingerprint).
    {"discover_shard_crp0",
     "examples/crp0.fa",
     "1",
     {"--discover", "-w", "16", "-S", "1", "--threads", "2", "--restart-range", "2-5",
      "--shard-out", "@restarts.shard"},
     false},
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

    std::vector<std::string> args = {"-f", fasta, "-b", dir.File("background.bg")};
    if (c.resultAndMatrix)
        args.insert(args.end(), {"-o", dir.File("result.gff"), "-m", dir.File("matrix.mat")});
    std::vector<std::string> written;
    for (const std::string& arg : c.search) {
        if (arg.rfind('@', 0) == 0) {
            written.push_back(arg.substr(1));
            args.push_back(dir.File(written.back()));
        } else {
            args.push_back(arg);
        }
    }
    const RunResult searched = testsupport::Run(testsupport::Plovane(), args);
    ASSERT_EQ(searched.status, 0) << searched.err;

    struct Output {
        std::string file;
        std::string bytes;
    };
    std::vector<Output> outputs = {
        {"background.bg", ReadFile(dir.File("background.bg"))},
        {"dunsoral.err", built.err},
        {"plovane.err", searched.err},
    };
    if (c.resultAndMatrix) {
        outputs.push_back({"result.gff", ReadFile(dir.File("result.gff"))});
        outputs.push_back({"matrix.mat", ReadFile(dir.File("matrix.mat"))});
    }
    for (const std::string& file : written)
        outputs.push_back({file, ReadFile(dir.File(file))});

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
            (output.file == "background.bg" &&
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
