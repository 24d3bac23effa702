// Reproducers of faults in the sampler's engine, run through the real binaries: inputs that
// used to give an empty result with status 0 (or flood standard error) and must now find
// what is there, or say clearly why not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Case {
    const char* name;
    std::string fasta;               // FASTA text of the input
    std::string model;               // background model text; empty: built by Dunsoral
    const char* order;               // order given to Dunsoral when the model is built
    std::vector<std::string> args;   // sampler options after -f, -b and -o
    int status;                      // expected exit status
    int sites;                       // sites the result must hold at least (0: none required)
    std::vector<std::string> absent; // texts standard error must not hold
    std::string once;                // a text standard error must hold exactly once (if any)
};

int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("input.fa"), c.fasta);
    const std::string model = dir.File("model.bg");
    if (c.model.empty()) {
        const RunResult built = testsupport::Run(
            testsupport::Dunsoral(), {"-f", dir.File("input.fa"), "-b", model, "-o", c.order});
        ASSERT_EQ(built.status, 0) << built.err;
    } else {
        WriteFile(model, c.model);
    }
    std::vector<std::string> args = {"-f", dir.File("input.fa"),  "-b", model,
                                     "-o", dir.File("result.gff")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = testsupport::Run(testsupport::Plovane(), args);
    EXPECT_EQ(r.status, c.status) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    const std::string result = ReadFile(dir.File("result.gff"));
    EXPECT_GE(Count(result, "\tPlovane\tmisc_feature\t"), c.sites) << result;
    for (const std::string& text : c.absent) {
        EXPECT_EQ(Count(r.err, text), 0) << text;
    }
    if (!c.once.empty()) {
        EXPECT_EQ(Count(r.err, c.once), 1) << c.once;
    }
}

std::string Records(const std::vector<std::string>& letters) {
    std::string fasta;
    for (std::size_t i = 0; i < letters.size(); ++i)
        fasta += ">s" + std::to_string(i + 1) + "\n" + letters[i] + "\n";
    return fasta;
}

const std::string kCrp = ReadFile(testsupport::SourcePath("examples/crp0.fa"));

TEST(EngineFaults, SequencesExactlyOneMotifLong) {
    // n sites fit in a sequence when n * W <= L: a sequence exactly W long holds one.
    const std::vector<Case> cases = {
        {"three copies of an 8-letter sequence, -w 8",
         Records({"TGACCTAG", "TGACCTAG", "TGACCTAG"}),
         "",
         "1",
         {"-w", "8", "-s", "0", "-S", "1"},
         0,
         3,
         {},
         ""},
        {"the same on both strands",
         Records({"TGACCTAG", "TGACCTAG", "TGACCTAG"}),
         "",
         "0",
         {"-w", "8", "-S", "2"},
         0,
         3,
         {},
         ""},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(EngineFaults, MotifShorterThanTheBackgroundOrder) {
    // Windows shorter than the order are scored like any other, with the context of each
    // position taken from the letters before it.
    std::vector<Case> cases;
    for (auto [order, width] : std::vector<std::pair<const char*, const char*>>{
             {"5", "4"}, {"3", "2"}, {"4", "3"}, {"6", "5"}, {"5", "5"}}) {
        cases.push_back(
            {"order and width", kCrp, "", order, {"-w", width, "-S", "1"}, 0, 2, {}, ""});
    }
    for (const Case& c : cases)
        Check(c);
}

TEST(EngineFaults, SequencesTooShortForASiteAreReportedOnce) {
    // They used to print the normalising error and the empty-draw warning at every
    // iteration (520 MB of standard error for 200,000 of them). Their draws take no random
    // number either way, so seeded results do not change.
    std::string fasta = kCrp;
    for (int i = 0; i < 300; ++i)
        fasta += ">short" + std::to_string(i) + "\nACGTAC\n";
    const std::vector<std::string> absent = {"Problems normalizing distribution",
                                             "distribution is NULL"};
    const std::vector<Case> cases = {
        {"300 short sequences among the CRP set",
         fasta,
         "",
         "1",
         {"-w", "16", "-S", "1"},
         0,
         2,
         absent,
         "Warning: 300 of 318 sequences are shorter than the motif length 16 and cannot hold a "
         "site.\n"},
        {"the same, bounded, input strand only",
         fasta,
         "",
         "1",
         {"-w", "16", "-M", "2", "-s", "0", "-S", "3"},
         0,
         2,
         absent,
         "Warning: 300 of 318 sequences are shorter than the motif length 16 and cannot hold a "
         "site.\n"},
    };
    for (const Case& c : cases)
        Check(c);
}

// Letters drawn from `alphabet` by a fixed linear congruential generator.
std::string Letters(const std::string& alphabet, int length, unsigned seed) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += alphabet[(seed >> 16) % alphabet.size()];
    }
    return text;
}

TEST(EngineFaults, OverflowingSiteWeights) {
    // A long motif against a background it does not fit: site weights beyond a double.
    // They used to turn the draws into not-a-number, every site landed at the sequence end
    // ("start not within range") and the result was header-only with status 0.
    std::vector<std::string> atRich;
    for (unsigned i = 0; i < 8; ++i)
        atRich.push_back(Letters("AT", 800, 11 + i));
    // A GC-rich order-0 model: A and T about 0.02.
    TempDir dir;
    WriteFile(dir.File("gc.fa"),
              Records({Letters(std::string(23, 'G') + std::string(23, 'C') + "AT", 20000, 5)}));
    ASSERT_EQ(testsupport::Run(testsupport::Dunsoral(),
                               {"-f", dir.File("gc.fa"), "-b", dir.File("gc.bg"), "-o", "0"})
                  .status,
              0);
    const std::string gcRich = ReadFile(dir.File("gc.bg"));
    const std::vector<std::string> absent = {"not within range", "nan", "Unable to get site"};
    const std::vector<Case> cases = {
        {"8 AT-rich 800-bp sequences, GC-rich model, -w 500",
         Records(atRich),
         gcRich,
         "",
         {"-w", "500", "-S", "1"},
         0,
         8,
         absent,
         ""},
        {"two runs of 600 A's, -w 450",
         Records({std::string(600, 'A'), std::string(600, 'A')}),
         gcRich,
         "",
         {"-w", "450", "-S", "1"},
         0,
         2,
         absent,
         ""},
        {"the same, bounded, input strand only",
         Records({std::string(600, 'A'), std::string(600, 'A')}),
         gcRich,
         "",
         {"-w", "450", "-M", "1", "-s", "0", "-S", "2"},
         0,
         2,
         absent,
         ""},
    };
    for (const Case& c : cases)
        Check(c);
}

} // namespace
