// Scanning known motifs through the program (Plovane --scan): planted sites found at their
// coordinates in every output, the strands asked for, the calling rules, refusals, and the
// accuracy of the default calls on a planted set with motifs that are not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MotifCollections.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

using Matrix = std::vector<std::array<double, 4>>;

struct PlantedSite {
    int sequence;
    int leftmost; // 0-based on the input strand
    bool forward;
    int motif;
};

struct PlantedSet {
    std::vector<std::string> ids;
    std::vector<std::string> letters;
    std::vector<PlantedSite> sites;
};

int Draw(std::mt19937& random, const std::array<double, 4>& probabilities) {
    const double u = std::generate_canonical<double, 32>(random);
    double running = 0.0;
    for (int c = 0; c < 3; ++c) {
        running += probabilities[c];
        if (u < running)
            return c;
    }
    return 3;
}

std::string ReverseComplement(const std::string& text) {
    std::string out(text.rbegin(), text.rend());
    for (char& c : out)
        c = "TGCA"[std::string("ACGT").find(c)];
    return out;
}

// A strong-ish motif: each position holds one letter with probability `strength`.
Matrix ConsensusMatrix(const std::string& consensus, double strength) {
    Matrix matrix;
    for (char letter : consensus) {
        std::array<double, 4> row;
        row.fill((1.0 - strength) / 3.0);
        row[std::string("ACGT").find(letter)] = strength;
        matrix.push_back(row);
    }
    return matrix;
}

// Sequences of an order-1 chain that favours some letter pairs (as DNA does: a p-value of
// independent letters does not describe it), each motif planted in a share of them, on a
// random strand, never two sites overlapping. Identifiers are genome intervals.
PlantedSet MakePlanted(unsigned seed, int sequences, int length, const std::vector<Matrix>& motifs,
                       double share) {
    std::mt19937 random(seed);
    const std::array<std::array<double, 4>, 4> chain = {{{0.36, 0.16, 0.24, 0.24},
                                                         {0.30, 0.28, 0.06, 0.36},
                                                         {0.26, 0.24, 0.28, 0.22},
                                                         {0.20, 0.22, 0.26, 0.32}}};
    PlantedSet set;
    for (int i = 0; i < sequences; ++i) {
        std::string text;
        int previous = 0;
        for (int p = 0; p < length; ++p) {
            previous = Draw(random, chain[previous]);
            text.push_back("ACGT"[previous]);
        }
        std::vector<std::pair<int, int>> taken;
        for (int m = 0; m < static_cast<int>(motifs.size()); ++m) {
            if (std::generate_canonical<double, 32>(random) >= share)
                continue;
            const int width = static_cast<int>(motifs[m].size());
            int at = 0;
            bool free = false;
            for (int attempt = 0; attempt < 50 && !free; ++attempt) {
                at = static_cast<int>(random() % static_cast<unsigned>(length - width + 1));
                free = std::none_of(taken.begin(), taken.end(), [&](const auto& t) {
                    return at < t.first + t.second && t.first < at + width;
                });
            }
            if (!free)
                continue;
            taken.emplace_back(at, width);
            std::string site;
            for (const auto& row : motifs[m])
                site.push_back("ACGT"[Draw(random, row)]);
            const bool forward = random() % 2 == 0;
            text.replace(at, width, forward ? site : ReverseComplement(site));
            set.sites.push_back({i, at, forward, m});
        }
        const int start = 10000 * (i + 1);
        set.ids.push_back("chr2:" + std::to_string(start) + "-" + std::to_string(start + length));
        set.letters.push_back(text);
    }
    return set;
}

std::string Fasta(const PlantedSet& set) {
    std::string text;
    for (std::size_t i = 0; i < set.ids.size(); ++i)
        text += ">" + set.ids[i] + "\n" + set.letters[i] + "\n";
    return text;
}

std::string MemeFile(const std::vector<std::pair<std::string, Matrix>>& motifs) {
    std::string text = "MEME version 4\n\nALPHABET= ACGT\n\nstrands: + -\n\n";
    for (const auto& [id, matrix] : motifs) {
        text += "MOTIF " + id + " factor_" + id + "\n";
        text += "letter-probability matrix: alength= 4 w= " + std::to_string(matrix.size()) + "\n";
        for (const auto& row : matrix) {
            char line[128];
            std::snprintf(line, sizeof line, " %.6f %.6f %.6f %.6f\n", row[0], row[1], row[2],
                          row[3]);
            text += line;
        }
        text += "\n";
    }
    return text;
}

using testsupport::Lines;

using testsupport::Fields;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A called site of a result file.
struct Call {
    std::string motif;
    std::string sequence;
    long long first, last;
    bool forward;
};

std::vector<Call> ResultCalls(const std::string& text) {
    std::vector<Call> calls;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line);
        const std::size_t quote = f[8].find('"');
        const std::string motif = f[8].substr(quote + 1, f[8].find('"', quote + 1) - quote - 1);
        calls.push_back({motif, f[0], std::stoll(f[3]), std::stoll(f[4]), f[6] == "+"});
    }
    return calls;
}

class ScanProgram : public testing::Test {
  protected:
    void SetUp() override {
        // The consensus itself planted: every site scores the motif's best.
        planted = MakePlanted(11, 40, 300, {ConsensusMatrix(kConsensus, 1.0)}, 0.5);
        WriteFile(dir.File("input.fa"), Fasta(planted));
        WriteFile(dir.File("motifs.meme"),
                  MemeFile({{"PLANTED", kMotif}, {"ABSENT", ConsensusMatrix(kAbsent, 0.9)}}));
    }

    RunResult Scan(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--scan", dir.File("motifs.meme"),
                                         "-f",     dir.File("input.fa"),
                                         "-o",     dir.File("out.gff")};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::Run(testsupport::Plovane(), args);
    }

    const std::string kConsensus = "TTGACGTCAGGC";
    const std::string kAbsent = "GGCCAATTGCAT";
    const Matrix kMotif = ConsensusMatrix(kConsensus, 0.91);
    TempDir dir;
    PlantedSet planted;
};

TEST_F(ScanProgram, FindsThePlantedSitesAtTheirPlaceInEveryOutput) {
    const RunResult run = Scan({"--gff3", dir.File("out.gff3"), "--bed", dir.File("out.bed"),
                                "--html", dir.File("out.html")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string result = ReadFile(dir.File("out.gff"));
    const std::vector<Call> calls = ResultCalls(result);
    const int width = static_cast<int>(kConsensus.size());

    std::set<std::string> withSite;
    for (const Call& call : calls)
        withSite.insert(call.sequence);
    // One comment line per motif, with its name, counts, enrichment and rule.
    int comments = 0;
    for (const std::string& line : Lines(result)) {
        if (line.rfind("#id: ", 0) != 0)
            continue;
        ++comments;
        EXPECT_TRUE(Contains(line, "\tname: factor_")) << line;
        EXPECT_TRUE(Contains(line, "\tsequences searched: 40\t")) << line;
        // By default each motif is called at the score where it is most enriched, and the
        // motif that is not there, not at all.
        EXPECT_TRUE(Contains(line, line.rfind("#id: PLANTED\t", 0) == 0
                                       ? "\tthreshold: score>="
                                       : "\tthreshold: not enriched (E "))
            << line;
        EXPECT_TRUE(Contains(line, "\tcontrol: shuffled")) << line;
        if (line.rfind("#id: PLANTED\t", 0) == 0) {
            EXPECT_TRUE(Contains(line, "\tsequences: " + std::to_string(withSite.size()) +
                                           "\tinstances: " + std::to_string(calls.size()) + "\t"))
                << line;
            EXPECT_TRUE(Contains(line, "\tcontrol sequences: ")) << line;
        }
    }
    EXPECT_EQ(comments, 2);
    EXPECT_TRUE(Contains(run.err, "PLANTED factor_PLANTED: " + std::to_string(calls.size()) +
                                      " sites in " + std::to_string(withSite.size()) +
                                      " of 40 sequences"))
        << run.err;
    // Hardly any call but the planted sites.
    EXPECT_LE(calls.size(), planted.sites.size() + 2);

    const std::string gff3 = ReadFile(dir.File("out.gff3"));
    const std::string bed = ReadFile(dir.File("out.bed"));
    for (const PlantedSite& site : planted.sites) {
        SCOPED_TRACE(planted.ids[site.sequence] + " at " + std::to_string(site.leftmost));
        const auto found = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
            return call.motif == "PLANTED" && call.sequence == planted.ids[site.sequence] &&
                   call.first == site.leftmost + 1 && call.last == site.leftmost + width;
        });
        ASSERT_NE(found, calls.end());
        EXPECT_EQ(found->forward, site.forward);
        // Genome coordinates in the browser files: the interval's start plus the offset.
        const long long genome = 10000LL * (site.sequence + 1) + site.leftmost;
        EXPECT_TRUE(Contains(gff3, "chr2\tPlovane\tsequence_motif\t" + std::to_string(genome + 1) +
                                       "\t" + std::to_string(genome + width) + "\t"))
            << gff3;
        EXPECT_TRUE(Contains(bed, "chr2\t" + std::to_string(genome) + "\t" +
                                      std::to_string(genome + width) + "\tPLANTED\t"));
    }
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const Call& call) { return call.motif == "ABSENT"; }),
              0);
    // Every GFF3 site carries its p-value and q-value.
    int siteLines = 0;
    for (const std::string& line : Lines(gff3)) {
        if (line.empty() || line[0] == '#')
            continue;
        ++siteLines;
        EXPECT_TRUE(Contains(line, ";pvalue=") && Contains(line, ";qvalue=")) << line;
    }
    EXPECT_EQ(siteLines, static_cast<int>(calls.size()));
    const std::string html = ReadFile(dir.File("out.html"));
    EXPECT_TRUE(Contains(html, "PLANTED"));
    EXPECT_TRUE(Contains(html, "q-value"));
}

// Ids and names come from the motif file as they are: a tab or carriage return in them must
// not split the comment line into fields or lines of its own, and motifs that share an id
// are renamed apart from every id of the file ("X, X, X_2": the second X must not become
// X_2).
TEST_F(ScanProgram, MotifIdsStayUniqueAndEveryNameStaysOneField) {
    std::string jaspar;
    const struct {
        const char* header;
    } motifs[] = {{">X fac\ttor\rname"}, {">X plain"}, {">X_2 plain"}, {">Y\rZ plain"}};
    for (const auto& motif : motifs) {
        jaspar += std::string(motif.header) + "\n";
        for (int c = 0; c < 4; ++c) {
            jaspar += std::string(1, "ACGT"[c]) + " [";
            for (const auto& row : kMotif)
                jaspar += " " + std::to_string(static_cast<int>(std::lround(row[c] * 100)));
            jaspar += " ]\n";
        }
    }
    WriteFile(dir.File("shared.jaspar"), jaspar);
    const RunResult run =
        testsupport::Run(testsupport::Plovane(), {"--scan", dir.File("shared.jaspar"), "-f",
                                                  dir.File("input.fa"), "-o", dir.File("out.gff")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string result = ReadFile(dir.File("out.gff"));
    EXPECT_EQ(result.find('\r'), std::string::npos);
    std::vector<std::string> ids, names;
    for (const std::string& line : Lines(result)) {
        if (line.rfind("#id: ", 0) != 0)
            continue;
        const std::vector<std::string> fields = Fields(line);
        ASSERT_GE(fields.size(), 2u) << line;
        ids.push_back(fields[0].substr(5));
        names.push_back(fields[1]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"X", "X_3", "X_2", "Y_Z"}));
    EXPECT_EQ(names, (std::vector<std::string>{"name: fac_tor_name", "name: plain", "name: plain",
                                               "name: plain"}));
    // Each site line names its motif by the same id.
    std::set<std::string> siteIds;
    for (const Call& call : ResultCalls(result))
        siteIds.insert(call.motif);
    EXPECT_EQ(siteIds, (std::set<std::string>{"X", "X_3", "X_2", "Y_Z"}));
}

TEST_F(ScanProgram, StrandsAndCallingRules) {
    struct Case {
        std::vector<std::string> options;
        std::string threshold; // in the comment lines
        bool reverseSites;     // sites on the reverse strand called
    };
    const std::vector<Case> cases = {
        {{"-s", "0"}, "score>=", false},          {{"-s", "1"}, "score>=", true},
        {{"--fdr", "0.05"}, "q<=0.05", true},     {{"--fdr", "0.2"}, "q<=0.2", true},
        {{"--pvalue", "1e-5"}, "p<=1e-05", true}, {{"--control", "CONTROL"}, "score>=", true},
    };
    WriteFile(dir.File("control.fa"), Fasta(MakePlanted(12, 200, 300, {}, 0.0)));
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        for (std::string& option : options)
            if (option == "CONTROL")
                option = dir.File("control.fa");
        SCOPED_TRACE(options[0] + " " + options[1]);
        const RunResult run = Scan(options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string result = ReadFile(dir.File("out.gff"));
        EXPECT_TRUE(Contains(result, "\tthreshold: " + c.threshold)) << result;
        const std::vector<Call> calls = ResultCalls(result);
        // Every planted site of the strands scanned, each where it was planted.
        for (const PlantedSite& site : planted.sites) {
            const bool found = std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
                return call.sequence == planted.ids[site.sequence] &&
                       call.first == site.leftmost + 1 && call.forward == site.forward;
            });
            EXPECT_EQ(found, site.forward || c.reverseSites)
                << planted.ids[site.sequence] << " " << site.leftmost;
        }
        if (!c.reverseSites) {
            EXPECT_TRUE(std::all_of(calls.begin(), calls.end(),
                                    [](const Call& call) { return call.forward; }));
        }
        if (options[0] == "--control") {
            EXPECT_TRUE(Contains(result, "\tcontrol: " + dir.File("control.fa"))) << result;
        }
    }
}

TEST_F(ScanProgram, RefusesWhatItCannotScanAndWritesNothing) {
    WriteFile(dir.File("damaged.meme"),
              "MEME version 4\n\nMOTIF X\nletter-probability matrix: alength= 4 w= 2\n"
              " 0.5 0.5 0.5 0.5\n 0.25 0.25 0.25 0.25\n");
    WriteFile(dir.File("empty.fa"), "");
    // A TRANSFAC record, then a JASPAR motif: once read as TRANSFAC alone, without a word.
    WriteFile(dir.File("mixed.txt"), "AC  M1\nP0 A C G T\n01 1 1 1 1\n//\n>MA1 X\nA [1]\nC "
                                     "[1]\nG [1]\nT [1]\n");
    struct Case {
        std::vector<std::string> args; // FILE(name) stands for a file of the folder
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--scan", "FILE(missing.meme)", "-f", "FILE(input.fa)"}, "missing.meme"},
        {{"--scan", "FILE(damaged.meme)", "-f", "FILE(input.fa)"}, "damaged.meme line 5"},
        {{"--scan", "FILE(mixed.txt)", "-f", "FILE(input.fa)"},
         "mixed.txt line 5: the file is read as TRANSFAC from its start, but this line is of "
         "another motif format"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(empty.fa)"}, "holds no sequence"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--control", "FILE(empty.fa)"},
         "control set"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--discover"},
         "Error: --scan and --discover are two modes"},
        {{"--discover", "--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)"},
         "Error: --scan and --discover are two modes"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "-w", "8"},
         "Error: -w does not apply to --scan"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "-S", "3"},
         "Error: -S does not apply to --scan"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--posterior", "0.5"},
         "Error: --posterior does not apply to --scan"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--meme", "FILE(x.meme)"},
         "Error: --meme does not apply to --scan"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--width", "6-8"},
         "Error: --width does not apply to --scan"},
        {{"-f", "FILE(input.fa)", "--pvalue", "0.001", "-b", "FILE(x.bg)"},
         "Error: --pvalue calls the sites of known motifs: add --scan"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--pvalue", "0"},
         "--pvalue (0) should be a number above 0 and at most 1"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--pvalue", "1e-4", "--fdr",
          "0.1"},
         "Error: --pvalue and --fdr are two ways"},
        {{"--scan", "-", "-f", "-"}, "can be read from standard input"},
        {{"--scan", "FILE(motifs.meme)"}, "Error: no sequence file given"},
        {{"--scan", "FILE(motifs.meme)", "-f", "FILE(input.fa)", "--html", "FILE(motifs.meme)"},
         "is the same file as the motif file (--scan)"},
    };
    const std::string before = ReadFile(dir.File("motifs.meme"));
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg.rfind("FILE(", 0) == 0 ? dir.File(arg.substr(5, arg.size() - 6))
                                                      : arg);
        args.push_back("-o");
        args.push_back(dir.File("refused.gff"));
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("refused.gff")));
    }
    EXPECT_EQ(ReadFile(dir.File("motifs.meme")), before);
}

// Recall and precision of site calls (a call is right when it overlaps a planted site of its
// own motif by at least half a width), pooled over the motifs scanned.
struct Accuracy {
    int found = 0, planted = 0, correct = 0, calls = 0;
    double Recall() const { return planted ? static_cast<double>(found) / planted : 0.0; }
    double Precision() const { return calls ? static_cast<double>(correct) / calls : 1.0; }
};

Accuracy Measure(const std::vector<Call>& calls, const PlantedSet& set,
                 const std::vector<std::string>& names, int width) {
    auto overlap = [width](const Call& call, const PlantedSite& site) {
        const long long shared = std::min<long long>(call.last, site.leftmost + width) -
                                 std::max<long long>(call.first - 1, site.leftmost);
        return 2 * shared >= width;
    };
    Accuracy accuracy;
    accuracy.planted = static_cast<int>(set.sites.size());
    accuracy.calls = static_cast<int>(calls.size());
    for (const PlantedSite& site : set.sites)
        accuracy.found += std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
            return call.motif == names[site.motif] && call.sequence == set.ids[site.sequence] &&
                   overlap(call, site);
        });
    for (const Call& call : calls)
        accuracy.correct += std::any_of(set.sites.begin(), set.sites.end(), [&](const auto& s) {
            return call.motif == names[s.motif] && call.sequence == set.ids[s.sequence] &&
                   overlap(call, s);
        });
    return accuracy;
}

// Three motifs of moderate strength planted in 30% of 300 sequences, scanned together with
// twelve motifs that are not there, as a user scans a collection. The default finds every
// planted site p < 1e-4 finds (an enriched motif is called at least down to that p-value),
// and calls nothing of the motifs that are not there, which p < 1e-4 calls by chance.
TEST(ScanAccuracy, DefaultCallsFindWhatAFixedPValueFindsAndKeepPrecisionHigh) {
    const std::vector<std::string> consensi = {"TGACGTCATTGC", "CAGGAAGTGACT", "GATAAGGCTTAC"};
    std::vector<Matrix> motifs;
    std::vector<std::pair<std::string, Matrix>> file;
    std::vector<std::string> names;
    for (std::size_t m = 0; m < consensi.size(); ++m) {
        motifs.push_back(ConsensusMatrix(consensi[m], 0.85));
        names.push_back("M" + std::to_string(m));
        file.push_back({names.back(), motifs.back()});
    }
    std::mt19937 random(5);
    for (int d = 0; d < 12; ++d) {
        std::string consensus;
        for (int k = 0; k < 12; ++k)
            consensus.push_back("ACGT"[random() % 4]);
        file.push_back({"DECOY" + std::to_string(d), ConsensusMatrix(consensus, 0.85)});
    }
    const PlantedSet set = MakePlanted(21, 300, 500, motifs, 0.3);
    TempDir dir;
    WriteFile(dir.File("input.fa"), Fasta(set));
    WriteFile(dir.File("motifs.meme"), MemeFile(file));
    auto measure = [&](std::vector<std::string> rule) {
        std::vector<std::string> args = {
            "--scan", dir.File("motifs.meme"), "-f", dir.File("input.fa"),
            "-o",     dir.File("out.gff"),     "-q"};
        args.insert(args.end(), rule.begin(), rule.end());
        const RunResult run = testsupport::Run(testsupport::Plovane(), args);
        EXPECT_EQ(run.status, 0) << run.err;
        return Measure(ResultCalls(ReadFile(dir.File("out.gff"))), set, names, 12);
    };
    const Accuracy byDefault = measure({});
    const Accuracy byPValue = measure({"--pvalue", "1e-4"});
    RecordProperty("default_recall", std::to_string(byDefault.Recall()));
    RecordProperty("default_precision", std::to_string(byDefault.Precision()));
    RecordProperty("p1e-4_recall", std::to_string(byPValue.Recall()));
    RecordProperty("p1e-4_precision", std::to_string(byPValue.Precision()));
    EXPECT_GE(byDefault.Recall(), byPValue.Recall()) << byDefault.found << "/" << byDefault.planted;
    EXPECT_GE(byDefault.Recall(), 0.7) << byDefault.found << "/" << byDefault.planted;
    EXPECT_GE(byDefault.Precision(), 0.65) << byDefault.correct << "/" << byDefault.calls;
    EXPECT_GT(byDefault.Precision(), byPValue.Precision() + 0.2);
}

} // namespace

namespace {

// --enrichment ranks the database: the planted motif first and significant, the absent one
// after it and not, both named; standard error leads with the same ranking. Only a scan
// ranks known motifs.
TEST_F(ScanProgram, EnrichmentTableRanksThePlantedMotifFirst) {
    const RunResult run = Scan({"--enrichment", dir.File("rank.tsv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("rank.tsv")));
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> header = Fields(lines[0]);
    const std::vector<std::string> first = Fields(lines[1]);
    const std::vector<std::string> second = Fields(lines[2]);
    ASSERT_EQ(first.size(), header.size());
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    ASSERT_LT(column("E_value"), header.size());
    EXPECT_EQ(first[column("motif_id")], "PLANTED");
    EXPECT_EQ(first[column("motif_name")], "factor_PLANTED");
    EXPECT_LT(std::stod(first[column("E_value")]), 1e-5);
    EXPECT_EQ(second[column("motif_id")], "ABSENT");
    EXPECT_GT(std::stod(second[column("E_value")]), 0.05);
    EXPECT_TRUE(Contains(run.err, "Known motifs by enrichment")) << run.err;
    EXPECT_TRUE(Contains(run.err, "1. PLANTED factor_PLANTED")) << run.err;

    const RunResult refused =
        testsupport::Run(testsupport::Plovane(), {"-f", dir.File("input.fa"), "--discover",
                                                  "--enrichment", dir.File("other.tsv")});
    EXPECT_EQ(refused.status, 255);
    EXPECT_TRUE(
        Contains(refused.err, "Error: --enrichment calls the sites of known motifs: add --scan"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.tsv")));
}

// Against shuffled copies a database's motifs are tested with an allowance for what real DNA
// holds beyond its copies, measured across them. Sequences of a Markov chain hold nothing of
// the kind: the spread measured is small and the planted motif stays first and certain; a
// control set, real DNA of its own, is tested without it.
TEST_F(ScanProgram, ShuffledCopiesAllowanceIsMeasuredAcrossTheDatabase) {
    const PlantedSet input = MakePlanted(21, 300, 250, {ConsensusMatrix(kConsensus, 0.9)}, 0.3);
    WriteFile(dir.File("many.fa"), Fasta(input));
    WriteFile(dir.File("other.fa"), Fasta(MakePlanted(22, 300, 250, {}, 0.0)));
    std::vector<std::pair<std::string, Matrix>> motifs = {{"PLANTED", kMotif}};
    std::mt19937 random(7);
    for (int k = 0; k < 119; ++k) {
        std::string consensus;
        for (int p = 0; p < 8 + k % 5; ++p)
            consensus.push_back("ACGT"[random() % 4]);
        motifs.emplace_back("R" + std::to_string(k), ConsensusMatrix(consensus, 0.7));
    }
    WriteFile(dir.File("many.meme"), MemeFile(motifs));
    const std::vector<std::string> args = {
        "--scan", dir.File("many.meme"), "-f",           dir.File("many.fa"),
        "-o",     dir.File("many.gff"),  "--enrichment", dir.File("many.tsv")};

    const RunResult run = testsupport::Run(testsupport::Plovane(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string measured = "measured across the 120 motifs: spread ";
    const std::size_t at = run.err.find(measured);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_LT(std::stod(run.err.substr(at + measured.size())), 0.3) << run.err;
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("many.tsv")));
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> header = Fields(lines[0]);
    const std::vector<std::string> first = Fields(lines[1]);
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    ASSERT_LT(column("E_value"), first.size());
    EXPECT_EQ(first[column("motif_id")], "PLANTED");
    EXPECT_LT(std::stod(first[column("E_value")]), 1e-10);

    std::vector<std::string> withControl = args;
    withControl.insert(withControl.end(), {"--control", dir.File("other.fa")});
    const RunResult controlled = testsupport::Run(testsupport::Plovane(), withControl);
    ASSERT_EQ(controlled.status, 0) << controlled.err;
    EXPECT_FALSE(Contains(controlled.err, "Real DNA's excess")) << controlled.err;
}

} // namespace

namespace {

// The shipped collections by their short name: read from beside the program for a scan and a
// comparison alike, while a file of the user's with that name is read in their place.
TEST(MotifCollections, AShortNameReadsTheShippedCollectionUnlessAFileHasIt) {
    TempDir dir;
    const std::string crp = testsupport::SourcePath("examples/crp0.fa");
    const RunResult scanned = testsupport::Run(
        testsupport::Plovane(), {"--scan", "jaspar2024-fungi", "-f", crp, "-o", dir.File("s.gff")});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_TRUE(Contains(scanned.err, "Read 178 motifs (TRANSFAC)")) << scanned.err;

    const RunResult compared = testsupport::Run(
        testsupport::Plovane(),
        {"--discover", "-S", "1", "-w", "16", "-n", "1", "--threads", "1", "-f", crp, "--compare",
         "jaspar2024-vertebrates", "--matches", dir.File("m.tsv"), "-o", dir.File("d.gff")});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_TRUE(Contains(compared.err, "879 known motifs")) << compared.err;

    // A file of that name in the working folder is what the user means; a name that is
    // neither stays as given, so that its reading says it cannot be opened.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    EXPECT_NE(ResolveMotifSource("jaspar2024-fungi"), "jaspar2024-fungi");
    WriteFile(dir.File("jaspar2024-fungi"), "a file of the user's\n");
    EXPECT_EQ(ResolveMotifSource("jaspar2024-fungi"), "jaspar2024-fungi");
    EXPECT_EQ(ResolveMotifSource("jaspar1999-martians"), "jaspar1999-martians");
    EXPECT_EQ(ResolveMotifSource("-"), "-");
    std::filesystem::current_path(before);
}

} // namespace
