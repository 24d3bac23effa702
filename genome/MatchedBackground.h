#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"
#include "GenomeFasta.h"
#include "WindowPlanner.h"

// How control windows are drawn from the genome for a set of peak windows.
struct BackgroundRequest {
    // Controls per peak. Five, by measurement (tools/genome_control_benchmark.py: 500 peaks
    // on a made-up isochore genome, three seeds, 1, 2, 3 and 5 per peak): with one, discovery
    // missed a CTCF site planted in 15% of the peaks in two runs of three; from two on it
    // found it every time, and five gave the lowest E in every run of discovery and scan
    // (a site in 8% of the peaks: scan E 9e-4 to 4e-11 with five, up to 0.065 with three),
    // while unplanted peaks gave no motif at any number. Five cost 5-10% more discovery
    // time, a third more scan time and 9 MB more than three.
    int perPeak = 5;
    // How far a control stays from every peak window, in letters; negative: the length of
    // that peak window (a peak's flanks share its composition and often its motif).
    long long margin = -1;
    // The largest share of letters other than A, C, G, T a control may hold (gaps and
    // assembly N runs are no background).
    double maxUnknownShare = 0.01;
    // GC bins of equal width over 0..1 (20: 5% wide).
    int gcBins = 20;
    std::uint64_t seed = 1;
    // Random positions tried per control wanted before the search gives up on the bins
    // still short and fills them from their neighbours; it gives up sooner after
    // drawsPerControl * gcBins draws in a row that take nothing.
    long long drawsPerControl = 200;
    // Controls only from assembled chromosomes (MatchedBackground::IsAssembledChromosome) and
    // the records peaks lie on.
    bool assembledChromosomesOnly = true;
};

struct DrawnBackground {
    std::vector<GenomeWindow> controls; // in genome order (record order, then start)
    long long wanted = 0;               // perPeak for every peak with letters
    long long fromNeighbourBins = 0;    // drawn in a GC bin next to the one wanted
    long long missing = 0;              // wanted but not drawn (too little genome)
    int peaksMatched = 0;
    std::vector<long long> peakBins;    // peaks per GC bin
    std::vector<long long> controlBins; // controls per GC bin
    // What was drawn, one line for standard error and the report:
    //   drew 1000 control windows of 200 bp from the genome, matched in GC to the 200 peaks
    //   (20 bins)
    std::string summary;
    Status refused; // no control could be drawn, or the genome could not be read
};

// Draws control windows of the peaks' lengths from the genome, away from the peaks, without N
// runs, in the GC distribution of the peaks: for every peak, perPeak controls of its length
// in its GC bin. Positions are drawn uniformly over the genome (every record long enough)
// from a SplitMix64 seeded by the request, so the same request draws the same controls.
class MatchedBackground {
  public:
    // False for the records a background is not drawn from unless peaks lie there: the
    // organelle genomes (chrM, MT, chloroplast) and the pieces assemblies name as unplaced,
    // unlocalised, alternate, patch or decoy (chrUn_*, *_random, *_alt, *_fix, *_hap*,
    // *_decoy, chrEBV, HLA-*), with or without the "chr" prefix, in any case.
    static bool IsAssembledChromosome(std::string_view name);

    static DrawnBackground Draw(const GenomeFasta& genome, const std::vector<GenomeWindow>& peaks,
                                const BackgroundRequest& request);

    // The GC bin of letters (GC among the A, C, G, T letters), -1 when none is a nucleotide.
    static int GcBin(std::string_view letters, int bins);
    // The share of letters that are not A, C, G or T (either case).
    static double UnknownShare(std::string_view letters);
};
