#pragma once

#include <span>
#include <vector>

// Do a motif's sites pile up at the centre of the sequences? In peaks cut around the summit
// of a ChIP-seq signal, the sites of the factor that was pulled down sit near the centre;
// sites of factors bound only nearby, and chance sites, spread over the whole window.
//
// Each sequence with a site contributes one position: that of its best site (its window's
// middle, on the input strand). Under no preference for the centre, a best site is as likely
// to start at any of the L - W + 1 positions of a sequence of length L. For a central window
// of s possible starts, the number of best sites inside it is then Binomial(n, s / (L-W+1));
// the test takes the window with the smallest upper-tail p-value among the odd widths tried
// and multiplies it by the number of widths tried (Bonferroni), so that trying several is paid
// for. Sequences of one length are expected (centred windows of a fixed size).

struct CentralEnrichmentTest {
    long long sites = 0;         // sequences with a site (n)
    int windowStarts = 0;        // s: starts inside the best central window
    int windowLetters = 0;       // the window's span in letters, s + W - 1
    long long sitesInWindow = 0; // best sites whose start lies in it
    double expectedInWindow = 0; // n s / (L - W + 1)
    double logPValue = 0.0;      // ln p of the best window, after the correction (at most 0)
    int windowsTried = 0;
    // Best sites by the position of their middle, in `bins` equal bins over the sequence
    // length, for a small curve in the report.
    std::vector<long long> histogram;
};

// starts: the start of each sequence's best site on the input strand (0 .. L-W), one per
// sequence with a site. A sequence too short for the motif (L < W), or no site, gives an
// empty test (p = 1).
CentralEnrichmentTest TestCentralEnrichment(std::span<const int> starts, int length, int width,
                                            int bins = 20);
