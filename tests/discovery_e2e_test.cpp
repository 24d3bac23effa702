// Discovery mode through the real binaries: it finds a planted motif, repeats itself
// exactly for a seed whatever the number of threads, and reports nothing where nothing was
// planted.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::SourcePath;
using testsupport::TempDir;

// Both ends belong to the site, so its length is last - first + 1, as Overlaps computes it. The
// strand is not kept, so a site called on the wrong strand still counts when its position fits.
struct Interval {
    std::string sequence;
    int first = 0, last = 0; // 1-based, inclusive, input strand
};

// Each record is four fields split at white space: name, first, last and strand. Reading stops at
// the end or at the first record that doesn't parse. A file that can't be opened gives an empty
// list, for which Fraction returns 0.0, so the floors in the planted test fail instead of passing
// on no data.
std::vector<Interval> Truth(const std::string& path) {
    std::vector<Interval> truth;
    std::ifstream in(path);
    Interval site;
    std::string strand;
    while (in >> site.sequence >> site.first >> site.last >> strand)
        truth.push_back(site);
    return truth;
}

// Takes the sites from the text of a result file, so the tests judge what a user would read. Blank
// lines and lines starting with '#' hold no site and are passed over.
std::vector<Interval> ResultSites(const std::string& gff) {
    std::vector<Interval> sites;
    std::istringstream in(gff);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Interval site;
        std::string source, feature;
        // The name is column 1 and the positions are columns 4 and 5; source and feature are read
        // just to step over the two columns between. Whatever follows the end position is left
        // unread.
        fields >> site.sequence >> source >> feature >> site.first >> site.last;
        sites.push_back(site);
    }
    return sites;
}

// A prediction counts when it overlaps a true site by at least half of the shorter one.
bool Overlaps(const Interval& a, const Interval& b) {
    if (a.sequence != b.sequence)
        return false;
    // Disjoint intervals give zero or a negative number here. For 1-10 and 6-15 it is 10 - 6 + 1 =
    // 5 shared positions; for 1-10 and 14-20 it is 10 - 14 + 1 = -3, which can't pass the test
    // below.
    const int shared = std::min(a.last, b.last) - std::max(a.first, b.first) + 1;
    const int shorter = std::min(a.last - a.first + 1, b.last - b.first + 1);
    // Doubling the shared part avoids the rounding of an integer division. With a shorter site of
    // 5, sharing 2 gives 4 >= 5 and fails, whereas 5 / 2 = 2 would have let it through. Sites of
    // 10 that share 5 just pass.
    return 2 * shared >= shorter;
}

// The order of the arguments decides what is measured. Fraction(truth, sites) is the share of true
// sites that were found; Fraction(sites, truth) is the share of reported sites that are true.
double Fraction(const std::vector<Interval>& of, const std::vector<Interval>& against) {
    int hit = 0;
    for (const Interval& x : of)
        for (const Interval& y : against)
            if (Overlaps(x, y)) {
                ++hit;
                // One partner is enough. Without the break a site overlapped by two others would
                // count twice, and the fraction could exceed 1.
                break;
            }
    // An empty list counts as 0.0 rather than 0/0, so a run that reports no site misses the floor
    // on correct calls.
    return of.empty() ? 0.0 : static_cast<double>(hit) / of.size();
}

// Standard error without the line that names the number of threads.
std::string WithoutThreadCount(const std::string& text) {
    // Rebuilding the text line by line ends each kept line with a newline, even a last line that
    // had none. That does no harm as long as both sides of a comparison pass through here.
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find(" threads,") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// GoogleTest builds a new fixture for each test, so each has its own dir object. Within one test
// the runs share it: a later run given the same file name writes over the earlier output, which is
// why the tests read a result before starting the next run.
class DiscoveryEndToEnd : public ::testing::Test {
  protected:
    // Builds the background model from the test's own sequences with the Dunsoral binary and
    // returns its path for the -b option. A second call in the same test writes model.bg again, so
    // the earlier model is gone.
    std::string Background(const std::string& fasta) {
        const std::string model = dir.File("model.bg");
        const RunResult built =
            testsupport::Run(testsupport::Dunsoral(), {"-f", fasta, "-b", model, "-o", "1"});
        // ASSERT_EQ returns without a value and so can't be used in a function that returns a
        // string. After a failure here the test goes on with a path that may hold no usable model.
        EXPECT_EQ(built.status, 0) << built.err;
        return model;
    }
    TempDir dir;
};

// 40 sequences of 200 letters, a 10-letter motif (each letter held at 0.9) planted once or
// twice, on either strand, in 80% of them: 52 sites. The motif is strong enough that the
// model fitted with the true sites calls about nine in ten of them with nine in ten right;
// the floors leave room for the few weakest sites and the odd chance hit.
TEST_F(DiscoveryEndToEnd, FindsAPlantedMotifTheSameOnAnyNumberOfThreads) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::vector<Interval> truth = Truth(SourcePath("tests/data/planted_small.tsv"));
    const std::string model = Background(fasta);
    for (const char* seed : {"1", "2"}) {
        // Holds the result, the matrices and the progress text of the one-thread run. It is
        // declared inside the seed loop, so runs are compared within a seed and not between seeds.
        // Thread count "1" has to stay first in the list below, as it fills what the other is
        // compared with.
        std::string reference[3];
        for (const char* threads : {"1", "2"}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", threads " << threads);
            const std::string gff = dir.File("result.gff"), mat = dir.File("matrix.mat");
            const RunResult run = testsupport::Run(
                testsupport::Plovane(), {"-f", fasta, "-b", model, "-w", "10", "-S", seed,
                                         "--discover", "--threads", threads, "-o", gff, "-m", mat});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string outputs[3] = {ReadFile(gff), ReadFile(mat),
                                            WithoutThreadCount(run.err)};
            // The conversion to std::string makes this a comparison of the text; two const char
            // pointers would be compared by address.
            if (std::string(threads) == "1") {
                for (int k = 0; k < 3; ++k)
                    reference[k] = outputs[k];
                // The quality checks are needed for the one-thread run alone. The other run must
                // match it byte for byte and so has the same sites.
                const std::vector<Interval> sites = ResultSites(outputs[0]);
                // With 52 true sites, 0.8 asks for at least 42 of them, since 41 / 52 is about
                // 0.79.
                EXPECT_GE(Fraction(truth, sites), 0.8) << outputs[0];
                EXPECT_GE(Fraction(sites, truth), 0.8) << outputs[0];
                // The tab in front and the colon behind tie each match to the start of a whole
                // field, so a longer field name that ends in the same letters doesn't satisfy it.
                EXPECT_NE(outputs[0].find("\tE: "), std::string::npos);
                EXPECT_NE(outputs[0].find("\tsupport: "), std::string::npos);
                EXPECT_NE(outputs[0].find("\tfdr: "), std::string::npos);
                EXPECT_NE(outputs[0].find("\tthreshold: posterior>="), std::string::npos);
            } else {
                EXPECT_EQ(outputs[0], reference[0]);
                EXPECT_EQ(outputs[1], reference[1]);
                // The progress text must match as well, so the messages may not depend on the
                // order in which threads finish their work.
                EXPECT_EQ(outputs[2], reference[2]);
            }
        }
    }
}

// The words that close a search ended by `count` candidates in a row that were not reported.
std::string EndOfTheSearch(int count) {
    return "; " + std::to_string(count) + " in a row end the search";
}

// Sequences with nothing planted, drawn from the background or shuffled from the planted set
// (every dinucleotide kept, the motif destroyed): whatever the search settles on is not
// significant, and it is said so instead of reported; the search goes on past it, still
// looking for a first motif, and ends after --stop-after of them in a row or on one without
// a call.
TEST_F(DiscoveryEndToEnd, NothingPlantedReportsNoMotif) {
    for (const char* input : {"tests/data/unplanted_small.fa", "tests/data/shuffled_small.fa"}) {
        SCOPED_TRACE(input);
        const std::string fasta = SourcePath(input);
        const std::string model = Background(fasta);
        for (const std::vector<std::string>& rule :
             {std::vector<std::string>{}, std::vector<std::string>{"--fdr", "0.05"}}) {
            std::vector<std::string> args = {"-f",
                                             fasta,
                                             "-b",
                                             model,
                                             "-w",
                                             "10",
                                             "-S",
                                             "1",
                                             "--discover",
                                             "-o",
                                             dir.File("result.gff")};
            args.insert(args.end(), rule.begin(), rule.end());
            const RunResult run = testsupport::Run(testsupport::Plovane(), args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadFile(dir.File("result.gff")), "#Veldarine GFF File\n");
            EXPECT_NE(run.err.find("Motif 1: not significant"), std::string::npos) << run.err;
            const bool inARow =
                run.err.find(EndOfTheSearch(DiscoverySettings().stopAfter)) != std::string::npos;
            const bool noSites =
                run.err.find("Motif 1: not found (no site passes") != std::string::npos;
            EXPECT_TRUE(inARow || noSites) << run.err;
            EXPECT_EQ(run.err.find("Motif 2:"), std::string::npos) << run.err;
        }
    }
}

// With several motifs wanted, the calls of each are closed and the search goes on until no
// significant motif is left: as many candidates in a row not reported as --stop-after says.
TEST_F(DiscoveryEndToEnd, SeveralMotifsStopWhenNoneIsLeft) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::string model = Background(fasta);
    const RunResult run = testsupport::Run(testsupport::Plovane(),
                                           {"-f", fasta, "-b", model, "-w", "10", "-S", "1",
                                            "--discover", "-n", "3", "-o", dir.File("result.gff")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string result = ReadFile(dir.File("result.gff"));
    EXPECT_EQ(std::count(result.begin(), result.end(), '#'), 2) << result; // header, one motif
    EXPECT_NE(result.find("#id: box_1_1_"), std::string::npos);
    EXPECT_NE(run.err.find(EndOfTheSearch(DiscoverySettings().stopAfter)), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Motif 3:"), std::string::npos);

    for (const int stopAfter : {1, 3}) {
        SCOPED_TRACE(stopAfter);
        const RunResult shorter = testsupport::Run(
            testsupport::Plovane(),
            {"-f", fasta, "-b", model, "-w", "10", "-S", "1", "--discover", "-n", "3",
             "--stop-after", std::to_string(stopAfter), "-o", dir.File("stopped.gff")});
        ASSERT_EQ(shorter.status, 0) << shorter.err;
        EXPECT_EQ(ReadFile(dir.File("stopped.gff")), result);
        std::size_t weak = 0;
        for (std::size_t at = shorter.err.find(": not significant "); at != std::string::npos;
             at = shorter.err.find(": not significant ", at + 1))
            ++weak;
        EXPECT_EQ(weak, static_cast<std::size_t>(stopAfter)) << shorter.err;
        EXPECT_NE(shorter.err.find(EndOfTheSearch(stopAfter)), std::string::npos) << shorter.err;
    }
}

TEST_F(DiscoveryEndToEnd, FaultyDiscoveryOptionsAreRefused) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::string model = Background(fasta);
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {{"--threads", "0"}, "Error: --threads (0) should be a whole number of at least 1."},
        {{"--threads", "two"}, "Error: --threads (two) should be a whole number of at least 1."},
        {{"--fdr", "0"}, "Error: --fdr (0) should be a number between 0 and 1."},
        {{"--fdr", "1.5"}, "Error: --fdr (1.5) should be a number between 0 and 1."},
        {{"--posterior", "0.6x"}, "Error: --posterior (0.6x) should be a number between 0 and 1."},
        {{"--evalue", "-1"}, "Error: --evalue (-1) should be a positive number."},
        {{"--evalue", "inf"}, "Error: --evalue (inf) should be a positive number."},
        {{"--stop-after", "0"}, "Error: --stop-after (0) should be a whole number of at least 1."},
        {{"--stop-after", "2x"},
         "Error: --stop-after (2x) should be a whole number of at least 1."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-f", fasta, "-b", model, "--discover"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255) << c.message;
        EXPECT_EQ(run.err, std::string(c.message) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

// The exports hold the motifs of the result file, in both modes.
TEST_F(DiscoveryEndToEnd, ExportsFollowTheResultFile) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::string model = Background(fasta);
    // Both modes write to the same names, so each pass reads its files before the next one
    // replaces them.
    for (bool discover : {true, false}) {
        SCOPED_TRACE(discover ? "discovery" : "specified search");
        std::vector<std::string> args = {"-f",       fasta,
                                         "-b",       model,
                                         "-w",       "10",
                                         "-S",       "2",
                                         "-o",       dir.File("result.gff"),
                                         "--meme",   dir.File("m.meme"),
                                         "--jaspar", dir.File("m.jaspar"),
                                         "--bed",    dir.File("s.bed"),
                                         "--gff3",   dir.File("s.gff3"),
                                         "--html",   dir.File("r.html"),
                                         "--logo",   dir.File("logos")};
        if (discover)
            args.push_back("--discover");
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string result = ReadFile(dir.File("result.gff"));
        const std::size_t at = result.find("#id: ");
        // The test must stop here if there is no id: the position is used to cut out the name
        // below, and the remaining checks all look for that name or count sites.
        ASSERT_NE(at, std::string::npos);
        // "#id: " is five characters, and the id runs up to the next tab. With the mark at 20 and
        // the tab at 35, the id starts at 25 and has 35 - 20 - 5 = 10 characters.
        const std::string id = result.substr(at + 5, result.find('\t', at) - at - 5);
        // The space after the id keeps a longer id with the same beginning from matching.
        EXPECT_NE(ReadFile(dir.File("m.meme")).find("MOTIF " + id + " "), std::string::npos);
        EXPECT_NE(ReadFile(dir.File("m.jaspar")).find(">" + id), std::string::npos);
        // One BED line per site line of the result file.
        const std::string bed = ReadFile(dir.File("s.bed"));
        // Newlines are counted, so the BED file may have no header line and its last line must end
        // with a newline.
        EXPECT_EQ(std::count(bed.begin(), bed.end(), '\n'),
                  static_cast<long>(ResultSites(result).size()));
        EXPECT_NE(ReadFile(dir.File("r.html")).find(id), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(dir.File("logos") + "/" + id + ".svg"));
        // Discovery's sites carry p-values, small for sites of a strong motif; the specified
        // search's carry none.
        const std::string gff3 = ReadFile(dir.File("s.gff3"));
        std::vector<double> pValues;
        // ";pvalue=" is eight characters, so the number starts at p + 8; std::stod stops at the
        // first character that can't belong to it. Going on from p + 1 finds the next mark and not
        // the same one again.
        for (std::size_t p = gff3.find(";pvalue="); p != std::string::npos;
             p = gff3.find(";pvalue=", p + 1))
            pValues.push_back(std::stod(gff3.substr(p + 8)));
        // Leaving the pass here also keeps front() and back() below from being called on an empty
        // vector.
        if (!discover) {
            EXPECT_TRUE(pValues.empty());
            continue;
        }
        ASSERT_EQ(pValues.size(), ResultSites(result).size());
        // After sorting, the first and last values bound all the others, and the one at size / 2
        // is the median. For 52 values that is index 26, so at least 27 of them must be below
        // 1e-4, while a few weak sites may have larger values.
        std::sort(pValues.begin(), pValues.end());
        EXPECT_GT(pValues.front(), 0.0);
        EXPECT_LE(pValues.back(), 1.0);
        EXPECT_LT(pValues[pValues.size() / 2], 1e-4);
    }
}

// What would be silently ignored, or overflow the numbering of restarts, is refused before
// anything runs or is written.
TEST_F(DiscoveryEndToEnd, RefusesWhatWouldBeIgnoredOrOverflow) {
    const std::string fasta = SourcePath("examples/crp0.fa");
    const std::string model = Background(fasta);
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--discover", "-r", "2147483647"},
         "Error: -r (2147483647) should be at most 10000 restarts per motif in discovery "
         "mode.\n"},
        {{"--discover", "-n", "5000"},
         "Error: -n (5000) should be at most 1000 motifs in discovery mode.\n"},
        {{dir.File("a.shard"), dir.File("b.shard")},
         "Error: unexpected argument " + dir.File("a.shard") +
             " (only --merge takes several files).\n"},
        {{"--restart-range", "1-2", "--shard-out", dir.File("s.shard"), "-o", dir.File("r.gff")},
         "ERROR: --shard-out writes the shard only; the result file (-o) is written by "
         "--merge.\n"},
        {{"--restart-range", "1-2", "--shard-out", dir.File("s.shard"), "--html",
          dir.File("r.html")},
         "is written by --merge.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"-f", fasta, "-b", model, "-S", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Random seed"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.File("s.shard")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("r.gff")));
    }
}

// Restarts split over processes and merged give exactly what one process gives that runs
// them all: the same result, matrices and progress, however the restarts were split and in
// whatever order the shards are named. Shards hold the first motif's restarts; the merging
// process searches the further motifs itself, as the one process does.
TEST_F(DiscoveryEndToEnd, MergedShardsEqualOneProcess) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::string model = Background(fasta);
    // All runs of this test share these options, because a merge has to describe the same search
    // as its shards. Six restarts are asked for, so the shards of one merge must together cover 1
    // to 6.
    const std::vector<std::string> search = {"-f", fasta, "-b", model, "-w",
                                             "10", "-S",  "5",  "-r",  "6"};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = search;
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::Run(testsupport::Plovane(), args);
    };
    // Early stopping is off so that the single process runs all six restarts, just as the shards
    // do between them; stopping sooner would leave the two sides with different work to compare.
    const RunResult single = run({"--discover", "--no-early-stop", "-o", dir.File("one.gff"), "-m",
                                  dir.File("one.mat"), "--meme", dir.File("one.meme")});
    ASSERT_EQ(single.status, 0) << single.err;

    auto shard = [&](const std::string& range, const std::string& name) {
        const RunResult made = run({"--restart-range", range, "--shard-out", dir.File(name)});
        EXPECT_EQ(made.status, 0) << made.err;
        return dir.File(name);
    };
    // The same six restarts are made once as a whole and once in uneven parts of 1, 4 and 1. The
    // merges below take the whole, the parts in order, and the parts with the last one first.
    const std::string all = shard("1-6", "all.shard");
    const std::string a = shard("1-1", "a.shard"), b = shard("2-5", "b.shard"),
                      c = shard("6-6", "c.shard");
    for (const std::vector<std::string>& shards :
         {std::vector<std::string>{all}, std::vector<std::string>{a, b, c},
          std::vector<std::string>{c, a, b}}) {
        SCOPED_TRACE(testing::PrintToString(shards));
        std::vector<std::string> extra = {"--merge"};
        extra.insert(extra.end(), shards.begin(), shards.end());
        extra.insert(extra.end(), {"-o", dir.File("merged.gff"), "-m", dir.File("merged.mat"),
                                   "--meme", dir.File("merged.meme")});
        const RunResult merged = run(extra);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(ReadFile(dir.File("merged.gff")), ReadFile(dir.File("one.gff")));
        EXPECT_EQ(ReadFile(dir.File("merged.mat")), ReadFile(dir.File("one.mat")));
        EXPECT_EQ(ReadFile(dir.File("merged.meme")), ReadFile(dir.File("one.meme")));
        EXPECT_EQ(WithoutThreadCount(merged.err), WithoutThreadCount(single.err));
    }
}

// A shard that is damaged, cut short, missing or from another search is refused, naming the
// file, and nothing is written.
TEST_F(DiscoveryEndToEnd, FaultyShardsAreRefusedAndNothingIsWritten) {
    const std::string fasta = SourcePath("tests/data/planted_small.fa");
    const std::string model = Background(fasta);
    const std::vector<std::string> search = {"-f", fasta, "-b", model, "-w", "10", "-r", "4"};
    auto run = [&](const std::string& seed, std::vector<std::string> extra) {
        std::vector<std::string> args = search;
        args.insert(args.end(), {"-S", seed});
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::Run(testsupport::Plovane(), args);
    };
    ASSERT_EQ(run("5", {"--restart-range", "1-2", "--shard-out", dir.File("a.shard")}).status, 0);
    ASSERT_EQ(run("5", {"--restart-range", "3-4", "--shard-out", dir.File("b.shard")}).status, 0);
    ASSERT_EQ(run("6", {"--restart-range", "3-4", "--shard-out", dir.File("other.shard")}).status,
              0);
    const std::string whole = ReadFile(dir.File("a.shard"));
    testsupport::WriteFile(dir.File("cut.shard"), whole.substr(0, whole.size() - 5));
    std::string damaged = whole;
    damaged.replace(damaged.find("refined ") + 8, 3, "zzz");
    testsupport::WriteFile(dir.File("damaged.shard"), damaged);
    // Forged numbers: each once merged as if true (a forged line turned a found motif into
    // "not found").
    auto forged = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = whole;
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        testsupport::WriteFile(dir.File(name), text);
    };
    const std::size_t matrixRow = whole.find('\n', whole.find("\nmatrix ") + 1) + 1;
    const std::string firstRow = whole.substr(matrixRow, whole.find('\n', matrixRow) - matrixRow);
    forged("nan.shard", "refined ", "refined nan ");
    forged("fraction.shard", "refined ", "refined 0x1.8p+0 ");
    forged("sum.shard", "\n" + firstRow + "\n", "\n0x1p+0 0x1p+0 0x0p+0 0x0p+0\n");
    forged("restarts.shard", "restarts 4 ", "restarts 2147483647 ");
    struct Case {
        std::vector<std::string> shards;
        std::string message;
    };
    const Case cases[] = {
        {{"cut.shard", "b.shard"}, "cut.shard is not a complete discovery shard"},
        {{"damaged.shard", "b.shard"}, "damaged.shard is not a complete discovery shard"},
        {{"nan.shard", "b.shard"}, "four finite numbers after 'refined'"},
        {{"fraction.shard", "b.shard"}, "the first between 0 and 1"},
        {{"sum.shard", "b.shard"}, "a row of probabilities summing to 1"},
        {{"restarts.shard", "b.shard"}, "the number of restarts (at most 10000)"},
        {{"a.shard"}, "no shard holds restart 3 of 4"},
        {{"a.shard", "b.shard", "b.shard"}, "restart 3 is in"},
        {{"a.shard", "other.shard"}, "other.shard is a shard of another search"},
        {{"missing.shard"}, "unable to read the discovery shard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> extra = {"--merge"};
        for (const std::string& name : c.shards)
            extra.push_back(dir.File(name));
        extra.insert(extra.end(), {"-o", dir.File("merged.gff")});
        const RunResult merged = run("5", extra);
        EXPECT_EQ(merged.status, 255);
        EXPECT_NE(merged.err.find(c.message), std::string::npos) << merged.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("merged.gff")));
        EXPECT_EQ(merged.out, "");
    }
    // The shards of another seed are another search, found out once the input is read.
    const RunResult mixed =
        run("6", {"--merge", dir.File("a.shard"), dir.File("b.shard"), "-o", dir.File("m.gff")});
    EXPECT_EQ(mixed.status, 255);
    EXPECT_NE(mixed.err.find("made from other sequences, background or settings"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.File("m.gff")));
    // A merge whose outputs name the shards it reads would write over them: refused before
    // anything is opened, the shards kept byte for byte.
    const std::string shardA = ReadFile(dir.File("a.shard")),
                      shardB = ReadFile(dir.File("b.shard"));
    const RunResult overwriting = run("5", {"--merge", dir.File("a.shard"), dir.File("b.shard"),
                                            "-o", dir.File("a.shard"), "-m", dir.File("b.shard")});
    EXPECT_EQ(overwriting.status, 255);
    EXPECT_EQ(overwriting.err, "Error: the result file (-o) " + dir.File("a.shard") +
                                   " is the same file as the shard (--merge) " +
                                   dir.File("a.shard") + "; refusing to overwrite it\n");
    EXPECT_EQ(overwriting.out, "");
    EXPECT_EQ(ReadFile(dir.File("a.shard")), shardA);
    EXPECT_EQ(ReadFile(dir.File("b.shard")), shardB);
    // One motif only.
    const RunResult several =
        run("5", {"-n", "2", "--restart-range", "1-2", "--shard-out", dir.File("x.shard")});
    EXPECT_EQ(several.status, 255);
    EXPECT_NE(several.err.find("-n must be 1"), std::string::npos);
}

} // namespace
