// Searches on windows cut from a genome (--genome, --peaks, --size), through the program as
// users run it: a small genome is made with a motif planted beside the summits of its peaks;
// discovery and a scan find it, and every site they export (BED, GFF3) holds, on the genome,
// the letters the site reports (checked against the genome the test made, and with bedtools
// getfasta -s where it is installed); the same searches on the windows cut by hand (a FASTA
// with the same names) give the same motifs and sites byte for byte; faulty peaks, genomes and
// option pairs are refused with one clear line and leave the outputs as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::Fields;
using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

RunResult Plovane(const std::vector<std::string>& args) {
    return testsupport::Run(testsupport::Plovane(), args);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr const char* kMotif = "GGGATTACCA";
constexpr long long kWindow = 100;

// A MEME file of the planted motif, for the scans.
std::string MotifFile() {
    std::string text = "MEME version 4\n\nALPHABET= ACGT\n\nstrands: + -\n\nMOTIF planted\n"
                       "letter-probability matrix: alength= 4 w= 10\n";
    for (const char* letter = kMotif; *letter != '\0'; ++letter) {
        const std::string order = "ACGT";
        for (std::size_t k = 0; k < 4; ++k)
            text += (order[k] == *letter ? "0.85" : "0.05") + std::string(k == 3 ? "\n" : " ");
    }
    return text;
}

// A genome of three chromosomes of pseudo-random letters whose GC content changes from one
// stretch to the next (so that GC matching has bins to match), one stretch soft-masked (lower
// case), and the motif planted a little off the summit of every peak, on either strand; its
// peaks as narrowPeak lines (strands +, - and .), none near a chromosome end.
struct PlantedGenome {
    std::vector<std::pair<std::string, std::string>> chromosomes;
    std::string narrowPeak;
    struct Planted {
        std::string chromosome;
        long long start;
        long long summit;
        char strand;
    };
    std::vector<Planted> planted;

    const std::string& Letters(const std::string& chromosome) const {
        for (const auto& [name, letters] : chromosomes)
            if (name == chromosome)
                return letters;
        return chromosomes.front().second;
    }
    std::string Fasta() const {
        std::string text;
        for (const auto& [name, letters] : chromosomes) {
            text += ">" + name + "\n";
            for (std::size_t k = 0; k < letters.size(); k += 60)
                text += letters.substr(k, 60) + "\n";
        }
        return text;
    }
    // The letters of an interval, reverse-complemented for the minus strand.
    std::string Cut(const std::string& chromosome, long long start, long long end,
                    bool reverse) const {
        const std::string letters =
            Letters(chromosome)
                .substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        return reverse ? testsupport::ReverseComplement(letters) : letters;
    }
};

PlantedGenome MakeGenome() {
    PlantedGenome genome;
    unsigned state = 2027;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    for (const auto& [name, length] : std::vector<std::pair<std::string, long long>>{
             {"chrA", 24000}, {"chrB", 16000}, {"chrC", 9000}}) {
        std::string letters;
        for (long long k = 0; k < length; ++k) {
            const double gc = 0.35 + 0.05 * static_cast<double>((k / 1000) % 5);
            const double draw = next() / 65536.0;
            const bool strong = draw < gc;
            const bool second = (next() & 1) != 0;
            letters += strong ? (second ? 'G' : 'C') : (second ? 'A' : 'T');
        }
        if (name == "chrB")
            for (long long k = 5000; k < 6000; ++k)
                letters[k] = static_cast<char>(std::tolower(letters[k]));
        genome.chromosomes.emplace_back(name, letters);
    }
    int number = 0;
    for (auto& [name, letters] : genome.chromosomes) {
        for (long long summit = 1000; summit + 1000 < static_cast<long long>(letters.size());
             summit += 1500, ++number) {
            const long long start = summit - 20 + (number * 7) % 25;
            const char strand = "+-."[number % 3];
            const std::string site =
                number % 2 == 0 ? std::string(kMotif) : testsupport::ReverseComplement(kMotif);
            letters.replace(static_cast<std::size_t>(start), site.size(), site);
            genome.planted.push_back({name, start, summit, strand});
            const long long peakStart = summit - 180;
            genome.narrowPeak += name + "\t" + std::to_string(peakStart) + "\t" +
                                 std::to_string(summit + 220) + "\tpeak" + std::to_string(number) +
                                 "\t0\t" + strand + "\t5\t-1\t-1\t" +
                                 std::to_string(summit - peakStart) + "\n";
        }
    }
    return genome;
}

// The windows the program cuts (kWindow letters centred on each summit, reverse for a minus
// strand peak), written by hand with the names it gives them.
std::string HandCutWindows(const PlantedGenome& genome) {
    std::string text;
    for (const PlantedGenome::Planted& peak : genome.planted) {
        const long long start = peak.summit - kWindow / 2;
        const bool reverse = peak.strand == '-';
        text += ">" + peak.chromosome + ":" + std::to_string(start) + "-" +
                std::to_string(start + kWindow) + (reverse ? "(-)" : "") + "\n" +
                genome.Cut(peak.chromosome, start, start + kWindow, reverse) + "\n";
    }
    return text;
}

// Control regions as BED intervals of 300 letters between the peaks, and the windows the
// program cuts from them (kWindow letters on their middles) written by hand.
std::pair<std::string, std::string> ControlRegions(const PlantedGenome& genome) {
    std::string bed;
    std::string fasta;
    for (const auto& [name, letters] : genome.chromosomes)
        for (long long start = 1500; start + 800 < static_cast<long long>(letters.size());
             start += 1500) {
            bed += name + "\t" + std::to_string(start) + "\t" + std::to_string(start + 300) + "\n";
            fasta += ">" + name + ":" + std::to_string(start + 100) + "-" +
                     std::to_string(start + 200) + "\n" +
                     genome.Cut(name, start + 100, start + 200, false) + "\n";
        }
    return {bed, fasta};
}

// One site placed on the genome by an export.
struct Placed {
    std::string chromosome;
    long long start = 0; // 0-based
    long long end = 0;
    char strand = '+';
    bool operator==(const Placed& other) const = default;
    bool operator<(const Placed& other) const {
        return std::tie(chromosome, start, end, strand) <
               std::tie(other.chromosome, other.start, other.end, other.strand);
    }
};

// The sites of a GFF3 file, with the letters each says it holds (its site= attribute).
std::vector<std::pair<Placed, std::string>> Gff3Sites(const std::string& text) {
    std::vector<std::pair<Placed, std::string>> sites;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 9)
            continue;
        const std::size_t at = fields[8].find("site=");
        std::string letters = at == std::string::npos ? "" : fields[8].substr(at + 5);
        letters = letters.substr(0, letters.find(';'));
        sites.push_back({{fields[0], std::stoll(fields[3]) - 1, std::stoll(fields[4]),
                          fields[6].empty() ? '?' : fields[6][0]},
                         letters});
    }
    return sites;
}

std::vector<Placed> BedSites(const std::string& text) {
    std::vector<Placed> sites;
    for (const std::string& line : Lines(text)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 6 || line.rfind("track", 0) == 0)
            continue;
        sites.push_back({fields[0], std::stoll(fields[1]), std::stoll(fields[2]), fields[5][0]});
    }
    return sites;
}

// Every site of the exports holds, on the genome, the letters its GFF3 line reports, and the
// BED places the same sites; with bedtools, getfasta -s reads the same letters at the BED's
// and the GFF3's places. Returns the sites.
std::vector<Placed> ExpectSitesOnGenome(const PlantedGenome& genome, const std::string& fasta,
                                        const std::string& bedPath, const std::string& gff3Path) {
    const std::vector<std::pair<Placed, std::string>> gff3 = Gff3Sites(ReadFile(gff3Path));
    std::vector<Placed> bed = BedSites(ReadFile(bedPath));
    EXPECT_FALSE(gff3.empty());
    std::set<Placed> fromGff3;
    for (const auto& [site, letters] : gff3) {
        EXPECT_EQ(Upper(genome.Cut(site.chromosome, site.start, site.end, site.strand == '-')),
                  Upper(letters))
            << site.chromosome << ":" << site.start << "-" << site.end << site.strand;
        fromGff3.insert(site);
    }
    EXPECT_EQ(std::set<Placed>(bed.begin(), bed.end()), fromGff3);

    const std::string bedtools = testsupport::ProgramPath("bedtools");
    if (bedtools.empty())
        return bed;
    std::map<Placed, std::string> reported;
    for (const auto& [site, letters] : gff3)
        reported[site] = Upper(letters);
    for (const std::string& exported : {bedPath, gff3Path}) {
        const RunResult cut =
            testsupport::Run(bedtools, {"getfasta", "-s", "-tab", "-fi", fasta, "-bed", exported});
        EXPECT_EQ(cut.status, 0) << cut.err;
        const std::vector<std::string> lines = Lines(cut.out);
        EXPECT_EQ(lines.size(), gff3.size()) << exported;
        for (std::size_t k = 0; k < lines.size() && k < gff3.size(); ++k) {
            const std::vector<std::string> fields = Fields(lines[k]);
            EXPECT_EQ(fields.size(), 2u) << lines[k];
            if (fields.size() != 2)
                continue;
            // In file order: the BED and the GFF3 list the sites alike.
            const Placed& site = exported == bedPath ? bed[k] : gff3[k].first;
            EXPECT_EQ(Upper(fields[1]), reported[site]) << exported << ": " << lines[k];
        }
    }
    return bed;
}

// Planted places that some site covers.
int PlantedFound(const PlantedGenome& genome, const std::vector<Placed>& sites) {
    int found = 0;
    for (const PlantedGenome::Planted& planted : genome.planted)
        for (const Placed& site : sites)
            if (site.chromosome == planted.chromosome && site.start < planted.start + 10 &&
                planted.start < site.end) {
                ++found;
                break;
            }
    return found;
}

class GenomeInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        genome = MakeGenome();
        WriteFile(dir.File("genome.fa"), genome.Fasta());
        WriteFile(dir.File("peaks.narrowPeak"), genome.narrowPeak);
        WriteFile(dir.File("motif.meme"), MotifFile());
    }
    TempDir dir;
    PlantedGenome genome;
};

// Discovery and a scan on the peaks, each against a control drawn from the genome: the motif
// is found at its planted places, every exported site is where the exports say, and what was
// cut and drawn is said on standard error and in the result. Lines of the peaks file that
// give no window are warned about with their count and first line, and the search goes on.
TEST_F(GenomeInputTest, SearchesOnPeaksPlaceEverySiteOnTheGenome) {
    const std::size_t peaks = genome.planted.size();
    WriteFile(dir.File("peaks.narrowPeak"),
              genome.narrowPeak + "chrZ\t100\t300\n" + "chrA\t900\t500\n");
    const std::vector<std::pair<std::string, std::vector<std::string>>> searches = {
        {"discovery", {"--discover", "-S", "11", "--threads", "2", "-n", "1"}},
        {"scan", {"--scan", dir.File("motif.meme")}},
    };
    for (const auto& [mode, extra] : searches) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {
            "--genome", dir.File("genome.fa"),   "--peaks", dir.File("peaks.narrowPeak"),
            "--size",   std::to_string(kWindow), "-o",      dir.File(mode + ".txt"),
            "--bed",    dir.File(mode + ".bed"), "--gff3",  dir.File(mode + ".gff3")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = Plovane(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("Note: cut " + std::to_string(peaks) +
                               " windows of 100 bp around "
                               "the summits of " +
                               dir.File("peaks.narrowPeak") + " from " + dir.File("genome.fa")),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Warning: " + dir.File("peaks.narrowPeak") +
                               ": skipped 1 line with start not before end: first: line " +
                               std::to_string(peaks + 2)),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Warning: " + dir.File("peaks.narrowPeak") +
                               ": 1 peak lies on a chromosome the genome does not hold and was "
                               "skipped: first: line " +
                               std::to_string(peaks + 1) + ", chromosome chrZ"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Note: control: drew " + std::to_string(5 * peaks) +
                               " control windows of 100 bp from the genome, matched in GC to the " +
                               std::to_string(peaks) + " peaks"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(ReadFile(dir.File(mode + ".txt"))
                      .find(dir.File("genome.fa") + " (" + std::to_string(5 * peaks) +
                            " windows matched in GC to the peaks)"),
                  std::string::npos);
        const std::vector<Placed> sites = ExpectSitesOnGenome(
            genome, dir.File("genome.fa"), dir.File(mode + ".bed"), dir.File(mode + ".gff3"));
        EXPECT_GE(PlantedFound(genome, sites), static_cast<int>(peaks) - 2);
    }
    // The index was made beside the genome, once.
    EXPECT_TRUE(std::filesystem::exists(dir.File("genome.fa.fai")));
}

// The same search on the windows cut by hand (a FASTA of them, with the names the program
// gives them, and the control regions cut likewise) gives the same motifs and sites, in
// every mode that reads sequences; the result differs only in the name of the control.
TEST_F(GenomeInputTest, SameMotifsAndSitesAsWindowsCutByHand) {
    const auto [controlBed, controlFasta] = ControlRegions(genome);
    WriteFile(dir.File("control.bed"), controlBed);
    WriteFile(dir.File("hand.fa"), HandCutWindows(genome));
    WriteFile(dir.File("hand_control.fa"), controlFasta);
    const RunResult model = testsupport::Run(
        testsupport::Dunsoral(), {"-f", dir.File("hand.fa"), "-b", dir.File("hand.bg"), "-o", "1"});
    ASSERT_EQ(model.status, 0) << model.err;

    struct Mode {
        std::string name;
        std::vector<std::string> options;
        bool control; // reads a control set
    };
    const std::vector<Mode> modes = {
        {"discovery", {"--discover", "-S", "5", "--threads", "2", "-n", "2"}, true},
        {"scan", {"--scan", dir.File("motif.meme")}, true},
        {"specified", {"-b", dir.File("hand.bg"), "-w", "10", "-S", "3"}, false},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const auto run = [&](const std::string& side, std::vector<std::string> input) {
            input.insert(input.end(), mode.options.begin(), mode.options.end());
            for (const std::string output : {"-o", "--bed", "--gff3"})
                input.insert(input.end(),
                             {output, dir.File(mode.name + "_" + side + output.substr(1))});
            const RunResult result = Plovane(input);
            EXPECT_EQ(result.status, 0) << result.err;
        };
        std::vector<std::string> fromGenome = {"--genome", dir.File("genome.fa"),
                                               "--peaks",  dir.File("peaks.narrowPeak"),
                                               "--size",   std::to_string(kWindow)};
        std::vector<std::string> byHand = {"-f", dir.File("hand.fa")};
        if (mode.control) {
            fromGenome.insert(fromGenome.end(), {"--control-peaks", dir.File("control.bed")});
            byHand.insert(byHand.end(), {"--control", dir.File("hand_control.fa")});
        }
        run("genome", fromGenome);
        run("hand", byHand);
        for (const std::string output : {"-bed", "-gff3"})
            EXPECT_EQ(ReadFile(dir.File(mode.name + "_genome" + output)),
                      ReadFile(dir.File(mode.name + "_hand" + output)))
                << output;
        std::string result = ReadFile(dir.File(mode.name + "_genome-o"));
        for (std::size_t at = result.find(dir.File("control.bed")); at != std::string::npos;
             at = result.find(dir.File("control.bed")))
            result.replace(at, dir.File("control.bed").size(), dir.File("hand_control.fa"));
        EXPECT_EQ(result, ReadFile(dir.File(mode.name + "_hand-o")));
        EXPECT_GE(PlantedFound(genome, BedSites(ReadFile(dir.File(mode.name + "_genome-bed")))),
                  static_cast<int>(genome.planted.size()) - 2);
    }
}

// --estimate counts the windows the peaks give and the control drawn for them (five per
// window), without cutting a letter.
TEST_F(GenomeInputTest, EstimateCountsTheWindowsAndTheDrawnControl) {
    const RunResult estimate =
        Plovane({"--discover", "--estimate", "--genome", dir.File("genome.fa"), "--peaks",
                 dir.File("peaks.narrowPeak"), "--size", "50", "--threads", "1"});
    ASSERT_EQ(estimate.status, 0) << estimate.err;
    EXPECT_NE(estimate.out.find("letters\t" + std::to_string(genome.planted.size() * 50 * 6)),
              std::string::npos)
        << estimate.out;
}

// Faulty peaks and genomes: one error line says what and where; no output is written and an
// earlier result stays as it was. Options that contradict each other are refused, naming
// both.
TEST_F(GenomeInputTest, BadInputIsRefusedWithOneLineAndNothingMoves) {
    // A genome whose index cannot be written beside it: its place is taken by a link to /sys,
    // where nobody (root neither) makes files.
    std::filesystem::create_directory(dir.path() / "linked");
    WriteFile(dir.File("linked/genome.fa"), genome.Fasta());
    std::filesystem::create_symlink("/sys/genome.fa.fai", dir.File("linked/genome.fa.fai"));

    struct Case {
        std::string name;
        std::string peaks;  // the peaks file's text
        std::string genome; // the genome given
        std::vector<std::string> expected;
    };
    const std::string peaksFile = dir.File("bad.bed");
    const std::vector<Case> cases = {
        {"chromosome not in the genome",
         "chrZ\t100\t300\n",
         dir.File("genome.fa"),
         {"Warning: " + peaksFile +
              ": 1 peak lies on a chromosome the genome does not hold and was skipped: first: "
              "line 1, chromosome chrZ",
          "Error: no peak of " + peaksFile + " gives a window of genome " + dir.File("genome.fa")}},
        {"coordinates past the end",
         "chrC\t9500\t9700\n",
         dir.File("genome.fa"),
         {"Warning: " + peaksFile +
              ": 1 peak starts past the end of its chromosome and was skipped: first: line 1",
          "Error: no peak of " + peaksFile}},
        {"negative start",
         "chrA\t-5\t100\n",
         dir.File("genome.fa"),
         {"Warning: " + peaksFile +
              ": skipped 1 line with a start or end that is not a whole number of at least 0: "
              "first: line 1",
          "Error: cannot read peaks from " + peaksFile}},
        {"swapped coordinates",
         "track name=x\nchrA\t500\t100\n",
         dir.File("genome.fa"),
         {"Warning: " + peaksFile + ": skipped 1 line with start not before end: first: line 2",
          "Error: cannot read peaks from " + peaksFile}},
        {"a FASTA given as peaks",
         ">chrA:0-10\nACGTACGTAC\n",
         dir.File("genome.fa"),
         {"Error: cannot read peaks from " + peaksFile + ": it is a FASTA file"}},
        {"a genome whose index cannot be written",
         "chrA\t100\t300\n",
         dir.File("linked/genome.fa"),
         {"Error: cannot index genome " + dir.File("linked/genome.fa") +
          ": cannot write its index " + dir.File("linked/genome.fa.fai")}},
        {"a missing genome",
         "chrA\t100\t300\n",
         dir.File("nowhere.fa"),
         {"Error: cannot read genome " + dir.File("nowhere.fa")}},
    };
    for (const Case& fault : cases) {
        SCOPED_TRACE(fault.name);
        WriteFile(peaksFile, fault.peaks);
        WriteFile(dir.File("out.txt"), "earlier result\n");
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{"--discover", "-S", "1"},
              std::vector<std::string>{"--scan", dir.File("motif.meme")}}) {
            std::vector<std::string> args = {
                "--genome", fault.genome,        "--peaks", peaksFile,
                "-o",       dir.File("out.txt"), "--bed",   dir.File("sites.bed")};
            args.insert(args.end(), mode.begin(), mode.end());
            const RunResult run = Plovane(args);
            EXPECT_EQ(run.status, 255);
            std::vector<std::string> reasons;
            for (const std::string& line : Lines(run.err))
                if (line.rfind("Error", 0) == 0 || line.rfind("Warning", 0) == 0)
                    reasons.push_back(line);
            ASSERT_EQ(reasons.size(), fault.expected.size()) << run.err;
            for (std::size_t k = 0; k < reasons.size(); ++k)
                EXPECT_EQ(reasons[k].rfind(fault.expected[k], 0), 0u) << run.err;
            EXPECT_EQ(ReadFile(dir.File("out.txt")), "earlier result\n");
            EXPECT_FALSE(std::filesystem::exists(dir.File("sites.bed")));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("linked/genome.fa.fai")) &&
                 !std::filesystem::is_symlink(dir.File("linked/genome.fa.fai")));

    const std::string fa = dir.File("genome.fa");
    const std::string np = dir.File("peaks.narrowPeak");
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"--discover", "-f", fa, "--genome", fa, "--peaks", np},
         "Error: -f and --peaks are two inputs"},
        {{"--discover", "--peaks", np}, "Error: --peaks needs --genome"},
        {{"--scan", dir.File("motif.meme"), "--genome", fa}, "Error: --genome needs --peaks"},
        {{"--discover", "-f", fa, "--size", "200"}, "Error: --size needs --peaks"},
        {{"--discover", "--genome", fa, "--peaks", np, "--size", "0"},
         "Error: --size (0) should be a whole number of letters (at least 1) or given."},
        {{"--discover", "--genome", fa, "--peaks", np, "--control", fa, "--control-peaks", np},
         "Error: --control and --control-peaks are two controls"},
        {{"--genome", fa, "--peaks", np, "-b", fa, "--control-peaks", np},
         "Error: --control-peaks is an option of discovery mode: add --discover."},
    };
    for (const auto& [args, expected] : refusals) {
        SCOPED_TRACE(expected);
        const RunResult run = Plovane(args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    }
}

} // namespace
