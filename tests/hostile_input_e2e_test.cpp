// Hostile inputs fed to both programs through the real binaries: empty, headerless and
// binary files, huge lines and records, Windows and carriage-return line ends, protein and RNA
// text, control characters in headers, memory limits, model files that are damaged,
// of the wrong kind or full of impossible numbers, folders and missing paths where files
// belong, and repeated options. Whatever the input, a program must end with a status (never
// a signal), say what went wrong, leave its input files untouched and leave no output file
// behind when it refused before writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "TestSupport.h"

namespace {

using testsupport::Gzip;

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kGffHeader = "#Veldarine GFF File\n";
const std::string kTooFew =
    "Error\n Too few sequences in fasta file, there should be at least 2 sequences.\n";
const std::string kBadBackground = "Error: Problems with the background models.\n";
const std::string kUsageStart = "\nUsage: ";
const std::string kUnreadableFasta = "--Error-- FastaIO::FastaIO() unable to open file: ";
const std::string kNoNucleotide = "no known nucleotide (A, C, G or T) in fastaFile:";
const std::string kNoHeader = "--Error-- FastaIO::FastaIO(): no '>' header line found in ";
const std::string kTruncated = "the gzip-compressed data end before their end mark: the file is "
                               "truncated";
const std::string kBinary = " holds binary data (a NUL byte at byte ";
const std::string kCarriageReturns = "end in carriage returns only, without line feeds";
const std::string kProteinRefusal = "in.fa looks like protein, not nucleotides: ";
const std::string kRnaNote = " letters U or u (uracil, as in RNA) read as T.\n";

// A single line of this many letters must be read and modelled by the builder.
constexpr std::size_t kBuilderLineBytes = 100u << 20;
// The sampler keeps six score tables and two masks for every position of every sequence
// (about 64 bytes per letter), allocated as the sequences are loaded: a 100 MB record
// takes close to 8 GB and a minute under the sanitizers before it is refused as the only
// sequence. A smaller single line exercises the same reading path.
constexpr std::size_t kSamplerLineBytes = 10u << 20;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every entry under root, by relative path: file contents, and a marker for folders.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        entries[name] = entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
    }
    return entries;
}

// Checks that a run changed nothing under the folder except creating the named entries.
void ExpectOnlyCreated(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after,
                       const std::vector<std::string>& created) {
    for (const auto& [name, content] : before) {
        auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name << " disappeared";
        EXPECT_TRUE(found->second == content) << name << " was changed";
    }
    for (const auto& [name, content] : after) {
        const bool expected = std::find(created.begin(), created.end(), name) != created.end();
        EXPECT_TRUE(before.count(name) || expected) << name << " was left behind";
    }
    for (const std::string& name : created)
        EXPECT_TRUE(after.count(name)) << name << " was not written";
}

// Replaces "{dir}" by the folder of the case in every argument.
std::vector<std::string> InFolder(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> result;
    for (std::string arg : args) {
        for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;)
            arg.replace(at, 5, dir.path().string());
        result.push_back(arg);
    }
    return result;
}

// Runs a program with the file as its standard input (through the shell's redirection).
RunResult RunWithInput(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input) {
    std::vector<std::string> shellArgs = {"-c", "input=$1; shift; exec \"$@\" < \"$input\"", "sh",
                                          input, program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return testsupport::Run("/bin/sh", shellArgs);
}

// Every header line of a FASTA text replaced.
std::string WithHeaders(const std::string& text, const std::function<std::string(int)>& header) {
    std::string result;
    int n = 0;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lineStart && text[i] == '>') {
            const std::size_t end = text.find('\n', i);
            result += header(++n);
            i = end == std::string::npos ? text.size() : end - 1;
            lineStart = false;
            continue;
        }
        result += text[i];
        lineStart = text[i] == '\n';
    }
    return result;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string WithCrlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// One line of the given length cycling through a fixed 12-letter word in which every
// nucleotide appears three times.
std::string SingleLineRecord(std::size_t letters) {
    const std::string word = "ACGTTGCAAGCT";
    const std::string header = ">huge one line\n";
    std::string text = header;
    text.reserve(header.size() + letters + 1);
    while (text.size() < header.size() + letters)
        text += word;
    text.resize(header.size() + letters);
    return text + "\n";
}

// Bytes 0 to 255 over and over, line feeds included: binary junk with no header line (no
// line starts with '>').
std::string BinaryJunk() {
    std::string junk;
    for (int round = 0; round < 256; ++round)
        for (int byte = 0; byte < 256; ++byte)
            junk += static_cast<char>(byte);
    return junk;
}

const std::string kProtein = ">p1 kinase fragment\n"
                             "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKAL\n"
                             ">p2 another\n"
                             "PDAQFEVVHSLAKWKRQTLGQHDFSAGEGLYTHMKSKPALTCTGAAGCATTAC*\n";

// A FASTA text with T spelled U in its sequence lines (t as u), as RNA is written.
std::string ToRna(std::string text) {
    bool header = false;
    bool lineStart = true;
    for (char& c : text) {
        if (lineStart)
            header = c == '>';
        lineStart = c == '\n';
        if (!header && (c == 'T' || c == 't'))
            c = c == 'T' ? 'U' : 'u';
    }
    return text;
}

// The model file of the example sequences without its "#Sequences" line, which carries the
// path the builder was given.
std::string WithoutSequencesLine(const std::string& model) {
    const std::size_t at = model.find("#Sequences = ");
    if (at == std::string::npos)
        return model;
    return model.substr(0, at) + model.substr(model.find('\n', at) + 1);
}

// The part of the builder's report that follows the per-sequence lines.
std::string Estimates(const std::string& report) {
    const std::size_t at = report.find("SNF: ");
    return at == std::string::npos ? std::string() : report.substr(at);
}

// ---------------------------------------------------------------------------------------
// Builder
// ---------------------------------------------------------------------------------------

struct BuilderCase {
    std::string name;
    std::string fasta; // written to {dir}/in.fa before the run
    std::vector<std::string> args;
    int status;
    std::vector<std::string> errParts; // each must appear on standard error
    std::vector<std::string> created;  // entries the run must add to {dir}; nothing else
    bool usage = false;                // the usage text on standard output (else nothing)
    // FASTA text giving the same model and the same estimates; empty: no such comparison.
    std::string sameModelAs = "";
    std::vector<std::string> modelParts = {}; // texts the written model must contain
    // Files written to {dir} before the run; the run must leave them as they are unless
    // it writes them.
    std::map<std::string, std::string> existing = {};
    bool fastaOnStandardInput = false; // {dir}/in.fa fed to the program's standard input
};

RunResult RunBuilderCase(const BuilderCase& c, const TempDir& dir) {
    WriteFile(dir.File("in.fa"), c.fasta);
    fs::create_directory(dir.path() / "folder");
    for (const auto& [name, content] : c.existing)
        WriteFile(dir.File(name), content);
    const auto before = Snapshot(dir.path());
    const RunResult r =
        c.fastaOnStandardInput
            ? RunWithInput(testsupport::Dunsoral(), InFolder(c.args, dir), dir.File("in.fa"))
            : testsupport::Run(testsupport::Dunsoral(), InFolder(c.args, dir));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status) << r.err.substr(0, 2000);
    for (const std::string& part : c.errParts) {
        EXPECT_TRUE(Contains(r.err, part)) << "missing: " << part << "\n" << r.err.substr(0, 2000);
    }
    if (c.usage) {
        EXPECT_EQ(r.out.rfind(kUsageStart, 0), 0u) << r.out;
    } else {
        EXPECT_EQ(r.out, "");
    }
    ExpectOnlyCreated(before, Snapshot(dir.path()), c.created);
    return r;
}

void CheckBuilderCase(const BuilderCase& c) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult r = RunBuilderCase(c, dir);
    if (r.status != 0)
        return;
    const std::string model = ReadFile(dir.File("bg.txt"));
    for (const std::string& part : c.modelParts)
        EXPECT_TRUE(Contains(model, part)) << "missing: " << part << "\n" << model.substr(0, 2000);
    if (!c.sameModelAs.empty()) {
        TempDir clean;
        WriteFile(clean.File("in.fa"), c.sameModelAs);
        const RunResult expected = testsupport::Run(
            testsupport::Dunsoral(), {"-f", clean.File("in.fa"), "-b", clean.File("bg.txt")});
        ASSERT_EQ(expected.status, 0) << expected.err;
        EXPECT_EQ(WithoutSequencesLine(model),
                  WithoutSequencesLine(ReadFile(clean.File("bg.txt"))));
        EXPECT_EQ(Estimates(r.err), Estimates(expected.err));
    }
}

const std::vector<std::string> kBuild = {"-f", "{dir}/in.fa", "-b", "{dir}/bg.txt"};

std::vector<std::string> Build(std::vector<std::string> extra) {
    std::vector<std::string> args = kBuild;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(HostileInputBuilder, SequenceFiles) {
    const std::string binary = BinaryJunk();
    const std::string headedJunk = ">junk\n" + binary;
    const std::vector<BuilderCase> cases = {
        {"empty file", "", kBuild, 255, {kNoHeader, "it is empty", kNoNucleotide}, {}},
        {"no header line",
         "ACGTACGT\nACGT\n",
         kBuild,
         255,
         {kNoHeader, "its first line reads: ACGTACGT.", kNoNucleotide},
         {}},
        {"header only", ">s\n", kBuild, 255, {"s done\n", kNoNucleotide}, {}},
        {"header only, no line feed", ">s", kBuild, 255, {kNoNucleotide}, {}},
        // No text file holds a NUL byte: refused wherever one shows, with its place.
        {"binary junk without a header",
         binary,
         kBuild,
         255,
         {"in.fa" + kBinary + "1), not text"},
         {}},
        {"NUL bytes in the sequence", ">s\nAC\0GT\nA\0\0CGT\n"s, kBuild, 255, {kBinary + "6)"}, {}},
        {"NUL byte in the header", ">s\0x y\nACGT\n"s, kBuild, 255, {kBinary + "3)"}, {}},
        {"binary junk after a header", headedJunk, kBuild, 255, {kBinary + "7)"}, {}},
        {"a device of endless NUL bytes",
         "",
         {"-f", "/dev/zero", "-b", "{dir}/bg.txt"},
         255,
         {"Error: /dev/zero" + kBinary + "1), not text"},
         {}},
        {"carriage returns as line ends",
         ">s1 first\rACGTTG\rCA\r>s2\rGGTAC\r",
         kBuild,
         255,
         {"Error: the lines of ", kCarriageReturns},
         {}},
        {"control characters end an identifier",
         ">s\vjunk\nACGT\n>t\x1b[1m\nGG\n",
         kBuild,
         0,
         {"s done\nt done\n"},
         {"bg.txt"},
         false,
         ">s\nACGT\n>t\nGG\n"},
        {"one line of 100 MB",
         SingleLineRecord(kBuilderLineBytes),
         kBuild,
         0,
         {"huge done\n", "SNF: 0.25 0.25 0.25 0.25 \n"},
         {"bg.txt"},
         false,
         "",
         {"#Order = 1\n", "#snf\n0.25\t0.25\t0.25\t0.25\t\n"}},
        {"CRLF line ends",
         ">s1 first\r\nACGTTG\r\nCA\r\n\r\n>s2\r\nGGTAC\r\n",
         kBuild,
         0,
         {"s1 done\ns2 done\nSNF: "},
         {"bg.txt"},
         false,
         ">s1 first\nACGTTG\nCA\n\n>s2\nGGTAC\n"},
        {"protein",
         kProtein,
         kBuild,
         255,
         {"p1 done\np2 done\n", kProteinRefusal + "31% of its letters are not nucleotide codes"},
         {}},
        // A model with P(T) = 0, which a search refuses, was what RNA gave.
        {"RNA: U is read as T",
         ToRna(ReadFile(testsupport::SourcePath("examples/crp0.fa"))),
         kBuild,
         0,
         {"Note: ", kRnaNote},
         {"bg.txt"},
         false,
         ReadFile(testsupport::SourcePath("examples/crp0.fa"))},
        {"a background model given as sequences",
         "#Veldarine Background Model v1.0\n#\n#Order = 0\n#\n\n#snf\n0.25\t0.25\t0.25\t0.25\t\n",
         kBuild,
         255,
         {kNoNucleotide},
         {}},
    };
    for (const BuilderCase& c : cases)
        CheckBuilderCase(c);
}

TEST(HostileInputBuilder, PathsOrdersAndRepeatedOptions) {
    const std::string fasta = ">s\nACGTTGCA\n";
    const std::vector<BuilderCase> cases = {
        {"missing sequence file",
         fasta,
         {"-f", "{dir}/missing.fa", "-b", "{dir}/bg.txt"},
         255,
         {kUnreadableFasta, "Dunsoral: Unable to read sequences from fastaFile:"},
         {}},
        {"a folder given as the sequence file",
         fasta,
         {"-f", "{dir}/folder", "-b", "{dir}/bg.txt"},
         255,
         {kUnreadableFasta, "Dunsoral: Unable to read sequences from fastaFile:"},
         {}},
        {"model in a missing folder",
         fasta,
         {"-f", "{dir}/in.fa", "-b", "{dir}/no/such/bg.txt"},
         255,
         {"Dunsoral: unable to open ", "no/such/bg.txt for writing."},
         {}},
        {"a folder given as the model file",
         fasta,
         {"-f", "{dir}/in.fa", "-b", "{dir}/folder"},
         255,
         {"Dunsoral: unable to open ", "folder for writing."},
         {}},
        {"order 40", fasta, Build({"-o", "40"}), 255, {"largest supported order is 12"}, {}},
        // An empty name is refused before the model is built, not once it has nowhere to go.
        {"an empty model name",
         fasta,
         {"-f", "{dir}/in.fa", "-b", ""},
         255,
         {"Error: the file name given with -b is empty: give the name of the file to write\n"},
         {}},
        {"an empty --meme-bfile name",
         fasta,
         Build({"--meme-bfile", ""}),
         255,
         {"Error: the file name given with --meme-bfile is empty: give the name of the file to "
          "write\n"},
         {}},
        {"order -3", fasta, Build({"-o", "-3"}), 255, {}, {}, true},
        {"repeated -f: the last one counts",
         fasta,
         {"-f", "{dir}/missing.fa", "-f", "{dir}/in.fa", "-b", "{dir}/bg.txt"},
         0,
         {"s done\n"},
         {"bg.txt"}},
        {"repeated -b: only the last file is written",
         fasta,
         {"-f", "{dir}/in.fa", "-b", "{dir}/first.txt", "-b", "{dir}/bg.txt"},
         0,
         {},
         {"bg.txt"}},
        {"repeated -o: the last one counts",
         fasta,
         Build({"-o", "40", "-o", "0"}),
         0,
         {},
         {"bg.txt"},
         false,
         "",
         {"#Order = 0\n", "#oligo frequency\n0.25\n0.25\n0.25\n0.25\n\n#transition"}},
        {"repeated -n: the last one counts",
         fasta,
         Build({"-n", "first", "-n", "second"}),
         0,
         {},
         {"bg.txt"},
         false,
         "",
         {"#Organism = second\n"}},
    };
    for (const BuilderCase& c : cases)
        CheckBuilderCase(c);
}

// Encodings, names and pipes: inputs that used to be misread or refused with a misleading
// message, and an organism name that could rewrite the model file. A refusal leaves an
// earlier model file as it was.
TEST(HostileInputBuilder, EncodingsNamesAndPipes) {
    const std::string example = ReadFile(testsupport::SourcePath("examples/crp0.fa"));
    const std::string gzipped = Gzip(example);
    const std::map<std::string, std::string> earlier = {{"bg.txt", "an earlier model\n"}};
    const std::vector<std::string> piped = {"-f", "-", "-b", "{dir}/bg.txt"};
    const std::string unreadToTheEnd = "could not be read to the end; no background model written";
    const std::vector<BuilderCase> cases = {
        {"byte-order mark",
         "\xEF\xBB\xBF" + example,
         kBuild,
         0,
         {"ce1cg done\n"},
         {"bg.txt"},
         false,
         example},
        {"blank after '>' and headers without a word",
         "> s1 first\nACGT\n>\nGGCC\n>\t\r\nTTAA\n",
         kBuild,
         0,
         {"s1 done\nseq2 done\nseq3 done\n--Warning-- FastaIO: 2 sequences of "},
         {"bg.txt"},
         false,
         ">s1\nACGT\n>seq2\nGGCC\n>seq3\nTTAA\n"},
        {"gzip-compressed", gzipped, kBuild, 0, {"ce1cg done\n"}, {"bg.txt"}, false, example},
        {"gzip-compressed, cut in half",
         gzipped.substr(0, gzipped.size() / 2),
         kBuild,
         255,
         {kTruncated, unreadToTheEnd},
         {},
         false,
         "",
         {},
         earlier},
        {"gzip-compressed, junk after the end",
         gzipped + "junk",
         kBuild,
         255,
         {"bytes that are not gzip data follow the end of the compressed data", unreadToTheEnd},
         {},
         false,
         "",
         {},
         earlier},
        {"standard input",
         example,
         piped,
         0,
         {"ce1cg done\n"},
         {"bg.txt"},
         false,
         example,
         {},
         {},
         true},
        {"gzip-compressed on standard input",
         gzipped,
         piped,
         0,
         {"ce1cg done\n"},
         {"bg.txt"},
         false,
         example,
         {},
         {},
         true},
        {"gzip-compressed on standard input, cut short",
         gzipped.substr(0, gzipped.size() * 2 / 3),
         piped,
         255,
         {kTruncated, unreadToTheEnd},
         {},
         false,
         "",
         {},
         earlier,
         true},
        {"binary file",
         BinaryJunk(),
         kBuild,
         255,
         {kBinary + "1), not text"},
         {},
         false,
         "",
         {},
         earlier},
        {"organism name with a line break and a model line",
         example,
         Build({"-n", "x\n#Order = 0"}),
         255,
         {"Dunsoral: the organism name given with -n holds a line break (0x0a, character 2)"},
         {},
         false,
         "",
         {},
         earlier},
    };
    for (const BuilderCase& c : cases)
        CheckBuilderCase(c);
}

// ---------------------------------------------------------------------------------------
// Sampler
// ---------------------------------------------------------------------------------------

std::string ExampleFasta() {
    return ReadFile(testsupport::SourcePath("examples/crp0.fa"));
}

// The example sequences with every 29th letter replaced by the given byte: sparse enough to
// leave windows for a motif.
std::string ExampleWithEvery29th(char replacement) {
    std::string text = ExampleFasta();
    int letters = 0;
    bool header = false;
    for (char& c : text) {
        if (c == '>')
            header = true;
        if (c == '\n') {
            header = false;
            continue;
        }
        if (!header && ++letters % 29 == 0)
            c = replacement;
    }
    return text;
}

struct SamplerCase {
    std::string name;
    std::optional<std::string> fasta;      // written to {dir}/in.fa; absent: the example
    std::optional<std::string> background; // written to {dir}/model.bg; absent: its model
    std::vector<std::string> args;         // after "-S 1 -n 1 -r 1"
    int status;
    std::vector<std::string> errParts; // each must appear on standard error
    // Standard output, exactly (unless sameResultAs); absent: not compared.
    std::optional<std::string> out;
    // Entries the run must add to {dir}, nothing else, with the content each must hold
    // (empty: not checked).
    std::map<std::string, std::string> created = {};
    // Sequences with which the search must give the same output and progress; absent: none.
    std::optional<std::string> sameResultAs = std::nullopt;
    // Compare the progress with that of sameResultAs leaving warning lines aside.
    bool warningsAside = false;
    bool fastaOnStandardInput = false; // {dir}/in.fa fed to the program's standard input
};

// The lines of a text that are not warnings or notes.
std::string WithoutWarnings(const std::string& text) {
    std::istringstream lines(text);
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.rfind("--Warning--", 0) != 0 && line.rfind("Note: ", 0) != 0)
            kept += line + "\n";
    return kept;
}

class HostileInputSampler : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        WriteFile(folder->File("crp0.fa"), ExampleFasta());
        const RunResult built =
            testsupport::Run(testsupport::Dunsoral(), {"-f", folder->File("crp0.fa"), "-b",
                                                       folder->File("crp0.bg"), "-o", "1"});
        ASSERT_EQ(built.status, 0) << built.err;
        model = ReadFile(folder->File("crp0.bg"));
        baseline = Search(folder->File("crp0.fa"), folder->File("crp0.bg"), {});
        ASSERT_EQ(baseline.status, 0) << baseline.err.substr(0, 2000);
        // The seeded search of the example finds a motif.
        ASSERT_TRUE(Contains(baseline.out, "#id: box_1_1_")) << baseline.out;
    }
    static void TearDownTestSuite() { folder.reset(); }

    static RunResult Search(const std::string& fasta, const std::string& background,
                            const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"-S", "1",  "-n",  "1",  "-r",
                                         "1",  "-f", fasta, "-b", background};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::Run(testsupport::Plovane(), args);
    }

    static void Check(const SamplerCase& c) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("in.fa"), c.fasta ? *c.fasta : ExampleFasta());
        WriteFile(dir.File("model.bg"), c.background ? *c.background : model);
        fs::create_directory(dir.path() / "folder");
        const auto before = Snapshot(dir.path());
        std::vector<std::string> args = {"-S", "1", "-n", "1", "-r", "1"};
        for (const std::string& arg : InFolder(c.args, dir))
            args.push_back(arg);
        const RunResult r = c.fastaOnStandardInput
                                ? RunWithInput(testsupport::Plovane(), args, dir.File("in.fa"))
                                : testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 3000);
        for (const std::string& part : c.errParts) {
            EXPECT_TRUE(Contains(r.err, part)) << "missing: " << part << "\n"
                                               << r.err.substr(0, 3000);
        }
        const auto after = Snapshot(dir.path());
        std::vector<std::string> names;
        for (const auto& [name, content] : c.created) {
            names.push_back(name);
            if (!content.empty() && after.count(name)) {
                EXPECT_EQ(after.at(name), content) << name;
            }
        }
        ExpectOnlyCreated(before, after, names);
        if (c.sameResultAs) {
            TempDir clean;
            WriteFile(clean.File("in.fa"), *c.sameResultAs);
            const RunResult expected = Search(clean.File("in.fa"), folder->File("crp0.bg"), {});
            EXPECT_EQ(expected.status, c.status);
            EXPECT_EQ(r.out, expected.out);
            if (c.warningsAside) {
                EXPECT_EQ(WithoutWarnings(r.err), WithoutWarnings(expected.err));
            } else {
                EXPECT_EQ(r.err, expected.err);
            }
        } else if (c.out) {
            EXPECT_EQ(r.out, *c.out);
        }
    }

    static std::unique_ptr<TempDir> folder;
    static std::string model;
    static RunResult baseline;
};

std::unique_ptr<TempDir> HostileInputSampler::folder;
std::string HostileInputSampler::model;
RunResult HostileInputSampler::baseline;

const std::vector<std::string> kSearch = {"-f", "{dir}/in.fa", "-b", "{dir}/model.bg"};

std::vector<std::string> SearchArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = kSearch;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST_F(HostileInputSampler, SequenceFiles) {
    const std::string example = ExampleFasta();
    // Printed only when the search got past its core phase with sites in several sequences.
    const std::string foundMotif = "Starting convergence step\n";
    const std::vector<SamplerCase> cases = {
        {"empty file", "", {}, kSearch, 255, {kTooFew}, kGffHeader},
        {"no header line", "ACGTACGTACGT\nACGTACGT\n", {}, kSearch, 255, {kTooFew}, kGffHeader},
        {"header only", ">s\n", {}, kSearch, 255, {"Next sequence: s\n", kTooFew}, kGffHeader},
        {"headers only: two empty sequences",
         ">a\n>b\n",
         {},
         kSearch,
         255,
         {"is longer than every sequence (the longest has 0 positions)"},
         kGffHeader},
        {"binary junk without a header",
         BinaryJunk(),
         {},
         kSearch,
         255,
         {"in.fa" + kBinary + "1), not text"},
         kGffHeader},
        {"a device of endless NUL bytes",
         {},
         {},
         {"-f", "/dev/zero", "-b", "{dir}/model.bg"},
         255,
         {"Error: /dev/zero" + kBinary + "1), not text"},
         kGffHeader},
        {"carriage returns as line ends",
         ReplaceAll(example, "\n", "\r"),
         {},
         kSearch,
         255,
         {"Error: the lines of ", kCarriageReturns},
         kGffHeader},
        {"one line of 10 MB as the only sequence",
         SingleLineRecord(kSamplerLineBytes),
         {},
         kSearch,
         255,
         {"Next sequence: huge\n", kTooFew},
         kGffHeader},
        {"NUL bytes in the sequences",
         ExampleWithEvery29th('\0'),
         {},
         kSearch,
         255,
         {kBinary},
         kGffHeader},
        // Other bytes are unknown nucleotides: the search is the one of the same sequences
        // with N in their place.
        {"control bytes in the sequences",
         ExampleWithEvery29th('\x01'),
         {},
         kSearch,
         0,
         {foundMotif},
         "",
         {},
         ExampleWithEvery29th('N')},
        {"CRLF line ends", WithCrlf(example), {}, kSearch, 0, {foundMotif}, "", {}, example},
        {"protein",
         kProtein,
         {},
         kSearch,
         255,
         {kProteinRefusal + "31% of its letters are not nucleotide codes"},
         kGffHeader},
        {"RNA: U is read as T",
         ToRna(example),
         {},
         kSearch,
         0,
         {"Note: ", kRnaNote, foundMotif},
         "",
         {},
         example,
         true},
        // No control character of a header reaches the result file.
        {"control characters after identifiers",
         WithHeaders(example, [](int n) { return ">s" + std::to_string(n) + "\v\x1b[1m x"; }),
         {},
         kSearch,
         0,
         {foundMotif},
         "",
         {},
         WithHeaders(example, [](int n) { return ">s" + std::to_string(n); })},
        {"a background model given as sequences", model, {}, kSearch, 255, {kTooFew}, kGffHeader},
        {"missing sequence file",
         {},
         {},
         {"-f", "{dir}/missing.fa", "-b", "{dir}/model.bg"},
         255,
         {kUnreadableFasta, kTooFew},
         kGffHeader},
        {"a folder given as the sequence file",
         {},
         {},
         {"-f", "{dir}/folder", "-b", "{dir}/model.bg"},
         255,
         {kUnreadableFasta, kTooFew},
         kGffHeader},
    };
    for (const SamplerCase& c : cases)
        Check(c);
}

// The example's model with one line replaced.
std::string ModelWithLine(const std::string& model, const std::string& from,
                          const std::string& to) {
    const std::size_t at = model.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return model.substr(0, at) + to + model.substr(at + from.size());
}

// The first n lines of a text.
std::string FirstLines(const std::string& text, int n) {
    std::size_t end = 0;
    for (int i = 0; i < n && end != std::string::npos; ++i) {
        end = text.find('\n', end);
        if (end != std::string::npos)
            ++end;
    }
    return end == std::string::npos ? text : text.substr(0, end);
}

TEST_F(HostileInputSampler, BackgroundFiles) {
    const std::string format = "--Error-- BackgroundIO(): Uncorrect format of input file: ";
    const std::string matrixFile = "#Veldarine Motif Model\n#\n#ID = box\n#Score = 1\n"
                                   "#W = 1000000000\n#Consensus = ACGT\n"
                                   "0.25\t0.25\t0.25\t0.25\t\n\n";
    std::vector<SamplerCase> cases = {
        {"empty model file", {}, "", kSearch, 255, {format, kBadBackground}, kGffHeader},
        {"sequences given as the model",
         {},
         ">seq\nACGT\n",
         kSearch,
         255,
         {format, kBadBackground},
         kGffHeader},
        {"a matrix file given as the model (W = 10^9)",
         {},
         matrixFile,
         kSearch,
         255,
         {"no \"#Order\" line", kBadBackground},
         kGffHeader},
        {"order 40",
         {},
         ModelWithLine(model, "#Order = 1\n", "#Order = 40\n"),
         kSearch,
         255,
         {"above the largest supported order", kBadBackground},
         kGffHeader},
        {"order -3",
         {},
         ModelWithLine(model, "#Order = 1\n", "#Order = -3\n"),
         kSearch,
         255,
         {kBadBackground},
         kGffHeader},
        {"cut inside a number of the oligo section",
         {},
         model.substr(0, model.find("#oligo frequency\n") + 22),
         kSearch,
         255,
         {"a row of the \"#oligo\" section, ends the file without a line end: the file is cut "
          "short",
          kBadBackground},
         kGffHeader},
        {"missing model file",
         {},
         {},
         {"-f", "{dir}/in.fa", "-b", "{dir}/missing.bg"},
         255,
         {"--Error-- BackgroundIO::BackgroundIO() unable to open file: ", kBadBackground},
         kGffHeader},
        {"a folder given as the model file",
         {},
         {},
         {"-f", "{dir}/in.fa", "-b", "{dir}/folder"},
         255,
         {"--Error-- BackgroundIO::BackgroundIO() unable to open file: ", kBadBackground},
         kGffHeader},
    };
    // A model cut after any of its lines before the last transition row is refused. An
    // order-1 model has 15 + 2R = 23 lines, the last transition row and an empty line last.
    const int lines = 22;
    ASSERT_EQ(FirstLines(model, lines + 1), model);
    for (int n = 0; n < lines; ++n)
        cases.push_back({"model cut after " + std::to_string(n) + " lines",
                         {},
                         FirstLines(model, n),
                         kSearch,
                         255,
                         {kBadBackground},
                         kGffHeader});
    for (const SamplerCase& c : cases)
        Check(c);
}

// The snf line and the first transition row of the example's model.
const std::string kSnfLine = "0.302646\t0.18254\t0.208995\t0.30582\t";
const std::string kFirstRow = "0.350346\t0.191905\t0.17254\t0.285209\t";

TEST_F(HostileInputSampler, BackgroundValuesThatAreNotProbabilities) {
    ASSERT_TRUE(Contains(model, "#snf\n" + kSnfLine + "\n")) << model;
    ASSERT_TRUE(Contains(model, "#transition matrix\n" + kFirstRow + "\n")) << model;
    const std::string oligo = "#oligo frequency\n0.302645\n";
    struct Damage {
        std::string name, from, to, line;
    };
    const std::vector<Damage> damages = {
        {"NaN in the snf line", kSnfLine, "nan\t0.18254\t0.208995\t0.30582\t", ""},
        {"inf in the snf line", kSnfLine, "0.302646\tinf\t0.208995\t0.30582\t", ""},
        {"negative snf value", kSnfLine, "0.302646\t0.18254\t-0.208995\t0.30582\t", ""},
        {"NaN oligo frequency", oligo, "#oligo frequency\nNAN\n", "NAN"},
        {"oligo frequency overflowing single precision", oligo, "#oligo frequency\n1e999\n",
         "1e999"},
        {"negative oligo frequency", oligo, "#oligo frequency\n-0.3\n", "-0.3"},
        {"infinite transition", kFirstRow, "0.350346\t0.191905\t-inf\t0.285209\t", ""},
        {"transition above 1", kFirstRow, "1.5\t0.191905\t0.17254\t0.285209\t", ""},
        {"negative transition", kFirstRow, "0.350346\t-0.191905\t0.17254\t0.285209\t", ""},
    };
    std::vector<SamplerCase> cases;
    for (const Damage& d : damages) {
        // The message quotes the faulty line.
        const std::string line = d.line.empty() ? d.to : d.line;
        cases.push_back({d.name,
                         {},
                         ModelWithLine(model, d.from, d.to),
                         kSearch,
                         255,
                         {"not a probability (a number from 0 to 1) in the line:\n  " + line + "\n",
                          kBadBackground},
                         kGffHeader});
    }
    for (const SamplerCase& c : cases)
        Check(c);
}

// A probability 0 makes the background log-likelihood of a window -inf, and the site weight
// exp(motif - background) infinite or not a number.
TEST_F(HostileInputSampler, BackgroundWithAZeroProbability) {
    std::vector<SamplerCase> cases = {
        {"zero transition",
         {},
         ModelWithLine(model, kFirstRow, "0\t0.5\t0.2\t0.3\t"),
         kSearch,
         255,
         {"probability 0", kBadBackground},
         kGffHeader},
    };
    // The builder gives T the frequency 0 when the sequences hold no T.
    TempDir dir;
    WriteFile(dir.File("noT.fa"), ">s\nAACG\n");
    const RunResult built = testsupport::Run(
        testsupport::Dunsoral(), {"-f", dir.File("noT.fa"), "-b", dir.File("noT.bg"), "-o", "0"});
    ASSERT_EQ(built.status, 0) << built.err;
    ASSERT_TRUE(Contains(ReadFile(dir.File("noT.bg")), "#snf\n0.5\t0.25\t0.25\t0\t\n"));
    cases.push_back({"built from sequences without T",
                     {},
                     ReadFile(dir.File("noT.bg")),
                     kSearch,
                     255,
                     {"probability 0", kBadBackground},
                     kGffHeader});
    for (const SamplerCase& c : cases)
        Check(c);
}

// Encodings, names and pipes: a byte-order mark that hid the first record, blanks after
// '>' that gave every sequence the empty identifier (so that all were left out together and
// the motif was lost), shared identifiers that lose sites without a word, compressed and
// piped input, and compressed input that breaks off.
TEST_F(HostileInputSampler, EncodingsNamesAndPipes) {
    const std::string example = ExampleFasta();
    const std::string gzipped = Gzip(example);
    const std::string foundMotif = "Starting convergence step\n";
    const std::vector<std::string> piped = {"-f", "-", "-b", "{dir}/model.bg"};
    const std::string bare = WithHeaders(example, [](int) { return std::string(">"); });
    const std::string numbered =
        WithHeaders(example, [](int n) { return ">seq" + std::to_string(n); });
    const std::vector<SamplerCase> cases = {
        {"byte-order mark",
         "\xEF\xBB\xBF" + example,
         {},
         kSearch,
         0,
         {foundMotif},
         "",
         {},
         example},
        {"a blank after every '>'",
         ReplaceAll(example, ">", "> "),
         {},
         kSearch,
         0,
         {foundMotif},
         "",
         {},
         example},
        {"headers without a word are named by their place",
         bare,
         {},
         kSearch,
         0,
         {"Next sequence: seq1\n", "--Warning-- FastaIO: 18 sequences of ", foundMotif},
         "",
         {},
         numbered,
         true},
        {"one identifier for all",
         WithHeaders(example, [](int) { return std::string(">dup x"); }),
         {},
         kSearch,
         0,
         {"--Warning-- 18 sequences share the identifier dup; they are left out of the motif "
          "together"},
         std::nullopt},
        {"gzip-compressed", gzipped, {}, kSearch, 0, {foundMotif}, "", {}, example},
        {"standard input", example, {}, piped, 0, {foundMotif}, "", {}, example, false, true},
        {"gzip-compressed on standard input",
         gzipped,
         {},
         piped,
         0,
         {foundMotif},
         "",
         {},
         example,
         false,
         true},
        {"gzip-compressed, cut short",
         gzipped.substr(0, gzipped.size() - 10),
         {},
         kSearch,
         255,
         {kTruncated, kTooFew},
         kGffHeader},
        {"gzip-compressed on standard input, cut short",
         gzipped.substr(0, gzipped.size() * 2 / 3),
         {},
         piped,
         255,
         {kTruncated, kTooFew},
         kGffHeader,
         {},
         std::nullopt,
         false,
         true},
    };
    for (const SamplerCase& c : cases)
        Check(c);
}

// Model files that state one thing and hold another are refused, naming the line.
TEST_F(HostileInputSampler, ModelsThatSayOneThingAndHoldAnother) {
    TempDir dir;
    WriteFile(dir.File("crp0.fa"), ExampleFasta());
    const RunResult built = testsupport::Run(
        testsupport::Dunsoral(), {"-f", dir.File("crp0.fa"), "-b", dir.File("two.bg"), "-o", "2"});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string orderTwo = ReadFile(dir.File("two.bg"));
    std::string repeatedOrder;
    for (int i = 0; i < 2000; ++i)
        repeatedOrder += "#Order = 12\n";
    const std::vector<SamplerCase> cases = {
        {"2,000 '#Order = 12' lines",
         {},
         ModelWithLine(model, "#Order = 1\n", repeatedOrder),
         kSearch,
         255,
         {"line 4 declares the order again (first declared on line 3):\n  #Order = 12\n",
          kBadBackground},
         kGffHeader},
        {"order 1 over order-2 tables",
         {},
         ModelWithLine(orderTwo, "#Order = 2\n", "#Order = 1\n"),
         kSearch,
         255,
         {"line 17 is one row more than the 4 of the \"#oligo\" section that began on line 12",
          kBadBackground},
         kGffHeader},
        {"transition row summing to 3.6",
         {},
         ModelWithLine(model, kFirstRow, "0.9\t0.9\t0.9\t0.9\t"),
         kSearch,
         255,
         {"the transition row on line 19 sums to 3.6, not 1", kBadBackground},
         kGffHeader},
        {"a second snf block",
         {},
         model + "#snf\n" + kSnfLine + "\n",
         kSearch,
         255,
         {"line 24 repeats the \"#snf\" section that began on line 9.", kBadBackground},
         kGffHeader},
        {"last number cut short",
         {},
         model.substr(0, model.size() - 5),
         kSearch,
         255,
         {"line 22, a row of the \"#transition\" section, ends the file without a line end",
          kBadBackground},
         kGffHeader},
    };
    for (const SamplerCase& c : cases)
        Check(c);
}

TEST_F(HostileInputSampler, OutputsAndRepeatedOptions) {
    const std::string gffError = "--Error-- GFFWriter(): Unable to open file ";
    const std::string matrixError = "--Error-- PMWIO(): Unable to open file ";
    const std::string length = "ERROR: motif length should be greater than 1\n";
    const std::vector<SamplerCase> cases = {
        {"result file in a missing folder",
         {},
         {},
         SearchArgs({"-o", "{dir}/no/such/out.gff"}),
         255,
         {gffError},
         ""},
        {"matrix file in a missing folder",
         {},
         {},
         SearchArgs({"-m", "{dir}/no/such/out.mat"}),
         255,
         {matrixError},
         ""},
        {"a folder given as the result file",
         {},
         {},
         SearchArgs({"-o", "{dir}/folder"}),
         255,
         {gffError},
         ""},
        {"a folder given as the matrix file",
         {},
         {},
         SearchArgs({"-m", "{dir}/folder"}),
         255,
         {matrixError},
         ""},
        {"repeated -f: the last one counts",
         {},
         {},
         {"-f", "{dir}/missing.fa", "-f", "{dir}/in.fa", "-b", "{dir}/model.bg"},
         0,
         {},
         baseline.out},
        {"repeated -b: the last one counts",
         {},
         {},
         {"-f", "{dir}/in.fa", "-b", "{dir}/missing.bg", "-b", "{dir}/model.bg"},
         0,
         {},
         baseline.out},
        {"repeated -o: only the last file is written",
         {},
         {},
         SearchArgs({"-o", "{dir}/first.gff", "-o", "{dir}/out.gff"}),
         0,
         {},
         "",
         {{"out.gff", baseline.out}}},
        {"repeated -m: only the last file is written",
         {},
         {},
         SearchArgs({"-m", "{dir}/first.mat", "-m", "{dir}/out.mat"}),
         0,
         {},
         baseline.out,
         {{"out.mat", ""}}},
        {"repeated -S: the last one counts",
         {},
         {},
         SearchArgs({"-S", "5", "-S", "1"}),
         0,
         {},
         baseline.out},
        {"repeated -n: the last one counts",
         {},
         {},
         SearchArgs({"-n", "3", "-n", "1"}),
         0,
         {},
         baseline.out},
        // Each value is checked as it is read: a faulty one is not rescued by a later one.
        {"repeated -w, the first faulty",
         {},
         {},
         SearchArgs({"-w", "1", "-w", "8"}),
         255,
         {length},
         ""},
    };
    for (const SamplerCase& c : cases)
        Check(c);
}

// ---------------------------------------------------------------------------------------
// Records and inputs beyond what the positions of a search or the memory hold
// ---------------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr long long kMiB = 1LL << 20;

// A record of the given number of MiB of ACGT, then a short second record, as gzip members
// one after the other (read as one text): a few megabytes for billions of letters.
std::string HugeRecordGzip(int mebibytes) {
    std::string letters;
    letters.reserve(kMiB);
    while (static_cast<long long>(letters.size()) < kMiB)
        letters += "ACGT";
    const std::string member = Gzip(letters);
    std::string bytes = Gzip(">huge\n");
    bytes.reserve(bytes.size() + member.size() * mebibytes + 64);
    for (int i = 0; i < mebibytes; ++i)
        bytes += member;
    return bytes + Gzip("\n>second\nACGT\n");
}

// Runs a program under an address-space limit (ulimit -v, in KiB).
RunResult RunUnderMemoryLimit(long long kibibytes, const std::string& program,
                              const std::vector<std::string>& args) {
    std::vector<std::string> shellArgs = {"-c", "ulimit -v \"$1\" || exit 99; shift; exec \"$@\"",
                                          "sh", std::to_string(kibibytes), program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return testsupport::Run("/bin/sh", shellArgs);
}

// Temporary output files (".<name>.part-XXXXXX") left in a folder.
std::vector<std::string> LeftoverParts(const fs::path& folder) {
    std::vector<std::string> parts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (Contains(entry.path().filename().string(), ".part-"))
            parts.push_back(entry.path().filename().string());
    return parts;
}

// One record of 2^31 + 2^20 letters, past what an int counts: a search used to take it in
// whole (6.5 GB), see a negative total pass its memory check and abort. It is refused while it
// is read, for the memory (this many letters need far more than most machines have) or, on a
// machine with more, for being longer than a search can index. The model builder counts it.
// The reader of the log goes away mid-run ("... 2>&1 | head -1"): the program ends by SIGPIPE
// as any writer to a closed pipe does, with no temporary file left and earlier files as they
// were; started with SIGPIPE ignored, it runs to the end with the log discarded and writes
// its files whole. Both runs write far more log than a pipe holds, so the reader is gone
// while the files are still being written.
TEST(HostileInputPipes, ALostReaderOfTheLogLeavesNoTemporaryFile) {
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    TempDir dir;
    std::string many;
    unsigned state = 7;
    for (int i = 0; i < 20000; ++i) {
        many += ">s" + std::to_string(i) + "\n";
        for (int p = 0; p < 40; ++p) {
            state = state * 1664525u + 1013904223u;
            many += "ACGT"[state >> 30];
        }
        many += "\n";
    }
    WriteFile(dir.File("many.fa"), many);
    const std::string crp0 = testsupport::SourcePath("examples/crp0.fa");
    ASSERT_EQ(
        testsupport::Run(testsupport::Dunsoral(), {"-f", crp0, "-b", dir.File("crp.bg")}).status,
        0);
    const struct {
        const char* label;
        std::string program;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> outputs; // file, how it starts
    } cases[] = {
        {"Plovane, result file and report",
         testsupport::Plovane(),
         {"-f", crp0, "-b", dir.File("crp.bg"), "-w", "16", "-S", "1", "-r", "40", "-o",
          dir.File("r.gff"), "--html", dir.File("r.html")},
         {{"r.gff", kGffHeader}, {"r.html", "<!DOCTYPE html>"}}},
        {"Dunsoral, model and its export",
         testsupport::Dunsoral(),
         {"-f", dir.File("many.fa"), "-b", dir.File("m.bg"), "--meme-bfile", dir.File("m.meme")},
         {{"m.bg", "#Veldarine Background Model"}, {"m.meme", "#"}}},
    };
    auto leftovers = [&] {
        std::vector<std::string> parts;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".part-") != std::string::npos)
                parts.push_back(entry.path().filename().string());
        return parts;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, start] : c.outputs)
            WriteFile(dir.File(name), "earlier\n");
        for (const bool ignored : {false, true}) {
            SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
            const std::string script = std::string(ignored ? "trap '' PIPE; " : "") +
                                       "exec 3>&1; ( \"$0\" \"$@\" 2>&1; echo \"status $?\" >&3 ) "
                                       "| head -1 >/dev/null";
            std::vector<std::string> args = {"-c", script, c.program};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const RunResult run = testsupport::Run("/bin/sh", args);
            EXPECT_EQ(run.out, ignored ? "status 0\n" : "status 141\n"); // 128 + SIGPIPE
            EXPECT_EQ(leftovers(), std::vector<std::string>());
            for (const auto& [name, start] : c.outputs) {
                const std::string content = ReadFile(dir.File(name));
                if (ignored)
                    EXPECT_EQ(content.rfind(start, 0), 0u) << name << ": " << content.substr(0, 80);
                else
                    EXPECT_EQ(content, "earlier\n") << name;
            }
        }
    }
}

TEST(HostileInputHuge, ARecordOfMoreLettersThanAnIntCounts) {
    TempDir dir;
    WriteFile(dir.File("huge.fa.gz"), HugeRecordGzip(2049));
    WriteFile(dir.File("crp0.fa"), ReadFile(testsupport::SourcePath("examples/crp0.fa")));
    const RunResult built = testsupport::Run(
        testsupport::Dunsoral(), {"-f", dir.File("crp0.fa"), "-b", dir.File("crp0.bg"), "-q"});
    ASSERT_EQ(built.status, 0) << built.err;

    const RunResult searched = testsupport::Run(
        testsupport::Plovane(), {"--discover", "-S", "1", "-f", dir.File("huge.fa.gz"), "-b",
                                 dir.File("crp0.bg"), "-o", dir.File("out.gff")});
    EXPECT_EQ(searched.signal, 0);
    EXPECT_EQ(searched.status, 255) << searched.err;
    const bool refusedForMemory = Contains(searched.err, "Error: the search needs about ") &&
                                  Contains(searched.err, " MB of memory for at least ");
    const bool refusedForLength =
        Contains(searched.err, "Error: record 1 (huge) of " + dir.File("huge.fa.gz") +
                                   " is longer than 1073741823 letters");
    EXPECT_TRUE(refusedForMemory || refusedForLength) << searched.err;
    EXPECT_FALSE(fs::exists(dir.File("out.gff")));
    EXPECT_TRUE(LeftoverParts(dir.path()).empty());

    const RunResult counted =
        testsupport::Run(testsupport::Dunsoral(), {"-f", dir.File("huge.fa.gz"), "-b",
                                                   dir.File("huge.bg"), "-o", "1", "-q"});
    ASSERT_EQ(counted.status, 0) << counted.err;
    const std::string model = ReadFile(dir.File("huge.bg"));
    // ACGT over and over: every nucleotide a quarter, and each followed by the next.
    EXPECT_TRUE(Contains(model, "#snf\n0.25\t0.25\t0.25\t0.25\t\n")) << model;
    std::istringstream rows(model.substr(model.find("#transition matrix\n") + 19));
    for (int from = 0; from < 4; ++from) {
        SCOPED_TRACE(from);
        for (int to = 0; to < 4; ++to) {
            double probability = -1;
            rows >> probability;
            if (to == (from + 1) % 4) {
                EXPECT_EQ(probability, 1.0);
            } else {
                EXPECT_GE(probability, 0.0);
                EXPECT_LT(probability, 1e-9);
            }
        }
    }
}

// Under an address-space limit (ulimit -v) a program used to abort on std::bad_alloc (status
// 134), leaving its temporary output file behind. Now: an input too large for the limit is
// refused while it is read; memory that runs out anyway ends the program with a message and
// status 255; no temporary file is left and an earlier output stays as it was. Sanitizer
// builds cannot run under such a limit.
TEST(HostileInputHuge, MemoryLimitsEndInAMessageNotAnAbort) {
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    TempDir dir;
    WriteFile(dir.File("huge.fa.gz"), HugeRecordGzip(1024));
    WriteFile(dir.File("crp0.fa"), ReadFile(testsupport::SourcePath("examples/crp0.fa")));
    const RunResult built = testsupport::Run(
        testsupport::Dunsoral(), {"-f", dir.File("crp0.fa"), "-b", dir.File("crp0.bg"), "-q"});
    ASSERT_EQ(built.status, 0) << built.err;
    WriteFile(dir.File("motif.meme"), "MEME version 4\n\nALPHABET= ACGT\n\nMOTIF m1\n"
                                      "letter-probability matrix: alength= 4 w= 4\n"
                                      "0.7 0.1 0.1 0.1\n0.1 0.7 0.1 0.1\n"
                                      "0.1 0.1 0.7 0.1\n0.1 0.1 0.1 0.7\n");
    const std::string earlier = "an earlier file\n";
    WriteFile(dir.File("out.gff"), earlier);
    WriteFile(dir.File("out.bg"), earlier);

    struct Case {
        std::string name, program;
        std::vector<std::string> args;
        long long kibibytes;
        std::vector<std::string> errParts;
    };
    const std::vector<Case> cases = {
        {"1 GiB of letters under 1 GiB",
         testsupport::Plovane(),
         {"-S", "1", "-f", "{dir}/huge.fa.gz", "-b", "{dir}/crp0.bg", "-o", "{dir}/out.gff"},
         1 << 20,
         {" MB of memory for at least ", "search fewer or shorter sequences"}},
        // The control set and the files a scan reads are refused as they are read, too.
        {"1 GiB of control letters under 1 GiB",
         testsupport::Plovane(),
         // Two threads: on every core of a large machine, what the threads reserve under
         // the limit is refused before the control set is read.
         {"--discover", "-S", "1", "--threads", "2", "-f", "{dir}/crp0.fa", "--control",
          "{dir}/huge.fa.gz", "-b", "{dir}/crp0.bg", "-o", "{dir}/out.gff"},
         1 << 20,
         {" MB of memory for at least ", "search fewer or shorter sequences"}},
        {"1 GiB of letters to scan under 1 GiB",
         testsupport::Plovane(),
         {"--scan", "{dir}/motif.meme", "-f", "{dir}/huge.fa.gz", "-b", "{dir}/crp0.bg", "-o",
          "{dir}/out.gff"},
         1 << 20,
         {" MB of memory for at least "}},
        {"1 GiB of control letters to scan under 1 GiB",
         testsupport::Plovane(),
         {"--scan", "{dir}/motif.meme", "-f", "{dir}/crp0.fa", "--control", "{dir}/huge.fa.gz",
          "-b", "{dir}/crp0.bg", "-o", "{dir}/out.gff"},
         1 << 20,
         {" MB of memory for at least "}},
        {"order-12 tables under 400 MB",
         testsupport::Dunsoral(),
         {"-f", "{dir}/crp0.fa", "-b", "{dir}/out.bg", "-o", "12"},
         400 << 10,
         {"Error: out of memory: Dunsoral could not get the memory it needs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunUnderMemoryLimit(c.kibibytes, c.program, InFolder(c.args, dir));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 255) << r.err.substr(0, 2000);
        for (const std::string& part : c.errParts)
            EXPECT_TRUE(Contains(r.err, part)) << "missing: " << part << "\n"
                                               << r.err.substr(0, 2000);
        EXPECT_EQ(ReadFile(dir.File("out.gff")), earlier);
        EXPECT_EQ(ReadFile(dir.File("out.bg")), earlier);
        EXPECT_TRUE(LeftoverParts(dir.path()).empty());
    }

    // Discovery on two threads from "too little to start" to "enough": every run ends with a
    // status, 0 or a refusal. The estimate counts what the threads reserve, so most limits
    // are refused up front; where memory still runs out past the checks (in a worker thread,
    // or no thread to be had), the program says so.
    int refused = 0;
    for (long long megabytes : {8, 10, 12, 15, 20, 25, 30, 40, 60}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        // Under a limit this tight the program may not even start (the loader or the C++
        // runtime's own start-up giving up before main): that is no fault of the search.
        if (RunUnderMemoryLimit(megabytes << 10, testsupport::Plovane(), {"--version"}).status != 0)
            continue;
        const RunResult r = RunUnderMemoryLimit(megabytes << 10, testsupport::Plovane(),
                                                {"--discover", "-S", "1", "--threads", "2", "-f",
                                                 dir.File("crp0.fa"), "-b", dir.File("crp0.bg"),
                                                 "-o", dir.File("out.gff")});
        EXPECT_EQ(r.signal, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        if (Contains(r.err, "error while loading shared libraries"))
            continue; // too little for the program to start at all
        EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status;
        if (r.status == 255) {
            EXPECT_TRUE(Contains(r.err, "Error: ")) << r.err;
        }
        refused += Contains(r.err, "Error: out of memory: the search could not get") ||
                   Contains(r.err, " MB of memory for ");
        EXPECT_TRUE(LeftoverParts(dir.path()).empty());
        if (r.status == 0)
            WriteFile(dir.File("out.gff"), earlier);
        EXPECT_EQ(ReadFile(dir.File("out.gff")), earlier);
    }
    EXPECT_GT(refused, 0);
}

} // namespace
