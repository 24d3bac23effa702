// End-to-end checks of the sampler program, run as a separate process on the bundled
// example sequences with a fixed seed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PWM.h"
#include "PWMIO.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kUsage =
    "\n"
    "Usage: Plovane <ARGS>\n"
    "\n"
    " Required Arguments\n"
    "  -f <fastaFile>      Sequences in FASTA format\n"
    "  -b <bgFile>         File containing the background model description\n"
    "                      \n"
    "\n"
    " Optional Arguments\n"
    "  -s <0|1>            Select strand. (default both)\n"
    "                      0 is only input sequences, 1 include reverse "
    "complement.\n"
    "  -p <value>          Sets prior probability of 1 motif copy. (default "
    "0.5).\n"
    "  -M <value>          Maximal number of motif instances per sequence. "
    "(default unset = 0)\n"
    "  -n <value>          Sets number of different motifs to search for "
    "(default 1).\n"
    "     \n"
    "  -w <value>          Sets length of the motif (default 8).\n"
    "  -x <value>          Sets allowed overlap between different motifs. "
    "(default 1)\n"
    "  -r <runs>           Set number of times the Plovane should be "
    "repeated\n"
    "                      (default = 1).\n"
    "  -S <seed>           Seed of the random generator, a whole number "
    "(default: the clock).\n"
    "                      The seed is printed on stderr; give it again to "
    "repeat a search.\n"
    " Sequences from a genome (in place of -f, in every mode)\n"
    "  --genome <fasta>    Windows cut from a genome FASTA (plain or bgzip; its .fai\n"
    "                      index is made if missing) around the peaks of\n"
    "  --peaks <file>      a BED or narrowPeak file, named chrom:start-end.\n"
    "  --size <n|given>    Windows of n letters on each summit (narrowPeak) or middle\n"
    "                      (BED), or the intervals as given (default 200).\n"
    " Discovery mode (restarts, refinement, calibrated site calls)\n"
    "  --discover          Search in discovery mode; -r sets the restarts per motif\n"
    "                      (default 8), -n the most motifs reported (default 5),\n"
    "                      -b is optional (estimated from the data without it).\n"
    "  --width <MIN-MAX>   Widths searched when -w is not given (default 6-20).\n"
    "  --control <file>    Control sequences (FASTA, gzip) in place of shuffled copies;\n"
    "                      without -b the background is estimated from them.\n"
    "  --control-fit <how> match (default): a control of much longer sequences is cut\n"
    "                      to the input's length, and one of plainly other GC content\n"
    "                      thinned to follow the input's; as-is: the control as given.\n"
    "  --control-peaks <f> With --peaks: control regions of the genome (BED), cut as the\n"
    "                      peaks are; without a control, windows matched in GC to the\n"
    "                      peaks are drawn from the genome (seeded by -S).\n"
    "  --threads <n>       Threads for the restarts and the site calls (default: every\n"
    "                      core).\n"
    "  --posterior <t>     Posterior a site must reach to be called (default 0.7).\n"
    "  --fdr <q>           Call sites by q-value at this false-discovery rate instead.\n"
    "  --no-early-stop     Run every restart, even once three found the best motif.\n"
    "  --evalue <E>        Report motifs up to this E-value (default 0.05), from a held-out\n"
    "                      test of the sequences with a site against the control.\n"
    "  --stop-after <K>    End the search after K candidates in a row that are not\n"
    "                      reported (default 2).\n"
    "  --verbose           Show the sampler's progress for every restart.\n"
    "  --estimate          Print the memory and time the search would take for these\n"
    "                      inputs and options, and exit without searching.\n"
    "  --restart-range A-B --shard-out <file>\n"
    "                      Run restarts A to B only and write them to a shard file.\n"
    "  --merge <shard>...  Combine shard files into the result of the whole search.\n"
    " Scanning known motifs (the sites of given matrices, with p- and q-values)\n"
    "  --scan <motifFile>  Call the sites of the motifs of a MEME, JASPAR, TRANSFAC or\n"
    "                      HOMER file in the sequences (-f); -b is optional, --control,\n"
    "                      --control-fit and -s read as above; -o, --gff3, --bed, --html.\n"
    "                      --genome, --peaks, --size and --control-peaks read as above.\n"
    "                      Each motif's sites are called at the score of its greatest\n"
    "                      enrichment or at window p-value 1e-4, the looser,\n"
    "                      where it is enriched (E <= 0.05);\n"
    "  --fdr <q>           or at this q-value against the control,\n"
    "  --pvalue <p>        or at this p-value alone.\n"
    "  --enrichment <file> Every motif ranked by the enrichment of sequences with a site\n"
    "                      over the control (threshold chosen per motif), as a table.\n"
    "  Motif collections --scan and --compare take by name:\n"
    "                      jaspar2024-vertebrates, jaspar2024-plants, jaspar2024-insects,\n"
    "                      jaspar2024-fungi, jaspar2024-nematodes, jaspar2024-urochordates.\n"
    " Other formats\n"
    "  --meme, --jaspar, --transfac, --homer <file>   The motifs in that format.\n"
    "  --gff3, --bed <file>  The sites, for genome browsers.\n"
    "  --html <file>       A self-contained report; --logo <folder>: SVG logos.\n"
    "  --compare <motifs>  Name each motif after the known motifs it resembles (a MEME,\n"
    "                      JASPAR, TRANSFAC or HOMER file; may be given again);\n"
    "                      --matches <file>: every match as a table.\n"
    "  --no-genome-coordinates  Positions in --gff3 and --bed relative to each sequence;\n"
    "                      otherwise sequences named chr:start-end (0-based start, as\n"
    "                      in BED; (+) or (-) may follow) are placed on the genome.\n"
    "  -q, --quiet         No progress on standard error.\n"
    " Output formatting Arguments\n"
    "  -o <outFile>        Output file to write results (default stdout).\n"
    "  -m <matrixFile>     Output file to write retrieved motif models.\n"
    "\n"
    "Version 3.2\n"
    "Questions and Remarks: <veldarine-support@example.org>\n"
    "\n";

// Like the usage text, this is compared as a whole and not searched for a part, by the tests of -v
// and of --version alike.
const std::string kVersionText = "\n"
                                 "Veldarine -- Plovane (stand-alone edition)\n"
                                 "  Version 3.2\n"
                                 "Questions and Remarks: <veldarine-support@example.org>\n"
                                 "\n";

// First line of every result, ending with its newline. It is also the complete standard output of
// a search refused while loading, because the header is written there before the sequences and the
// model are read.
const std::string kHeader = "#Veldarine GFF File\n";
// This text and the background message below are looked for inside standard error, where progress
// lines may stand around them, so they are matched with Contains and not for equality.
const std::string kTooFew =
    "Error\n Too few sequences in fasta file, there should be at least 2 sequences.\n";
const std::string kBadBackground = "Error: Problems with the background models.\n";

std::string Crp0() {
    return testsupport::SourcePath("examples/crp0.fa");
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counts occurrences that do not overlap: the search resumes behind the whole match, so "aa" is
// found once in "aaa". The part must not be empty, since an empty one would match at the same
// place for ever.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

using testsupport::Lines;

// Empty fields between two separators are kept, so "a\t\tb" gives three fields and column numbers
// stay right. Nothing follows a final separator, so "a\tb\t" gives two, and an empty line gives no
// field at all; callers that index the result need a line with text.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

// Sequences of a FASTA file by identifier (first word of the header).
std::map<std::string, std::string> ReadFasta(const std::string& path) {
    // Ordered by identifier, not by position in the file. A repeated identifier would not replace
    // the earlier entry: operator[] returns the existing string and the new letters are appended
    // to it.
    std::map<std::string, std::string> sequences;
    // Points into the map at the sequence being filled. This stays valid while more headers are
    // added, because inserting into a std::map does not move its elements; a vector or a hash map
    // with values stored inline would not promise that. Null until the first header, so text
    // before it is ignored.
    std::string* current = nullptr;
    for (const std::string& line : Lines(ReadFile(path))) {
        if (!line.empty() && line[0] == '>') {
            // The header needs a word directly after the '>', as Split gives no field for an empty
            // rest. For ">crp description" the key is "crp".
            current = &sequences[Split(line.substr(1), ' ')[0]];
        } else if (current != nullptr) {
            // Dropping white space also removes the carriage return of files with Windows line
            // ends. Case is kept, so callers that compare letters have to bring them to one case
            // first.
            for (char letter : line)
                if (!std::isspace(static_cast<unsigned char>(letter)))
                    *current += letter;
        }
    }
    return sequences;
}

// Walks from the last letter to the first and appends the partner of each, so "AACG" becomes
// "CGTT". The result is upper case whatever the input was, and letters other than A, C, G and T
// become N, which keeps the length unchanged.
std::string ReverseComplement(const std::string& letters) {
    std::string result;
    for (auto it = letters.rbegin(); it != letters.rend(); ++it) {
        switch (std::toupper(static_cast<unsigned char>(*it))) {
        case 'A':
            result += 'T';
            break;
        case 'C':
            result += 'G';
            break;
        case 'G':
            result += 'C';
            break;
        case 'T':
            result += 'A';
            break;
        default:
            result += 'N';
        }
    }
    return result;
}

// Works on its own copy of the text. The cast to unsigned char is needed because toupper is
// undefined for negative values, which a plain char may hold.
std::string Upper(std::string text) {
    for (char& letter : text)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return text;
}

// One background model, estimated once from the example sequences, shared by all tests.
class PlovaneE2ETest : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, so the model is built a single time. The
    // tests only read it; one that wrote to this file would change the searches of all tests after
    // it. Tests that need a model at risk work on a copy.
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        background = folder->File("crp0.bg");
        const RunResult built =
            testsupport::Run(testsupport::Dunsoral(), {"-f", Crp0(), "-b", background, "-o", "1"});
        // Shows the builder's own error text when it fails, since every later search depends on
        // this file.
        ASSERT_EQ(built.status, 0) << built.err;
    }
    // Destroys the folder object here, after the last test, and not among the static objects at
    // program exit.
    static void TearDownTestSuite() { folder.reset(); }

    // Runs the sampler on the example with the shared background and the given extras.
    static RunResult Search(const std::vector<std::string>& extra) {
        // The extras come behind -f and -b. A test about the order of options therefore controls
        // only the order among its extras, and an extra that repeats an option comes later on the
        // command line.
        std::vector<std::string> args = {"-f", Crp0(), "-b", background};
        args.insert(args.end(), extra.begin(), extra.end());
        return Plovane(args);
    }
    static RunResult Plovane(const std::vector<std::string>& args) {
        // The qualified name is needed: inside the class a plain Plovane() would find this method
        // instead of the function that gives the program's path.
        return testsupport::Run(testsupport::Plovane(), args);
    }

    static std::unique_ptr<TempDir> folder;
    static std::string background;
};

// Static members need a definition outside the class. The pointer starts null, and the folder is
// created only when the suite is set up, not while the test program loads.
std::unique_ptr<TempDir> PlovaneE2ETest::folder;
std::string PlovaneE2ETest::background;

TEST_F(PlovaneE2ETest, NoArgumentsPrintsOnlyTheUsage) {
    const RunResult result = Plovane({});
    // 255 is the status these tests expect when the program refuses its arguments or its input,
    // and also for -v. A write that fails during the search gives 1 instead, so the two kinds of
    // failure can be told apart.
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
}

TEST_F(PlovaneE2ETest, MissingRequiredFileOrUnknownOptionPrintsUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"-f", Crp0()},                         // no background
        {"-b", background},                     // no sequences
        {"-f", Crp0(), "-b", background, "-h"}, // -h is not an option of its own
        {"-f", Crp0(), "-b", background, "-z"},
        {"-f", Crp0(), "-b"}, // option without its argument
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Plovane(args);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, kUsage);
        // Neither the seed nor the start of the run may be announced: the arguments have to be
        // judged before any work begins.
        EXPECT_FALSE(Contains(result.err, "Create Plovane run."));
        EXPECT_FALSE(Contains(result.err, "Random seed"));
    }
}

// One command line to try. The message is only searched for in standard error, and it may go with
// status 0 too: a value can be accepted with a warning, as -M 0 is.
struct OptionCase {
    std::vector<std::string> args;
    int status;
    // Message expected on standard error (empty: none in particular).
    std::string message;
};

TEST_F(PlovaneE2ETest, OptionValuesAreCheckedInCommandLineOrder) {
    const std::string prior = "ERROR: prior should be between 0 and 1\n";
    const std::string length = "ERROR: motif length should be greater than 1\n";
    const std::string motifs = "ERROR number of different motifs should be greater than 1.\n";
    const std::string overlap = "ERROR: overlap should be greater than 0.\n";
    const std::string runs = "ERROR: number of runs should be greater than 1.\n";
    const std::string maxOff = "ERROR: value added with -M switch is smaller than 1. Algorithm "
                               "will not use this value.\n";
    // Only the common end of the message, which names the largest seed accepted. The cases try
    // both sides of that limit: 18085043209519 runs, 18085043209520 is refused, and so are numbers
    // too long for a 64-bit integer.
    const std::string seed = "should be a whole number from 1 to 18085043209519.";
    const std::vector<OptionCase> cases = {
        {{"-p", "1"}, 255, prior},
        {{"-p", "0"}, 255, prior},
        {{"-p", "-0.3"}, 255, prior},
        {{"-p", "nan"}, 255, prior},
        // Not a number at all: refused as such, not read as 0 or its leading digits.
        {{"-p", "abc"}, 255, "ERROR: -p (abc) should be a number.\n"},
        {{"-p", "0.3x"}, 255, "ERROR: -p (0.3x) should be a number.\n"},
        {{"-w", "12x"}, 255, "ERROR: -w (12x) should be a whole number.\n"},
        {{"-r", "2.5"}, 255, "ERROR: -r (2.5) should be a whole number.\n"},
        {{"-n", "1x"}, 255, "ERROR: -n (1x) should be a whole number.\n"},
        {{"-s", "both"}, 255, "ERROR: -s (both) should be a whole number.\n"},
        {{"-M", ""}, 255, "ERROR: -M () should be a whole number.\n"},
        {{"-x", "99999999999"}, 255, "ERROR: -x (99999999999) should be a whole number.\n"},
        {{"-p", "0.99"}, 0, ""},
        {{"-w", "1"}, 255, length},
        {{"-w", "x"}, 255, "ERROR: -w (x) should be a whole number.\n"},
        {{"-w", "2"}, 0, ""},
        {{"-n", "0"}, 255, motifs},
        {{"-n", "1"}, 0, ""},
        {{"-r", "0"}, 255, runs},
        {{"-r", "1"}, 0, ""},
        {{"-x", "-1"}, 255, overlap},
        {{"-x", "0"}, 0, ""},
        {{"-s", "1"}, 0, ""},
        {{"-s", "0"}, 0, ""},
        {{"-M", "0"}, 0, maxOff},
        {{"-M", "2147483647"}, 0, ""},
        {{"-x", "2147483647", "-n", "2"}, 0, ""},
        {{"-S", "abc"}, 255, seed},
        {{"-S", "-5"}, 255, seed},
        {{"-S", "1.5"}, 255, seed},
        {{"-S", ""}, 255, seed},
        {{"-S", "18085043209520"}, 255, seed},
        {{"-S", "3074457345618259"}, 255, seed},
        {{"-S", "99999999999999999999999"}, 255, seed},
        {{"-S", "0"}, 255, seed},
        {{"-S", "18085043209519"}, 0, ""},
        {{"-S", "1"}, 0, ""},
        // The first faulty option ends the program, whatever follows.
        {{"-p", "2", "-w", "1"}, 255, prior},
        {{"-w", "1", "-p", "2"}, 255, length},
    };
    for (const OptionCase& c : cases) {
        // Gives each case a fixed seed and a single motif and run, which keeps accepted cases
        // short and repeatable. The case's own options follow, so for "-n 0" the program sees "-n
        // 1" first and must still refuse the later value.
        std::vector<std::string> args = {"-S", "11", "-n", "1", "-r", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Search(args);
        EXPECT_EQ(result.status, c.status) << result.err.substr(0, 2000);
        // A signal other than 0 would mean the program was killed, for instance by a crash on an
        // extreme value, and did not end by itself.
        EXPECT_EQ(result.signal, 0);
        if (!c.message.empty()) {
            EXPECT_TRUE(Contains(result.err, c.message)) << result.err.substr(0, 2000);
        }
        if (c.status == 255) {
            // A refused value stops the program before any search or output.
            EXPECT_EQ(result.out, "");
            EXPECT_FALSE(Contains(result.err, "Random seed"));
            // Exactly one line: for "-p 2 -w 1" the complaint about the prior appears and the
            // faulty length behind it is not mentioned.
            EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
        } else {
            // rfind with position 0 can only match at the very start, so this asks whether the
            // output begins with the header.
            EXPECT_EQ(result.out.rfind(kHeader, 0), 0u);
            EXPECT_TRUE(Contains(result.err, "Searching for motif number: 1.1\n"));
        }
    }
}

// -q silences the progress, never the reason of a refusal: each of these once printed only
// "Too few sequences" or nothing at all under -q.
TEST_F(PlovaneE2ETest, QuietKeepsTheReasonOfARefusal) {
    TempDir dir;
    const std::string truncated = dir.File("cut.fa.gz");
    // Keeps the first 300 bytes of the compressed example, so the stream breaks off before its
    // end. The status of a pipeline is that of its last command, here head, so it does not matter
    // if gzip is stopped early by the closed pipe.
    const RunResult zipped =
        testsupport::Run("/bin/sh", {"-c", "gzip -c " + Crp0() + " | head -c 300 > " + truncated});
    ASSERT_EQ(zipped.status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {{"-f", dir.File("missing.fa"), "-b", background},
         "unable to open file: " + dir.File("missing.fa")},
        {{"-f", truncated, "-b", background}, "the file is truncated"},
        {{"-f", Crp0(), "-b", dir.File("missing.bg")},
         "unable to open file: " + dir.File("missing.bg")},
        {{"-f", Crp0(), "-b", background, "-o", dir.File("no/such/folder/r.gff")},
         "Unable to open file " + dir.File("no/such/folder/r.gff")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Adds -q to every case. The seed and width are valid, so the file named in the case is
        // the only reason left for a refusal.
        args.insert(args.end(), {"-q", "-S", "1", "-w", "8"});
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Plovane(args);
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(Contains(result.err, c.reason)) << result.err;
        EXPECT_FALSE(Contains(result.err, "Random seed")); // the progress stays silent
    }
}

// "-o -" writes the results to standard output, as "-f -" reads standard input; it makes no
// file named "-".
TEST_F(PlovaneE2ETest, ResultFileDashIsStandardOutput) {
    TempDir dir;
    // The shell takes the first word after the script as $0, here the folder, and the next ones as
    // $1 to $3. The program is started from inside the folder, so a file named "-" would appear
    // there and be noticed. The other paths must hold from that folder too, which a relative path
    // would not.
    const RunResult plain = testsupport::Run(
        "/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" -f \"$2\" -b \"$3\" -S 4 -w 8 -o -",
                    dir.File(""), testsupport::Plovane(), Crp0(), background});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The reference is a search with the same seed and width but no -o, so both ways of asking for
    // standard output must give the same bytes.
    EXPECT_EQ(plain.out, Search({"-S", "4", "-w", "8"}).out);
    EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
}

TEST_F(PlovaneE2ETest, VersionWinsOnlyWhenItComesFirst) {
    // Search puts -f and -b in front, so -v is not the first word of the command line. What
    // matters is that it stands before the faulty -p: options are handled in order, and the first
    // one that ends the program wins.
    RunResult result = Search({"-v", "-p", "2"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kVersionText);
    EXPECT_EQ(result.err, "");

    result = Plovane({"-v"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kVersionText);

    // The same two options the other way round: the bad prior is met first and the version is not
    // printed.
    result = Search({"-p", "2", "-v"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ERROR: prior should be between 0 and 1\n");
}

TEST_F(PlovaneE2ETest, LastMaxSitesOptionDecidesBoundedMode) {
    // The bounded core phase announces its shifts with their range; the plain one does not.
    const std::string bounded = "Shift Instances with 3\n";
    const std::string plain = "Shift Instances: \n";
    struct Case {
        std::vector<std::string> args;
        bool bounded;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"-M", "0"}, false},
        {{"-M", "2", "-M", "0"}, false},
        {{"-M", "0", "-M", "2"}, true},
        {{"-M", "2"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-S", "5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Search(args);
        ASSERT_EQ(result.status, 0) << result.err.substr(0, 2000);
        // Checked in both directions, so exactly one of the two messages appears. A search that
        // printed both, or neither, fails.
        EXPECT_EQ(Contains(result.err, bounded), c.bounded);
        EXPECT_EQ(Contains(result.err, plain), !c.bounded);
    }
}

// A refused search leaves no result file behind (a header-only file would look like a
// search that found nothing), and an earlier result of the same name stays as it was.
TEST_F(PlovaneE2ETest, OneSequenceIsRefusedAndLeavesEarlierFilesAsTheyWere) {
    TempDir dir;
    const std::string fasta = dir.File("one.fa");
    WriteFile(fasta, ">only\nACGTACGTACGTTTGACAGCTAGCTAGGCATCGATCGATCGAT\n");
    const std::string output = dir.File("result.gff");
    // In this first call the result file does not exist yet and must not be created. The second
    // half repeats the refusal with files already in place, where the danger is emptying them by
    // opening them too early.
    const RunResult result = Plovane({"-S", "3", "-f", fasta, "-b", background, "-o", output});
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(Contains(result.err, kTooFew));
    // The sequences are read and counted before the model, so a refusal for too few of them comes
    // without any word about the background.
    EXPECT_FALSE(Contains(result.err, "Load the background model."));
    EXPECT_FALSE(std::filesystem::exists(output));

    const std::string matrices = dir.File("keep.mat");
    WriteFile(output, "earlier results\n");
    WriteFile(matrices, "earlier matrices\n");
    // Three reasons to refuse, met at different stages of loading: too few sequences, a missing
    // sequence file and a missing model. The outputs have to survive each of them.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"-f", fasta, "-b", background},
          std::vector<std::string>{"-f", dir.File("typo.fa"), "-b", background},
          std::vector<std::string>{"-f", Crp0(), "-b", dir.File("typo.bg")}}) {
        std::vector<std::string> args = refused;
        // The file for --meme did not exist before, so it tests the other half of the rule: an
        // output that is new must not be left behind by a refused search.
        args.insert(args.end(), {"-o", output, "-m", matrices, "--meme", dir.File("m.meme")});
        EXPECT_EQ(Plovane(args).status, 255);
        EXPECT_EQ(ReadFile(output), "earlier results\n");
        EXPECT_EQ(ReadFile(matrices), "earlier matrices\n");
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            entries += entry.path().filename() != "one.fa";
        EXPECT_EQ(entries, 2) << "only the two earlier files";
    }

    // The same to standard output.
    const RunResult toStdout = Plovane({"-S", "3", "-f", fasta, "-b", background});
    EXPECT_EQ(toStdout.status, 255);
    // Standard output cannot be taken back as a file can: the header has already gone out when the
    // sequence count is checked, so it is all that remains.
    EXPECT_EQ(toStdout.out, kHeader);
}

TEST_F(PlovaneE2ETest, UnusableBackgroundIsRefused) {
    TempDir dir;
    const std::string empty = dir.File("empty-model.bg");
    // A negative order declares the model without tables.
    WriteFile(empty, "#Veldarine Background Model v1.0\n#\n#Order = -1\n#\n");
    const std::string wrong = dir.File("not-a-model.bg");
    WriteFile(wrong, ">seq\nACGT\n");
    // A model that is absent, one that is well formed but declares no tables, and a file of
    // another format. All three have to end in the same message and not in a crash further on.
    for (const std::string& bg : {dir.File("missing.bg"), empty, wrong}) {
        SCOPED_TRACE(bg);
        const RunResult result = Plovane({"-S", "3", "-f", Crp0(), "-b", bg});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.signal, 0);
        // The load message must appear and the initialization message must not, which places the
        // refusal between the two: after the sequences were accepted and before the search touches
        // the model.
        EXPECT_TRUE(Contains(result.err, "Load the background model.\n"));
        EXPECT_TRUE(Contains(result.err, kBadBackground));
        EXPECT_FALSE(Contains(result.err, "Initialization step"));
        EXPECT_EQ(result.out, kHeader);
    }
}

TEST_F(PlovaneE2ETest, OutputNamingAnInputIsRefusedAndTheInputKept) {
    TempDir dir;
    const std::string fasta = dir.File("seqs.fa");
    const std::string bg = dir.File("model.bg");
    WriteFile(fasta, ReadFile(Crp0()));
    WriteFile(bg, ReadFile(background));
    const std::string link = dir.File("hard-link.fa");
    ASSERT_EQ(::link(fasta.c_str(), link.c_str()), 0);
    const std::string viaDot = (dir.path() / "." / "model.bg").string();
    const std::string other = dir.File("other.txt");
    // Shards hold hours of restarts; they are only read, so any bytes stand in for them here.
    const std::string shardA = dir.File("a.shard");
    const std::string shardB = dir.File("b.shard");
    WriteFile(shardA, "restarts 1 to 4\n");
    WriteFile(shardB, "restarts 5 to 8\n");
    const std::string logos = dir.File("logos");

    struct Case {
        std::vector<std::string> args;
        std::string message; // part of standard error
    };
    const Case cases[] = {
        {{"-o", fasta}, "same file"},
        {{"-m", fasta}, "same file"},
        {{"-o", bg}, "same file"},
        {{"-m", bg}, "same file"},
        {{"-o", link}, "same file"},
        {{"-m", viaDot}, "same file"},
        {{"-o", other, "-m", other}, "same file"},
        // A merge that would write its result over the shards it reads.
        {{"--merge", shardA, shardB, "-o", shardA, "-m", shardB},
         "Error: the result file (-o) " + shardA + " is the same file as the shard (--merge) " +
             shardA + "; refusing to overwrite it\n"},
        {{"--merge", shardB, shardA, "--bed", shardA}, "the BED file (--bed) " + shardA},
        // The logo folder is an output like the others.
        {{"-o", logos, "--logo", logos},
         "Error: the result file (-o) " + logos + " and the logo folder (--logo) " + logos +
             " are the same file; give them different names\n"},
        {{"-o", logos, "--logo", logos + "/"},
         "Error: the result file (-o) " + logos + " and the logo folder (--logo) " + logos +
             "/ are the same file; give them different names\n"},
        {{"--logo", fasta},
         "Error: the logo folder (--logo) " + fasta + " is the same file as the sequence file " +
             "(-f) " + fasta + "; refusing to overwrite it\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-S", "3", "-f", fasta, "-b", bg};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Plovane(args);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        EXPECT_FALSE(Contains(result.err, "Create Plovane run."));
        EXPECT_EQ(ReadFile(fasta), ReadFile(Crp0()));
        EXPECT_EQ(ReadFile(bg), ReadFile(background));
        EXPECT_EQ(ReadFile(shardA), "restarts 1 to 4\n");
        EXPECT_EQ(ReadFile(shardB), "restarts 5 to 8\n");
        EXPECT_FALSE(std::filesystem::exists(other));
        EXPECT_FALSE(std::filesystem::exists(logos));
    }
}

TEST_F(PlovaneE2ETest, UnopenableOutputStopsBeforeLoading) {
    TempDir dir;
    const std::string missing = (dir.path() / "no-such-folder" / "out.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"-o", missing},
         "--Error-- GFFWriter(): Unable to open file " + missing + " for writing."},
        {{"-m", missing}, "--Error-- PMWIO(): Unable to open file " + missing + " for writing."},
    };
    // /dev/full opens but refuses the header line, like a disk that is already full.
    if (std::filesystem::exists("/dev/full")) {
        cases.push_back({{"-o", "/dev/full"}, "Error: unable to write the results to /dev/full."});
        cases.push_back({{"-m", "/dev/full"},
                         "Error: cannot write the matrix file /dev/full: no space left on device"});
    }
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-S", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = Search(args);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(PlovaneE2ETest, MotifLongerThanEverySequenceIsRefused) {
    // Every example sequence has 105 letters.
    for (const char* w : {"106", "2147483647"}) {
        SCOPED_TRACE(w);
        const RunResult result = Search({"-S", "3", "-w", w});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.signal, 0);
        EXPECT_TRUE(Contains(result.err, "is longer than every sequence")) << result.err;
        EXPECT_FALSE(Contains(result.err, "Initialization step"));
        EXPECT_EQ(result.out, kHeader);
    }
    // A motif as long as the sequences still fits once per strand.
    const RunResult fits = Search({"-S", "3", "-w", "105"});
    EXPECT_EQ(fits.status, 0) << fits.err.substr(0, 2000);
    EXPECT_TRUE(Contains(fits.err, "Initialization step"));
}

TEST_F(PlovaneE2ETest, SeedIsPrintedFirstAndTheClockIsTheDefault) {
    const RunResult seeded = Search({"-S", "42"});
    ASSERT_EQ(seeded.status, 0);
    std::vector<std::string> lines = Lines(seeded.err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Random seed: 42");
    EXPECT_EQ(lines[1], "Create Plovane run.");

    // The clock is read before and after the run, and the printed seed must lie between the two.
    // Both bounds are inclusive, because the clock counts whole seconds and a short run may start
    // and end within one.
    const std::time_t before = std::time(nullptr);
    const RunResult clocked = Search({});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(clocked.status, 0);
    lines = Lines(clocked.err);
    ASSERT_GE(lines.size(), 2u);
    // Checked first with ASSERT because the next step cuts off these 13 characters and converts
    // the rest; on another line stoll could throw.
    ASSERT_EQ(lines[0].rfind("Random seed: ", 0), 0u);
    const long long reading = std::stoll(lines[0].substr(13));
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
    EXPECT_EQ(lines[1], "Create Plovane run.");
}

TEST_F(PlovaneE2ETest, SameSeedRepeatsTheSearchExactly) {
    TempDir dir;
    // Runs the same seeded search for two motifs, with its own pair of output files for each tag.
    // The extras are what a caller varies, so files of different tags can be compared directly.
    const auto runTo = [&](const std::string& tag, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {
            "-S", "2024", "-n", "2", "-o", dir.File(tag + ".gff"), "-m", dir.File(tag + ".mat")};
        args.insert(args.end(), extra.begin(), extra.end());
        return Search(args);
    };
    const RunResult first = runTo("a", {});
    const RunResult second = runTo("b", {});
    // Giving the default overlap explicitly changes nothing.
    const RunResult third = runTo("c", {"-x", "0"});
    // Any overlap beyond the motif length masks nothing, however large; a bound on the
    // sites per strand beyond the sequence length bounds nothing, however large.
    const RunResult wide = runTo("d", {"-x", "9", "-M", "105"});
    const RunResult widest = runTo("e", {"-x", "2147483647", "-M", "2147483647"});
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(third.status, 0);
    // With -o the results go to the file alone.
    EXPECT_EQ(first.out, "");
    // The two runs write to different files, so this equality also requires that the progress does
    // not mention the output paths.
    EXPECT_EQ(first.err, second.err);
    EXPECT_EQ(ReadFile(dir.File("a.gff")), ReadFile(dir.File("b.gff")));
    EXPECT_EQ(ReadFile(dir.File("a.mat")), ReadFile(dir.File("b.mat")));
    EXPECT_EQ(ReadFile(dir.File("a.gff")), ReadFile(dir.File("c.gff")));
    EXPECT_EQ(ReadFile(dir.File("a.mat")), ReadFile(dir.File("c.mat")));
    // More than one line, so more than the header. Without this the comparisons above could be met
    // by two searches that found nothing.
    EXPECT_GT(Count(ReadFile(dir.File("a.gff")), "\n"), 1);
    ASSERT_EQ(wide.status, 0);
    ASSERT_EQ(widest.status, 0);
    EXPECT_EQ(ReadFile(dir.File("d.gff")), ReadFile(dir.File("e.gff")));
    EXPECT_EQ(ReadFile(dir.File("d.mat")), ReadFile(dir.File("e.mat")));

    // To standard output as well; a different seed gives a different search.
    const RunResult out1 = Search({"-S", "77"});
    const RunResult out2 = Search({"-S", "77"});
    const RunResult out3 = Search({"-S", "78"});
    ASSERT_EQ(out1.status, 0);
    EXPECT_EQ(out1.out, out2.out);
    EXPECT_EQ(out1.err, out2.err);
    EXPECT_NE(out1.err, out3.err);
}

// Everything the result and matrix files of one search say must agree with the input and
// with each other.
TEST_F(PlovaneE2ETest, ResultSitesMatchTheInputAndTheMatrixFile) {
    TempDir dir;
    const std::string output = dir.File("result.gff");
    const std::string matrices = dir.File("motifs.mat");
    const RunResult result =
        Search({"-S", "7", "-n", "2", "-r", "2", "-w", "10", "-o", output, "-m", matrices});
    ASSERT_EQ(result.status, 0) << result.err.substr(0, 3000);
    EXPECT_EQ(result.out, "");

    // Progress: masks reset message once per run, every motif searched in order.
    EXPECT_EQ(Count(result.err, "Reset Masks.\n"), 2);
    // Each search must announce itself, unless the log holds the warning that one was stopped for
    // want of instances. The warning counts wherever it stands in the log.
    for (const char* motif : {"1.1", "1.2", "2.1", "2.2"})
        EXPECT_TRUE(
            Contains(result.err, std::string("Searching for motif number: ") + motif + "\n") ||
            Contains(result.err, "Warning: 0 or 1 instance found => stopping iteration"));

    const std::map<std::string, std::string> sequences = ReadFasta(Crp0());
    const std::vector<std::string> lines = Lines(ReadFile(output));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "#Veldarine GFF File");

    // Matches a motif's whole line. Group 1 is the identifier, 2 and 3 its two numbers, 4 the
    // consensus at its end, 5 the consensus column, 6 the number of sequences and 7 the number of
    // instances. Scores must have two decimals; the likelihood may have blanks or a minus sign
    // before its digits.
    const std::regex comment("#id: (box_([0-9]+)_([0-9]+)_([^\t]+))"
                             "\tconsensus: ([^\t]+)\tsequences: ([0-9]+)\tinstances: ([0-9]+)"
                             "\tcs: -?[0-9]+\\.[0-9]{2}\tic: -?[0-9]+\\.[0-9]{2}"
                             "\tll: [ -]*[0-9]+\\.[0-9]{2}");
    // Group 1 is the motif's identifier and group 2 the letters of the site. regex_match needs the
    // whole field to fit, so the blank after the last semicolon is part of the format.
    const std::regex attributes("id \"([^\"]+)\"; site \"([A-Z]+)\"; ");
    std::vector<std::string> ids;
    std::vector<std::string> consensi;
    // State carried from a motif's line to the site lines under it: which identifier they must
    // name, how many are announced and how many have come so far.
    std::string currentId;
    int expectedSites = 0;
    int sitesSeen = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        std::smatch match;
        if (line.rfind("#", 0) == 0) {
            ASSERT_TRUE(std::regex_match(line, match, comment));
            // A new motif closes the one before, so its sites are tallied here. At the first motif
            // both numbers are 0 and the check passes; the last motif has no successor and is
            // tallied after the loop.
            EXPECT_EQ(sitesSeen, expectedSites);
            currentId = match[1];
            // The consensus is written twice on the line, inside the identifier and in a column of
            // its own, and the two must agree.
            EXPECT_EQ(match[4].str(), match[5].str());
            ids.push_back(currentId);
            consensi.push_back(match[5]);
            expectedSites = std::stoi(match[7]);
            EXPECT_GT(expectedSites, 1);
            EXPECT_GT(std::stoi(match[6]), 1);
            sitesSeen = 0;
            continue;
        }
        const std::vector<std::string> fields = Split(line, '\t');
        ASSERT_EQ(fields.size(), 9u);
        // An ASSERT, because the lookup that follows throws for an unknown name. The first column
        // must be the first word of a FASTA header, the key ReadFasta uses.
        ASSERT_TRUE(sequences.count(fields[0]));
        const std::string& sequence = sequences.at(fields[0]);
        EXPECT_EQ(fields[1], "Plovane");
        EXPECT_EQ(fields[2], "misc_feature");
        const int start = std::stoi(fields[3]);
        const int end = std::stoi(fields[4]);
        // Positions count from 1 and include both ends, so width 10 means, for example, 5 to 14.
        EXPECT_EQ(end - start + 1, 10);
        // Both bounds are asserted before the sequence is cut, as substr throws for a start beyond
        // the end and silently shortens a piece that runs over it.
        ASSERT_GE(start, 1);
        ASSERT_LE(end, static_cast<int>(sequence.size()));
        EXPECT_NO_THROW(std::stod(fields[5]));
        ASSERT_TRUE(fields[6] == "+" || fields[6] == "-");
        EXPECT_EQ(fields[7], ".");
        ASSERT_TRUE(std::regex_match(fields[8], match, attributes));
        EXPECT_EQ(match[1].str(), currentId);
        // Turns the 1-based range into an offset and a length: 5 to 14 becomes substr(4, 10).
        // Upper case is needed because the file keeps its own case while the reported site is in
        // capitals.
        const std::string input = Upper(sequence.substr(start - 1, end - start + 1));
        // Positions refer to the input strand for both signs, but the letters are given as read on
        // the site's own strand. For "-" the input letters have to be reversed and complemented
        // before they can match.
        EXPECT_EQ(match[2].str(), fields[6] == "+" ? input : ReverseComplement(input));
        ++sitesSeen;
    }
    // Tallies the last motif, which no later comment line closes.
    EXPECT_EQ(sitesSeen, expectedSites);
    ASSERT_FALSE(ids.empty());
    // Identifiers are distinct across runs and motifs.
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i].substr(0, 8), ids[j].substr(0, 8));

    // The matrix file holds the same motifs in the same order and reads back.
    PWMIO reader(matrices, 0);
    ASSERT_TRUE(reader.IsOpen());
    // Reads one matrix for each identifier collected above, in the same order, so a missing, extra
    // or swapped matrix shows up at its position.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::unique_ptr<PWM> matrix = reader.ReadMatrix();
        ASSERT_TRUE(matrix) << "matrix " << i;
        // GetID returns a pointer that may be null, so it is checked before it is followed.
        ASSERT_NE(matrix->GetID(), nullptr);
        EXPECT_EQ(*matrix->GetID(), ids[i]);
        EXPECT_EQ(matrix->Length(), 10);
        EXPECT_EQ(matrix->GetConsensus(), consensi[i]);
    }
    // One read more than there are motifs gives a null pointer: the file ends where the result
    // file does.
    EXPECT_FALSE(reader.ReadMatrix());
}

TEST_F(PlovaneE2ETest, InputStrandOnlyGivesForwardSites) {
    // "00" has to act like "0", so the value must be read as a number and not compared as text.
    for (const char* strand : {"0", "00"}) {
        SCOPED_TRACE(strand);
        const RunResult result = Search({"-S", "9", "-s", strand});
        ASSERT_EQ(result.status, 0) << result.err.substr(0, 2000);
        int sites = 0;
        for (const std::string& line : Lines(result.out)) {
            if (line.empty() || line[0] == '#')
                continue;
            EXPECT_EQ(Split(line, '\t').at(6), "+") << line;
            ++sites;
        }
        // Keeps the strand check from passing merely because no site was reported.
        EXPECT_GT(sites, 1);
    }
}

TEST_F(PlovaneE2ETest, WriteFailureDuringTheSearchEndsWithFailureStatus) {
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    TempDir dir;
    const std::string output = dir.File("result.gff");
    // A file size limit of one 512-byte block, set for the sampler only, lets the header
    // through and makes the site lines fail later, as a full disk would. The limit signal is
    // ignored so that the write fails instead of killing the process. Standard error goes
    // through a pipe, which the limit does not apply to, and the exit status is echoed.
    const std::string script = "{ ( trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\" ) 2>&1; "
                               "echo \"exit status $?\"; } | tail -n 2";
    const RunResult result =
        testsupport::Run("/bin/sh", {"-c", script, testsupport::Plovane(), "-S", "7", "-f", Crp0(),
                                     "-b", background, "-o", output});
    // Standard error was joined to the pipe, so the message arrives in the output of the shell.
    // The sampler's own status is the 1 in the echoed line, not the status of the pipeline.
    EXPECT_EQ(result.out, "Error: writing the results to " + output +
                              " failed; no file was left there.\nexit status 1\n");
    // Nothing half-written is left: no result file, no temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Under an address-space limit, every discovery thread needs room for its stack and its
// allocator arena beside the search's memory: too many threads for the limit are refused
// with the advice to use fewer (four threads on the example under 160 MB used to abort part
// way, out of memory, though the search needs a tenth of it), and one thread runs there.
TEST_F(PlovaneE2ETest, UnderAnAddressSpaceLimitTooManyThreadsAreRefusedUpFront) {
#if defined(__SANITIZE_ADDRESS__)
    // GTEST_SKIP returns from the test, so nothing after it runs in such a build. The macro tested
    // here is the one GCC defines.
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // For Clang. The test for __has_feature stands in a directive of its own because a
    // preprocessor without it could not parse the call.
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
#endif
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    TempDir dir;
    // The limit is in units of 1024 bytes and passes to the program through exec. The && matters:
    // if the limit could not be set, the program would not start and the test would fail instead
    // of running without a limit.
    const std::string script = "ulimit -v 160000 && exec \"$0\" \"$@\"";
    // Only the number of threads and the name of the result file differ between calls, so a
    // different outcome comes from the threads. A fixed width, seed and number of restarts keep
    // the search itself the same.
    auto search = [&](const std::string& threads) {
        return testsupport::Run("/bin/sh", {"-c",
                                            script,
                                            testsupport::Plovane(),
                                            "--discover",
                                            "-f",
                                            Crp0(),
                                            "-b",
                                            background,
                                            "-w",
                                            "12",
                                            "-r",
                                            "4",
                                            "-n",
                                            "1",
                                            "-S",
                                            "1",
                                            "--threads",
                                            threads,
                                            "-o",
                                            dir.File("r" + threads + ".gff")});
    };
    const RunResult many = search("4");
    // The refusal is a regular exit with 255 and a message, not an abort when memory runs out.
    EXPECT_EQ(many.status, 255) << many.err;
    EXPECT_NE(many.err.find("Error: the search needs about "), std::string::npos) << many.err;
    EXPECT_NE(many.err.find("use fewer threads (--threads)"), std::string::npos) << many.err;
    const RunResult one = search("1");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadFile(dir.File("r1.gff")).rfind("#Veldarine GFF File", 0), 0u);
}

// Interrupted, the search removes its unfinished files and leaves earlier ones untouched.
TEST_F(PlovaneE2ETest, AnInterruptedSearchLeavesEarlierFilesAsTheyWere) {
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    TempDir dir;
    // An input large enough that the search is still running when it is stopped.
    std::string fasta;
    // A fixed start value gives the same input on every run and platform with 32-bit unsigned,
    // where the arithmetic wraps without harm. The two top bits of the state pick the letter, a
    // number from 0 to 3, as the low bits of such a generator repeat in short cycles. The file
    // holds 400 times 400, or 160000, letters.
    unsigned state = 12345;
    for (int i = 0; i < 400; ++i) {
        fasta += ">s" + std::to_string(i) + "\n";
        for (int p = 0; p < 400; ++p) {
            state = state * 1664525u + 1013904223u;
            fasta += "ACGT"[state >> 30];
        }
        fasta += "\n";
    }
    WriteFile(dir.File("big.fa"), fasta);
    ASSERT_EQ(testsupport::Run(testsupport::Dunsoral(),
                               {"-f", dir.File("big.fa"), "-b", dir.File("big.bg"), "-o", "1"})
                  .status,
              0);
    const std::string output = dir.File("result.gff");
    const std::string matrices = dir.File("result.mat");
    WriteFile(output, "earlier results\n");
    WriteFile(matrices, "earlier matrices\n");
    // The program itself is the background job, so $! is its process number and the signal reaches
    // it directly. The second of sleep lets the search get under way; wait then returns its
    // status, 128 plus the signal's number if it was ended by one. An input or option that made
    // the search finish within a second would defeat the test.
    const std::string script = "\"$0\" \"$@\" 2>/dev/null & pid=$!; sleep 1; kill -TERM $pid; "
                               "wait $pid; echo \"status $?\"";
    const RunResult result = testsupport::Run(
        "/bin/sh", {"-c", script, testsupport::Plovane(), "-S", "7", "-r", "20", "-f",
                    dir.File("big.fa"), "-b", dir.File("big.bg"), "-o", output, "-m", matrices});
    EXPECT_EQ(result.out, "status 143\n"); // 128 + SIGTERM
    EXPECT_EQ(ReadFile(output), "earlier results\n");
    EXPECT_EQ(ReadFile(matrices), "earlier matrices\n");
    // Counts everything in the folder, so an unfinished file would be seen under whatever name it
    // had.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              4)
        << "the input, its model and the two earlier files, no temporary file";
}

// Character devices are not files an output could destroy: both outputs may go there.
TEST_F(PlovaneE2ETest, BothOutputsMayBeTheNullDevice) {
    // Two outputs with the same path are refused when it is an ordinary file; this is the
    // exception to that rule.
    const RunResult result =
        Plovane({"-S", "3", "-f", Crp0(), "-b", background, "-o", "/dev/null", "-m", "/dev/null"});
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 500);
}

// -q silences the progress, and only the progress: the result is the same.
TEST_F(PlovaneE2ETest, QuietLeavesTheResultAsItIs) {
    const RunResult loud = Search({"-S", "4"});
    const RunResult quiet = Search({"-S", "4", "-q"});
    const RunResult quieter = Search({"-S", "4", "--quiet"});
    ASSERT_EQ(loud.status, 0);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, loud.out);
    EXPECT_EQ(quieter.out, loud.out);
    // Empty to the last byte: under -q even the seed line is dropped.
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quieter.err, "");
}

// --help and --version answer on standard output with success; -h and -v stay as they were.
TEST_F(PlovaneE2ETest, HelpAndVersionAnswerWithSuccess) {
    const RunResult help = Plovane({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kUsage);
    const RunResult version = Plovane({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, kVersionText);
    // The short option still ends with 255, although it prints the same text as --version. Scripts
    // may depend on either status, so the two must not be merged.
    EXPECT_EQ(Plovane({"-v"}).status, 255);
}

// The sequences may come compressed or through a pipe: the same seeded search, the same
// result. A truncated compressed file is an error, never a shorter input; the model cannot
// come through the pipe the sequences use.
TEST_F(PlovaneE2ETest, CompressedAndPipedSequencesGiveTheSameResult) {
    if (access("/bin/sh", X_OK) != 0 || system("command -v gzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no /bin/sh or gzip";
    TempDir dir;
    const std::string gz = dir.File("crp0.fa.gz");
    ASSERT_EQ(testsupport::Run("/bin/sh", {"-c", "gzip -c \"$0\" > \"$1\"", Crp0(), gz}).status, 0);
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--discover"}}) {
        SCOPED_TRACE(mode.empty() ? "specified search" : "discovery");
        // The place of each word matters: the sequence file is word 6, counted from 0, and is
        // replaced by that index below. Options added in front of it would shift the index.
        std::vector<std::string> plain = {"-S", "2",    "-w", "16",      "-q",
                                          "-f", Crp0(), "-b", background};
        plain.insert(plain.end(), mode.begin(), mode.end());
        const RunResult reference = Plovane(plain);
        ASSERT_EQ(reference.status, 0);
        std::vector<std::string> compressed = plain;
        compressed[6] = gz;
        EXPECT_EQ(Plovane(compressed).out, reference.out);
        // The shell receives the compressed file as $0, the program as $1, the model as $2 and the
        // mode as $3. "$3" always passes one word, so the plain search needs an option that
        // changes nothing: -s1 asks for both strands, which is the default.
        std::vector<std::string> piped = {
            "-c",       "gzip -dc \"$0\" | \"$1\" -S 2 -w 16 -q -f - -b \"$2\" \"$3\"",
            gz,         testsupport::Plovane(),
            background, mode.empty() ? "-s1" : "--discover"};
        EXPECT_EQ(testsupport::Run("/bin/sh", piped).out, reference.out);
    }
    const std::string cut = dir.File("cut.fa.gz");
    const std::string whole = ReadFile(gz);
    // Half of the compressed bytes: the beginning is valid, so some sequences could be unpacked,
    // and accepting them would pass off a part as the whole input.
    WriteFile(cut, whole.substr(0, whole.size() / 2));
    const RunResult truncated = Plovane({"-S", "2", "-f", cut, "-b", background});
    EXPECT_EQ(truncated.status, 255);
    EXPECT_TRUE(Contains(truncated.err, kTooFew)) << truncated.err;
    // The sequences come from a file here, so standard input would be free; the model is refused
    // from there all the same.
    const RunResult modelPiped = Plovane({"-f", Crp0(), "-b", "-"});
    EXPECT_EQ(modelPiped.status, 255);
    EXPECT_TRUE(Contains(modelPiped.err, "cannot be read from standard input"));
}

// At a terminal the progress is one line rewritten in place; --verbose asks for the full
// log there too. The result is the same either way.
TEST_F(PlovaneE2ETest, AtATerminalProgressIsOneLine) {
    if (system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    TempDir dir;
    // script(1) runs the command on a pseudo-terminal: -q drops its own messages, -e passes on the
    // command's exit status and -c gives the command; the transcript goes to /dev/null. The
    // command is a single string that a shell splits again, hence the quotes around the paths.
    // Both output streams of the program meet in the terminal, so the progress is looked for in
    // out.
    auto atTerminal = [&](const std::string& extra, const std::string& result) {
        const std::string command = "\"" + testsupport::Plovane() + "\" -S 3 -w 16 -f \"" + Crp0() +
                                    "\" -b \"" + background + "\" -o \"" + result + "\" " + extra;
        return testsupport::Run("/usr/bin/env", {"script", "-qec", command, "/dev/null"});
    };
    const RunResult line = atTerminal("", dir.File("a.gff"));
    ASSERT_EQ(line.status, 0) << line.out;
    EXPECT_TRUE(Contains(line.out, "run 1 of 1, motif 1, ")) << line.out;
    EXPECT_FALSE(Contains(line.out, "Initialize Instance Map"));
    const RunResult full = atTerminal("--verbose", dir.File("b.gff"));
    EXPECT_TRUE(Contains(full.out, "Initialize Instance Map"));
    // The way progress is shown must not touch the search: the same seed gives the same file in
    // both forms.
    EXPECT_EQ(ReadFile(dir.File("a.gff")), ReadFile(dir.File("b.gff")));

    // Results written to the same terminal: no status line to glue them to, the log instead.
    const std::string command = "\"" + testsupport::Plovane() + "\" -S 3 -w 16 -f \"" + Crp0() +
                                "\" -b \"" + background + "\"";
    const RunResult shared =
        testsupport::Run("/usr/bin/env", {"script", "-qec", command, "/dev/null"});
    ASSERT_EQ(shared.status, 0) << shared.out;
    // A line rewritten in place would run into the result lines, so it must be absent although the
    // program is at a terminal.
    EXPECT_FALSE(Contains(shared.out, "run 1 of 1, motif 1, ")) << shared.out;
    EXPECT_TRUE(Contains(shared.out, "#Veldarine GFF File"));
}

} // namespace
