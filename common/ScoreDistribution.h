#pragma once

#include <array>
#include <string_view>
#include <vector>

// The exact distribution of a motif's window score when the window's letters are drawn one by
// one, independently, from fixed letter probabilities (an order-0 background), and the
// p-values it gives: how often a window of the background scores at least as well.
//
// A window's score is the sum over its W columns of the score of the letter it holds there
// (for a motif, ln(p / q): the log-odds of its matrix against the background's letter
// frequencies). The distribution is worked out once, by dynamic programming over the columns,
// on a grid of width BinWidth(): each column's letter scores are rounded up to the grid,
// so every window's grid score is at least its true score, and an observed score is rounded
// down to the grid before it is looked up. P-values are therefore never smaller than the true
// ones, and at most those of a score (W + 1) bins lower; with scores that are multiples of
// the bin width they are exact. The grid is 0.001 nats fine unless the scores span more than
// maxBins bins, in which case it is made coarser (a 20-wide motif with probabilities down to
// 0.001 spans some 140 nats: 140,000 bins, within the default).
//
// The cost is the width times the bins, and the bins never exceed maxBins: a motif at least
// maxBins / 2 columns wide gets half the bins for its range and its lowest partial scores
// folded into the lowest bin kept, which only raises p-values near 1.
//
// A letter whose score is minus infinity (a motif probability of 0) rules out every window
// holding it; a letter of background probability 0 is never drawn. Scores are expected to be
// finite or minus infinity; anything else counts as minus infinity.
//
// It lives in common/ because the writers of other tools' formats, which see nothing above
// common/, need it as well as discovery (thresholds for scanners, p-values of sites).
class ScoreDistribution {
  public:
    static constexpr double kBinWidth = 0.001;
    static constexpr int kMaxBins = 1 << 18;

    // scores: W rows of the score of A, C, G, T at each column. letterProbabilities: how
    // often each letter is drawn (scaled to sum to 1).
    ScoreDistribution(const std::vector<std::array<double, 4>>& scores,
                      const std::array<double, 4>& letterProbabilities, double binWidth = kBinWidth,
                      int maxBins = kMaxBins);

    // Log-odds rows ln(p / q) of a probability matrix against letter frequencies q.
    static std::vector<std::array<double, 4>>
    LogOdds(const std::vector<std::array<double, 4>>& probabilities,
            const std::array<double, 4>& frequencies);

    // The score of a window read as letters (A, C, G, T in either case). Any other letter,
    // or one missing from a short window, scores as the lowest of its column: an unknown
    // letter never makes a window look better than it is.
    static double ScoreLetters(const std::vector<std::array<double, 4>>& scores,
                               std::string_view letters);

    int Width() const { return _width; }
    double BinWidth() const { return _binWidth; }

    // P(a background window scores >= score), score rounded down to the grid: 1 for scores
    // at or below the lowest possible (less the share of windows ruled out by a
    // minus-infinity letter), 0 above the highest.
    double PValue(double score) const;
    // The lowest grid score whose p-value is at most p: the threshold that keeps the
    // background windows passing it to a share p. Above the highest score when p is smaller
    // than the best window's p-value (0 included); minus infinity when no window can score.
    double ScoreAtPValue(double p) const;

    // The grid: GridScore(0) is the lowest score a window can reach (rounded up), and
    // GridScore(Bins() - 1) the highest; GridScore(Bins()) lies just above it.
    int Bins() const { return static_cast<int>(_tail.size()); }
    double GridScore(int bin) const { return static_cast<double>(_lowestBin + bin) * _binWidth; }

  private:
    int _width = 0;
    double _binWidth = kBinWidth;
    long long _lowestBin = 0; // grid units of the lowest reachable score
    // _tail[j]: probability that a window's grid score is at least _lowestBin + j.
    std::vector<double> _tail;
};
