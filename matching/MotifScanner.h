#pragma once

#include <array>
#include <vector>

#include "ScanSequences.h"
#include "TripletTable.h"

// A window of a scan that scored at least the scan's threshold.
struct ScanHit {
    int sequence = 0;
    int leftmost = 0; // 0-based input position of the window's first letter, either strand
    bool forward = true;
    double score = 0.0;
};

// Scores every window of a motif's width in a set of sequences, on the input strand and,
// when asked, the reverse strand, and keeps those scoring at least a threshold. A window's
// score is the sum over its columns of the score of the letter there (the log-odds rows
// given); a window holding any other letter than A, C, G, T is never kept. The reverse
// strand is read through the reverse complement of the rows, so one pass over the input
// strand scores both.
//
// The pass allocates nothing but the hits it keeps: the rows are prepared once, as sums of
// three columns for each of the 125 triplets of letters (unknown included, TripletTable), the
// input and reverse strand's sums side by side.
class MotifScanner {
  public:
    MotifScanner(const std::vector<std::array<double, 4>>& scores, bool bothStrands);

    int Width() const { return _width; }
    bool BothStrands() const { return _bothStrands; }

    // Appends the windows scoring at least minScore, sequence by sequence in input order, by
    // leftmost position, the input strand's before the reverse strand's at one position.
    void Scan(const ScanSequences& set, double minScore, std::vector<ScanHit>& hits) const;

    // The score of one window, column by column: minus infinity when it holds an unknown
    // letter. The plain version of what Scan computes, for checking it.
    double WindowScore(const ScanSequences& set, int sequence, int leftmost, bool forward) const;

  private:
    // A window's score on the input strand and the reverse strand, summed side by side.
    struct TwoStrandScore {
        double forward = 0.0;
        double reverse = 0.0;
        TwoStrandScore& operator+=(const TwoStrandScore& other) {
            forward += other.forward;
            reverse += other.reverse;
            return *this;
        }
    };

    int _width = 0;
    bool _bothStrands = true;
    // Column k's score of each code 0-4, input strand then reverse strand: W rows of 5.
    std::vector<double> _forward, _reverse;
    // The same, both strands' scores side by side, summed three columns at a time.
    TripletTable<TwoStrandScore> _table;
};
