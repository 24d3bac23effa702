/*
 * Turns down a motif matrix on two grounds, tried in order: total information under the floor,
 * then a consensus that agrees with itself when shifted by one to three columns.
 */
#include "LowComplexity.h"

#include <string>

namespace {

std::string Consensus(const ProbabilityRows& probabilities) {
    std::string letters;
    for (const auto& row : probabilities) {
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (row[c] > row[best])
                best = c;
        letters.push_back("ACGT"[best]);
    }
    return letters;
}

bool Repeats(const std::string& consensus) {
    const int width = static_cast<int>(consensus.size());
    for (int period = 1; period <= 3; ++period) {
        // A period is tried only when it leaves more than `period` pairs to compare: width 6 skips
        // period 3, width 7 gives it four pairs.
        if (width <= 2 * period)
            continue;
        int same = 0;
        for (int k = period; k < width; ++k)
            same += consensus[k] == consensus[k - period];
        // Width 8 at period 2 compares 6 pairs and needs 4.8, so 5 must agree.
        if (same >= kRepeatShare * (width - period))
            return true;
    }
    return false;
}

} // namespace

bool IsLowComplexity(const ProbabilityRows& probabilities, const std::array<double, 4>& background,
                     const char** why) {
    if (TotalInformation(probabilities, background) < kMinMotifBits) {
        if (why != nullptr)
            *why = "too little information";
        return true;
    }
    if (Repeats(Consensus(probabilities))) {
        if (why != nullptr)
            *why = "a short repeat";
        return true;
    }
    return false;
}
