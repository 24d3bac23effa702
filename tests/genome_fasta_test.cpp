// A genome FASTA read through its index, window by window, and control windows drawn from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GenomeCoordinates.h"
#include "GenomeFasta.h"
#include "MatchedBackground.h"
#include "TestSupport.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Record {
    std::string name;
    std::string letters;
};

// A FASTA text with lines of `width` letters, as genome files are laid out.
std::string Fasta(const std::vector<Record>& records, std::size_t width = 60) {
    std::string text;
    for (const Record& record : records) {
        text += '>' + record.name + " made up\n";
        for (std::size_t at = 0; at < record.letters.size(); at += width)
            text += record.letters.substr(at, width) + '\n';
    }
    return text;
}

std::string RandomLetters(std::size_t length, unsigned seed, int gcPercent = 50) {
    std::mt19937 random(seed);
    std::string letters(length, 'A');
    for (char& c : letters) {
        const bool gc = static_cast<int>(random() % 100) < gcPercent;
        c = gc ? (random() % 2 ? 'G' : 'C') : (random() % 2 ? 'T' : 'A');
    }
    return letters;
}

GenomeWindow Window(const std::string& chromosome, long long start, long long end,
                    bool reverse = false) {
    GenomeWindow window;
    window.chromosome = chromosome;
    window.start = start;
    window.end = end;
    window.reverse = reverse;
    return window;
}

TEST(GenomeFastaTest, LettersOfWindowsComeFromThePlainOrBgzipGenome) {
    TempDir dir;
    // Records with lines of different widths, soft-masked letters and an N run, and a
    // record name holding a colon.
    std::string chr1 = RandomLetters(5000, 1);
    std::transform(chr1.begin() + 100, chr1.begin() + 200, chr1.begin() + 100, ::tolower);
    std::fill(chr1.begin() + 3000, chr1.begin() + 3100, 'N');
    const std::vector<Record> records{
        {"chr1", chr1}, {"HLA:01", RandomLetters(777, 2)}, {"chrM", RandomLetters(61, 3)}};
    const std::string text = Fasta(records, 70);
    WriteFile(dir.File("plain.fa"), text);
    std::vector<std::string> genomes{dir.File("plain.fa")};
    if (const std::string bgzip = testsupport::ProgramPath("bgzip"); !bgzip.empty()) {
        WriteFile(dir.File("packed.fa"), text);
        ASSERT_EQ(testsupport::Run(bgzip, {dir.File("packed.fa")}).status, 0);
        genomes.push_back(dir.File("packed.fa.gz"));
    }
    const GenomeWindow windows[] = {
        Window("chr1", 0, 200),     Window("chr1", 150, 260, true),   Window("chr1", 2990, 3010),
        Window("chr1", 4999, 5000), Window("HLA:01", 700, 777, true), Window("chrM", 0, 61),
    };
    for (const std::string& path : genomes) {
        SCOPED_TRACE(path);
        GenomeFasta::Opening opening = GenomeFasta::Open(path);
        ASSERT_FALSE(opening.refused) << DiagnosticText(*opening.refused);
        const GenomeFasta& genome = *opening.genome;
        EXPECT_TRUE(genome.IndexMade());
        EXPECT_TRUE(std::filesystem::exists(path + ".fai"));
        ASSERT_EQ(genome.Chromosomes().size(), 3u);
        EXPECT_EQ(genome.Chromosomes()[1].name, "HLA:01");
        EXPECT_EQ(genome.Chromosomes()[1].length, 777);
        for (const GenomeWindow& window : windows) {
            SCOPED_TRACE(window.Name());
            const std::string& record = window.chromosome == "chr1"     ? records[0].letters
                                        : window.chromosome == "HLA:01" ? records[1].letters
                                                                        : records[2].letters;
            std::string expected = record.substr(window.start, window.Length());
            if (window.reverse)
                expected = testsupport::ReverseComplement(expected);
            std::string letters;
            ASSERT_FALSE(genome.Letters(window, letters));
            EXPECT_EQ(letters, expected);
        }
        // Windows outside their record, or on none, are refused rather than cut short.
        std::string letters;
        for (const GenomeWindow& bad :
             {Window("chr1", 4990, 5001), Window("chrX", 0, 10), Window("chr1", 10, 10)}) {
            const Status refused = genome.Letters(bad, letters);
            ASSERT_TRUE(refused) << bad.Name();
            EXPECT_EQ(refused->what, "cannot read " + bad.Name() + " from " + path);
        }
        // Opened again, the index made the first time is read, not made again.
        GenomeFasta::Opening again = GenomeFasta::Open(path);
        ASSERT_TRUE(again.genome);
        EXPECT_FALSE(again.genome->IndexMade());
    }
}

TEST(GenomeFastaTest, SequencesCarryTheirWindowsNames) {
    TempDir dir;
    const std::string chr1 = RandomLetters(1000, 4);
    WriteFile(dir.File("g.fa"), Fasta({{"chr1", chr1}}));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("g.fa"));
    ASSERT_TRUE(opening.genome);
    const std::vector<GenomeWindow> windows{Window("chr1", 300, 340, true), Window("chr1", 10, 30)};
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    ASSERT_FALSE(opening.genome->Sequences(windows, sequences));
    ASSERT_EQ(sequences.size(), 2u);
    EXPECT_EQ(sequences[0]->GetID(), "chr1:300-340(-)");
    EXPECT_EQ(sequences[0]->GetSequenceString(plus_strand),
              testsupport::ReverseComplement(chr1.substr(300, 40)));
    EXPECT_EQ(sequences[1]->GetID(), "chr1:10-30");
    EXPECT_EQ(sequences[1]->GetSequenceString(plus_strand), chr1.substr(10, 20));
    const std::optional<GenomeInterval> back = GenomeCoordinates::Parse(sequences[0]->GetID());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->reverse);
    EXPECT_EQ(back->end - back->start, sequences[0]->Length());
}

TEST(GenomeFastaTest, GenomesThatCannotBeIndexedAreRefusedWithTheReason) {
    TempDir dir;
    WriteFile(dir.File("g.fa"), Fasta({{"chr1", RandomLetters(500, 5)}}));
    // Lines of unequal length inside one record: no index can seek in it.
    WriteFile(dir.File("ragged.fa"), ">chr1\nACGTACGT\nACG\nACGTACGT\n");
    WriteFile(dir.File("plain-gzip.fa.gz"),
              testsupport::Gzip(Fasta({{"chr1", RandomLetters(500, 6)}})));
    struct Case {
        std::string genome;
        std::string index;
        std::string message;
    };
    WriteFile(dir.File("empty.fa"), "");
    const std::vector<Case> cases{
        {dir.File("empty.fa"), "",
         "cannot read genome " + dir.File("empty.fa") + ": the file is empty"},
        {dir.File("none.fa"), "",
         "cannot read genome " + dir.File("none.fa") + ": no such file or directory"},
        {dir.File("plain-gzip.fa.gz"), "",
         "cannot read genome " + dir.File("plain-gzip.fa.gz") +
             ": it is compressed with plain gzip, which cannot be read at a position; "
             "compress it with bgzip (BGZF blocks) or give it uncompressed"},
        {dir.File("ragged.fa"), "",
         "cannot index genome " + dir.File("ragged.fa") +
             ": it is not a FASTA file whose records each have lines of one length (the last "
             "shorter), as an index needs"},
        // Where the index cannot be written: a folder that does not exist, and /sys, which
        // refuses new files even to root (permission denied, or a read-only file system).
        {dir.File("g.fa"), dir.File("no-such-folder/g.fa.fai"),
         "cannot index genome " + dir.File("g.fa") + ": cannot write its index " +
             dir.File("no-such-folder/g.fa.fai") +
             ": no such file or directory; copy the genome where it can be written, or index "
             "it there beforehand"},
        {dir.File("g.fa"), "/sys/g.fa.fai", "cannot write its index /sys/g.fa.fai: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.genome + " " + c.index);
        const GenomeFasta::Opening opening = GenomeFasta::Open(c.genome, c.index);
        EXPECT_FALSE(opening.genome);
        ASSERT_TRUE(opening.refused);
        EXPECT_NE(DiagnosticText(*opening.refused).find(c.message), std::string::npos)
            << DiagnosticText(*opening.refused);
    }
    // A failed indexing leaves no index behind that a later run would trust, and no
    // half-written file under a temporary name either.
    EXPECT_FALSE(std::filesystem::exists(dir.File("ragged.fa.fai")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
            << entry.path();
}

// An index left from an earlier version of the genome (a record edited, renamed, or the file
// cut short) must never hand out the letters of wrong places: the genome is refused and the
// index left as it was, for the user to remove. Unchanged, or with only its description
// edited in place, the genome opens with that index.
TEST(GenomeFastaTest, AnIndexMadeForAnotherVersionOfTheGenomeIsRefused) {
    TempDir dir;
    const std::vector<Record> records{{"chr1", RandomLetters(500, 7)},
                                      {"chr2", RandomLetters(300, 8)}};
    const std::string genome = dir.File("g.fa");
    WriteFile(genome, Fasta(records));
    ASSERT_TRUE(GenomeFasta::Open(genome).genome);
    std::string index;
    {
        std::ifstream in(genome + ".fai");
        index.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* what;
        std::string text;
        bool opens;
    };
    const std::string longerFirst = RandomLetters(560, 9);
    const std::vector<Case> cases{
        {"unchanged", Fasta(records), true},
        {"the description edited, as long", Fasta(records).replace(6, 7, "made-up"), true},
        {"the first record grown", Fasta({{"chr1", longerFirst}, records[1]}), false},
        {"a record renamed", Fasta({records[0], {"chrX", records[1].letters}}), false},
        {"the file cut short", Fasta(records).substr(0, 400), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(genome, c.text);
        WriteFile(genome + ".fai", index);
        const GenomeFasta::Opening opening = GenomeFasta::Open(genome);
        EXPECT_EQ(static_cast<bool>(opening.genome), c.opens);
        if (c.opens)
            continue;
        ASSERT_TRUE(opening.refused);
        EXPECT_NE(DiagnosticText(*opening.refused)
                      .find("where the genome does not hold it (the index was made for another "
                            "version of the file); remove the index to have it made again"),
                  std::string::npos)
            << DiagnosticText(*opening.refused);
        std::ifstream in(genome + ".fai");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), index);
    }
}

TEST(GenomeFastaTest, WindowsOfTheSampleGenomeAreTheLettersBedtoolsCuts) {
    const std::string sample = "/work/shared/data/dev/hg38_sample_genome.fa";
    const std::string bedtools = testsupport::ProgramPath("bedtools");
    if (bedtools.empty() || !std::filesystem::exists(sample))
        GTEST_SKIP() << "needs bedtools (installed by the test command) and the sample genome";
    TempDir dir;
    // A copy, so that the index is made beside it and not in the shared data.
    std::filesystem::copy_file(sample, dir.File("genome.fa"));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("genome.fa"));
    ASSERT_TRUE(opening.genome) << DiagnosticText(*opening.refused);
    const std::vector<Chromosome>& chromosomes = opening.genome->Chromosomes();
    ASSERT_EQ(chromosomes.size(), 3u);
    EXPECT_EQ(chromosomes[0].name, "chr1");
    EXPECT_EQ(chromosomes[1].name, "chr8");
    EXPECT_EQ(chromosomes[2].name, "chr2");

    // Narrow peaks and BED6 peaks on both strands, cut to 200 letters, some clipped.
    std::string peaks;
    std::mt19937 random(11);
    for (int k = 0; k < 60; ++k) {
        const Chromosome& chromosome = chromosomes[k % 3];
        const long long start = static_cast<long long>(random() % (chromosome.length - 50));
        const long long end = std::min<long long>(chromosome.length, start + 50 + random() % 400);
        const char* strand = k % 4 == 1 ? "-" : k % 4 == 2 ? "+" : ".";
        peaks += chromosome.name + '\t' + std::to_string(start) + '\t' + std::to_string(end) +
                 "\tp" + std::to_string(k) + "\t0\t" + strand + '\n';
    }
    peaks += "chr8\t0\t30\tedge\t0\t-\n";
    std::istringstream input(peaks);
    const PeakReading reading = PeakReader::Read(input, "peaks.bed");
    ASSERT_FALSE(reading.refused);
    const WindowPlan plan = WindowPlanner::Plan(reading.peaks, {200}, opening.genome->Lengths());
    EXPECT_GE(plan.clipped, 1);
    std::string bed;
    for (const GenomeWindow& window : plan.windows)
        bed += window.chromosome + '\t' + std::to_string(window.start) + '\t' +
               std::to_string(window.end) + "\tw\t0\t" + (window.reverse ? "-" : "+") + '\n';
    WriteFile(dir.File("windows.bed"), bed);
    const RunResult cut =
        testsupport::Run(bedtools, {"getfasta", "-s", "-tab", "-fi", dir.File("genome.fa"), "-bed",
                                    dir.File("windows.bed")});
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::vector<std::string> lines = testsupport::Lines(cut.out);
    ASSERT_EQ(lines.size(), plan.windows.size());
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    ASSERT_FALSE(opening.genome->Sequences(plan.windows, sequences));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> fields = testsupport::Fields(lines[k]);
        ASSERT_EQ(fields.size(), 2u);
        std::string letters;
        ASSERT_FALSE(opening.genome->Letters(plan.windows[k], letters));
        EXPECT_EQ(letters, fields[1]) << plan.windows[k].Name();
        // bedtools names every stranded interval with (+) or (-); ours leaves (+) out.
        std::string name = fields[0];
        if (name.ends_with("(+)"))
            name.resize(name.size() - 3);
        EXPECT_EQ(sequences[k]->GetID(), name);
    }
}

} // namespace
