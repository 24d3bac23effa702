// Control windows drawn from a genome for a set of peak windows: their lengths, where they lie,
// and their GC distribution against the peaks'.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "GenomeFasta.h"
#include "MatchedBackground.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

std::string Fasta(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string text;
    for (const auto& [name, letters] : records) {
        text += '>' + name + '\n';
        for (std::size_t at = 0; at < letters.size(); at += 60)
            text += letters.substr(at, 60) + '\n';
    }
    return text;
}

// Blocks of 2,000 letters whose GC content cycles through 30%, 50% and 70%, as isochores
// and CpG-rich stretches make a real genome's composition uneven.
std::string Isochores(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    const int gcPercent[] = {30, 50, 70};
    std::string letters(length, 'A');
    for (std::size_t k = 0; k < length; ++k) {
        const bool gc = static_cast<int>(random() % 100) < gcPercent[(k / 2000) % 3];
        letters[k] = gc ? (random() % 2 ? 'G' : 'C') : (random() % 2 ? 'T' : 'A');
    }
    return letters;
}

GenomeWindow Window(const std::string& chromosome, long long start, long long end) {
    GenomeWindow window;
    window.chromosome = chromosome;
    window.start = start;
    window.end = end;
    return window;
}

double MeanGc(const GenomeFasta& genome, const std::vector<GenomeWindow>& windows) {
    double sum = 0;
    std::string letters;
    for (const GenomeWindow& window : windows) {
        EXPECT_FALSE(genome.Letters(window, letters));
        sum += static_cast<double>(std::count_if(letters.begin(), letters.end(),
                                                 [](char c) { return c == 'G' || c == 'C'; })) /
               static_cast<double>(letters.size());
    }
    return sum / static_cast<double>(windows.size());
}

TEST(MatchedBackgroundTest, GcBinsOfLetters) {
    struct Case {
        const char* letters;
        int bin; // of 20
    };
    const Case cases[] = {{"ACGT", 10},
                          {"AAAA", 0},
                          {"GGCC", 19},
                          {"gcAT", 10},
                          {"GCAN", 13},
                          {"NNNN", -1},
                          {"", -1},
                          {"GAAAA", 4},
                          {"GCCCCCCCCCCCCCCCCCCA", 19},
                          {"CAAAAAAAAAAAAAAAAAAA", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(MatchedBackground::GcBin(c.letters, 20), c.bin) << c.letters;
    EXPECT_DOUBLE_EQ(MatchedBackground::UnknownShare("ACNn"), 0.5);
    EXPECT_DOUBLE_EQ(MatchedBackground::UnknownShare("acgt"), 0.0);
}

TEST(MatchedBackgroundTest, ControlsFollowThePeaksGcAwayFromPeaksAndNRuns) {
    TempDir dir;
    std::string chrB = Isochores(200000, 2);
    std::fill(chrB.begin() + 50000, chrB.begin() + 80000, 'N');
    WriteFile(dir.File("g.fa"), Fasta({{"chrA", Isochores(600000, 1)}, {"chrB", chrB}}));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("g.fa"));
    ASSERT_TRUE(opening.genome);
    const GenomeFasta& genome = *opening.genome;

    // Peaks in the GC-rich and the AT-rich blocks of chrA (two to one, none in the middling
    // ones), of 200 and 150 letters: a distribution with two modes, and a mean GC of about
    // 57%, that a uniform draw would miss.
    std::vector<GenomeWindow> peaks;
    for (int k = 0; k < 30; ++k) {
        const long long block = (k % 3 != 0 ? 2 : 0) + 3 * k; // a 70% or a 30% block
        const long long start = block * 2000 + 700;
        peaks.push_back(Window("chrA", start, start + (k % 5 == 0 ? 150 : 200)));
    }
    BackgroundRequest request;
    request.perPeak = 3; // the fixture's genome is sized for three per peak
    request.seed = 7;
    const DrawnBackground drawn = MatchedBackground::Draw(genome, peaks, request);
    ASSERT_FALSE(drawn.refused) << DiagnosticText(*drawn.refused);
    EXPECT_EQ(drawn.wanted, 90);
    EXPECT_EQ(drawn.missing, 0);
    ASSERT_EQ(drawn.controls.size(), 90u);
    EXPECT_EQ(drawn.summary.rfind("drew 90 control windows of 150 to 200 bp from the genome, "
                                  "matched in GC to the 30 peaks (20 bins)",
                                  0),
              0u)
        << drawn.summary;

    // The histograms: every bin holds three controls per peak, but for the few drawn from a
    // neighbouring bin where the genome had too few of the wanted composition.
    ASSERT_EQ(drawn.peakBins.size(), 20u);
    long long apart = 0;
    for (int bin = 0; bin < 20; ++bin)
        apart += std::abs(drawn.controlBins[bin] - 3 * drawn.peakBins[bin]);
    EXPECT_LE(apart, 2 * drawn.fromNeighbourBins);
    EXPECT_LE(drawn.fromNeighbourBins, 4);
    std::vector<long long> recounted(20, 0);
    std::string letters;
    for (const GenomeWindow& control : drawn.controls) {
        ASSERT_FALSE(genome.Letters(control, letters));
        ++recounted[MatchedBackground::GcBin(letters, 20)];
    }
    EXPECT_EQ(recounted, drawn.controlBins);

    // Matched, the controls' mean GC is the peaks'; drawn in one bin, that is unmatched, it
    // is the genome's (about 50%), and the middling bins the peaks avoid fill up.
    const double peaksGc = MeanGc(genome, peaks);
    EXPECT_NEAR(MeanGc(genome, drawn.controls), peaksGc, 0.01);
    BackgroundRequest unmatched = request;
    unmatched.gcBins = 1;
    const DrawnBackground uniform = MatchedBackground::Draw(genome, peaks, unmatched);
    ASSERT_EQ(uniform.controls.size(), 90u);
    EXPECT_GT(peaksGc - MeanGc(genome, uniform.controls), 0.04);
    long long middling = 0;
    for (const GenomeWindow& control : uniform.controls) {
        ASSERT_FALSE(genome.Letters(control, letters));
        const int bin = MatchedBackground::GcBin(letters, 20);
        middling += bin >= 8 && bin <= 11;
    }
    EXPECT_EQ(drawn.controlBins[8] + drawn.controlBins[9] + drawn.controlBins[10] +
                  drawn.controlBins[11],
              0);
    EXPECT_GT(middling, 20);

    // Same lengths as the peaks (three per peak of each length), off the peaks by a window's
    // length, off the N run, not on one another, in genome order.
    long long short150 = 0;
    for (const GenomeWindow& control : drawn.controls)
        short150 += control.Length() == 150;
    EXPECT_EQ(short150, 3 * 6);
    for (std::size_t k = 0; k < drawn.controls.size(); ++k) {
        const GenomeWindow& control = drawn.controls[k];
        EXPECT_TRUE(control.Length() == 150 || control.Length() == 200);
        for (const GenomeWindow& peak : peaks)
            EXPECT_FALSE(control.chromosome == peak.chromosome &&
                         control.start < peak.end + peak.Length() &&
                         control.end > peak.start - peak.Length())
                << control.Name() << " near " << peak.Name();
        EXPECT_FALSE(control.chromosome == "chrB" && control.start < 80000 && control.end > 50000)
            << control.Name();
        if (k > 0) {
            const GenomeWindow& before = drawn.controls[k - 1];
            if (before.chromosome == control.chromosome)
                EXPECT_LE(before.end, control.start) << before.Name() << " " << control.Name();
            else
                EXPECT_TRUE(before.chromosome == "chrA" && control.chromosome == "chrB");
        }
    }

    // The seed fixes the draw.
    const DrawnBackground again = MatchedBackground::Draw(genome, peaks, request);
    ASSERT_EQ(again.controls.size(), drawn.controls.size());
    for (std::size_t k = 0; k < drawn.controls.size(); ++k)
        EXPECT_EQ(again.controls[k].Name(), drawn.controls[k].Name());
    request.seed = 8;
    const DrawnBackground other = MatchedBackground::Draw(genome, peaks, request);
    std::size_t same = 0;
    for (std::size_t k = 0; k < std::min(other.controls.size(), drawn.controls.size()); ++k)
        same += other.controls[k].Name() == drawn.controls[k].Name();
    EXPECT_LT(same, 10u);
}

TEST(MatchedBackgroundTest, ABinTheGenomeLacksIsFilledFromTheNearestBins) {
    TempDir dir;
    // A genome of 50% GC but for one stretch of G and C only, the peak: no other window
    // lies in its bin, so its controls come from the most GC-rich bins the genome has.
    std::string chr1(52000, 'A');
    std::mt19937 random(9);
    for (char& c : chr1)
        c = "ACGT"[random() % 4];
    for (int k = 20000; k < 20200; ++k)
        chr1[k] = k % 2 ? 'G' : 'C';
    WriteFile(dir.File("g.fa"), Fasta({{"chr1", chr1}}));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("g.fa"));
    ASSERT_TRUE(opening.genome);
    BackgroundRequest three;
    three.perPeak = 3;
    const DrawnBackground drawn =
        MatchedBackground::Draw(*opening.genome, {Window("chr1", 20000, 20200)}, three);
    ASSERT_FALSE(drawn.refused);
    EXPECT_EQ(drawn.peakBins[19], 1);
    EXPECT_EQ(drawn.controls.size(), 3u);
    EXPECT_EQ(drawn.fromNeighbourBins, 3);
    EXPECT_EQ(drawn.missing, 0);
    EXPECT_EQ(drawn.controlBins[19], 0);
    // From the nearest bins the genome holds, its GC-rich tail, not its middle (50%).
    for (int bin = 0; bin <= 10; ++bin)
        EXPECT_EQ(drawn.controlBins[bin], 0) << bin;
    EXPECT_EQ(drawn.summary, "drew 3 control windows of 200 bp from the genome, matched in GC "
                             "to the 1 peak (20 bins); 3 of them from a neighbouring bin");
}

TEST(MatchedBackgroundTest, AGenomeWithoutRoomGivesFewerControlsOrNone) {
    TempDir dir;
    std::string small = Isochores(1000, 3);
    WriteFile(dir.File("g.fa"), Fasta({{"chr1", small}, {"gap", std::string(1000, 'N')}}));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("g.fa"));
    ASSERT_TRUE(opening.genome);
    // One peak in the middle of chr1, margins of 100: only [0,300) and [700,1000) remain,
    // room for two controls of three (the record of N holds none).
    BackgroundRequest request;
    request.perPeak = 3;
    request.margin = 100;
    request.gcBins = 1;
    const DrawnBackground few =
        MatchedBackground::Draw(*opening.genome, {Window("chr1", 400, 600)}, request);
    ASSERT_FALSE(few.refused);
    EXPECT_EQ(few.controls.size(), 2u);
    EXPECT_EQ(few.missing, 1);
    EXPECT_EQ(few.summary, "drew 2 control windows of 200 bp from the genome, matched in GC to "
                           "the 1 peak (1 bins); 1 fewer than wanted, the genome holding too "
                           "little room away from the peaks");

    const DrawnBackground none =
        MatchedBackground::Draw(*opening.genome, {Window("chr1", 100, 900)}, request);
    ASSERT_TRUE(none.refused);
    EXPECT_EQ(DiagnosticText(*none.refused),
              "cannot draw a background from genome " + dir.File("g.fa") +
                  ": no window of the peaks' lengths lies away from the peaks without N runs");
}

// Controls come from the assembled chromosomes: never from the mitochondrion, unplaced or
// alternate pieces, unless a peak lies there (then that record is as good a match as any);
// and a genome of nothing but such pieces still gives a background.
TEST(MatchedBackgroundTest, ControlsComeFromAssembledChromosomesAndTheRecordsOfPeaks) {
    for (const auto& [name, assembled] :
         std::vector<std::pair<std::string, bool>>{{"chr1", true},
                                                   {"2", true},
                                                   {"chrX", true},
                                                   {"scaffold_12", true},
                                                   {"chrM", false},
                                                   {"MT", false},
                                                   {"chrMT", false},
                                                   {"Pt", false},
                                                   {"chrUn_KI270302v1", false},
                                                   {"chrUn", false},
                                                   {"chr1_KI270706v1_random", false},
                                                   {"chr6_GL000250v2_alt", false},
                                                   {"chr1_KN196472v1_fix", false},
                                                   {"chr6_cox_hap2", false},
                                                   {"chrEBV", false},
                                                   {"HLA-A*01:01:01:01", false},
                                                   {"chrUnicorn", true}})
        EXPECT_EQ(MatchedBackground::IsAssembledChromosome(name), assembled) << name;

    TempDir dir;
    WriteFile(dir.File("g.fa"), Fasta({{"chr1", Isochores(20000, 5)},
                                       {"chrM", Isochores(16000, 6)},
                                       {"chrUn_KI270302v1", Isochores(20000, 7)},
                                       {"chr2_KI270716v1_random", Isochores(20000, 8)}}));
    GenomeFasta::Opening opening = GenomeFasta::Open(dir.File("g.fa"));
    ASSERT_TRUE(opening.genome);
    BackgroundRequest request;
    request.gcBins = 1;
    request.perPeak = 20;
    auto recordsDrawnFrom = [&](const std::vector<GenomeWindow>& peaks) {
        const DrawnBackground drawn = MatchedBackground::Draw(*opening.genome, peaks, request);
        EXPECT_FALSE(drawn.refused);
        std::vector<std::string> records;
        for (const GenomeWindow& control : drawn.controls)
            if (std::find(records.begin(), records.end(), control.chromosome) == records.end())
                records.push_back(control.chromosome);
        std::sort(records.begin(), records.end());
        return records;
    };
    EXPECT_EQ(recordsDrawnFrom({Window("chr1", 1000, 1200)}), std::vector<std::string>{"chr1"});
    EXPECT_EQ(recordsDrawnFrom({Window("chr1", 1000, 1200), Window("chrM", 500, 700)}),
              (std::vector<std::string>{"chr1", "chrM"}));

    WriteFile(dir.File("pieces.fa"),
              Fasta({{"chrUn_a", Isochores(20000, 9)}, {"chrUn_b", Isochores(20000, 10)}}));
    GenomeFasta::Opening pieces = GenomeFasta::Open(dir.File("pieces.fa"));
    ASSERT_TRUE(pieces.genome);
    const DrawnBackground drawn =
        MatchedBackground::Draw(*pieces.genome, {Window("chrUn_a", 1000, 1200)}, request);
    EXPECT_EQ(drawn.controls.size(), 20u);
    EXPECT_TRUE(std::any_of(drawn.controls.begin(), drawn.controls.end(),
                            [](const GenomeWindow& w) { return w.chromosome == "chrUn_b"; }));
}

} // namespace
