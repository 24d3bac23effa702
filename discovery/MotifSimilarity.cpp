/*
 * Two motifs are compared by sliding one along the other and correlating the columns that face
 * each other. MotifSimilarity does this twice through BestOffset, with b as given and reverse
 * complemented, and keeps the better result; SameMotif turns that into a yes or no.
 */
#include "MotifSimilarity.h"

#include <algorithm>
#include <cmath>

#include "PWM.h"

namespace {

double ColumnCorrelation(const std::array<double, 4>& x, const std::array<double, 4>& y) {
    double meanX = 0.0, meanY = 0.0;
    for (int c = 0; c < 4; ++c) {
        meanX += x[c];
        meanY += y[c];
    }
    meanX /= 4.0;
    meanY /= 4.0;
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (int c = 0; c < 4; ++c) {
        xy += (x[c] - meanX) * (y[c] - meanY);
        xx += (x[c] - meanX) * (x[c] - meanX);
        yy += (y[c] - meanY) * (y[c] - meanY);
    }
    // A flat column has no variance, and dividing by it would give not-a-number.
    if (xx <= 0.0 || yy <= 0.0)
        return 0.0;
    return xy / std::sqrt(xx * yy);
}

double BestOffset(const ProbabilityRows& a, const ProbabilityRows& b, int minOverlap) {
    const int wa = static_cast<int>(a.size());
    const int wb = static_cast<int>(b.size());
    const int longer = std::max(wa, wb);
    // No offset can score below -1, which is also the result when none reaches minOverlap.
    double best = -1.0;
    // Column i of a faces column i + offset of b.
    for (int offset = -(wa - 1); offset <= wb - 1; ++offset) {
        // With widths 4 and 6 and offset -2, columns 2 and 3 of a face columns 0 and 1 of b.
        const int first = std::max(0, -offset);
        const int last = std::min(wa, wb - offset);
        if (last - first < minOverlap)
            continue;
        double sum = 0.0;
        for (int i = first; i < last; ++i)
            sum += ColumnCorrelation(a[i], b[i + offset]);
        // Dividing by the longer width makes unmatched columns count: a width-4 motif found
        // exactly inside a width-8 one gets at most 0.5.
        best = std::max(best, sum / longer);
    }
    return best;
}

// The reverse orientation of b through the matrix code's own reverse complement.
ProbabilityRows Reversed(const ProbabilityRows& b) {
    const int width = static_cast<int>(b.size());
    ValueRows values(b.begin(), b.end());
    const std::unique_ptr<PWM> reverse = PWM(width, values).ReverseSubMatrix(width - 1, width);
    ProbabilityRows rows(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        for (int c = 0; c < 4; ++c)
            rows[i][c] = reverse->GetValueAt(i, c);
    return rows;
}

} // namespace

double MotifSimilarity(const ProbabilityRows& a, const ProbabilityRows& b, int minOverlap) {
    if (a.empty() || b.empty())
        return 0.0;
    return std::max(BestOffset(a, b, minOverlap), BestOffset(a, Reversed(b), minOverlap));
}

bool SameMotif(const ProbabilityRows& a, const ProbabilityRows& b) {
    // Half the shorter width, rounded up: widths 7 and 10 need 4 facing columns.
    const int minOverlap = (static_cast<int>(std::min(a.size(), b.size())) + 1) / 2;
    return MotifSimilarity(a, b, minOverlap) >= kSameMotifSimilarity;
}
