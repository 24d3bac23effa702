/*
 * Each round counts the letters at the current distance over all sites, turns the counts into a
 * score in bits, and moves one letter further out if the score beats the threshold. Only the
 * distance carries over between rounds. A single site that cannot supply a letter ends the walk
 * for the whole alignment.
 */
#include "MotifExtension.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

int ConservedDistance(const InstanceMap* alignment, double threshold, int windowSize,
                      bool toTheLeft) {
    const double ln2 = std::log(2.0);
    const bool singleColumn = windowSize == 0;
    const int columns = singleColumn ? 1 : windowSize;
    std::vector<std::array<double, 4>> counts(static_cast<std::size_t>(std::max(columns, 0)));

    double score = 2.0;
    int d = 1;
    while (score > threshold) {
        // A window of no columns scores 0/0, which passes no threshold.
        if (columns < 1)
            return d - 1;
        // Counts start afresh at each distance; the 0.05 keeps the logarithm of an unseen letter
        // finite.
        for (auto& row : counts)
            row = {0.05, 0.05, 0.05, 0.05};
        bool anySite = false;
        if (alignment) {
            for (const auto& entry : *alignment) {
                const Instance* instance = entry.get();
                const SequenceObject* sequence = instance ? instance->ParentSequence() : nullptr;
                if (!sequence)
                    return d - 1;
                anySite = true;
                for (int c = 0; c < columns; ++c) {
                    const int p = toTheLeft ? instance->Start() - d - c
                                            : instance->Start() + instance->Length() + d + c;
                    // The whole window must fit: with windowSize 3 to the left of a site starting
                    // at 4, d = 2 reads 2, 1, 0, while d = 3 would reach -1, so the result is 2.
                    if (p < 0 || p >= sequence->Length())
                        return d - 1;
                    const int code = sequence->GetNucleotideAt(instance->Strand(), p);
                    if (code < 0 || code > 3)
                        return d - 1;
                    counts[c][code] += 1.0;
                }
            }
        }

        if (singleColumn) {
            const auto& row = counts[0];
            const double total = row[0] + row[1] + row[2] + row[3];
            score = 2.0;
            for (int j = 0; j < 4; ++j) {
                const double f = row[j] / total;
                // Two bits less the entropy: four sites agreeing on a letter give 4.05 / 4.2 and
                // three times 0.05 / 4.2, about 1.72 bits.
                score = score + f * std::log(f) / ln2;
            }
        } else {
            score = 0.0;
            for (const auto& row : counts) {
                const double total = row[0] + row[1] + row[2] + row[3];
                score = score + 2.0;
                for (int j = 0; j < 4; ++j)
                    score = score + (row[j] / total) * (std::log(row[j]) - std::log(total)) / ln2;
            }
            // Averaging lets strong columns carry a weak one: 1.7, 1.7 and 0.2 score 1.2.
            score = score / columns;
        }
        // Without sites every distance scores alike; stop rather than walk on forever.
        if (!anySite)
            return d - 1;
        if (score > threshold)
            ++d;
        else
            return d - 1;
    }
    return d;
}
