/*
 * Finds the offset that brings a set of sites into phase and applies it. BestAlignmentShift
 * recounts the letters at each offset and scores the counts through PWM; ShiftAlignment then
 * builds the moved alignment. Both apply the same bounds test, so for equal W the sites left out
 * of a distance's score are the ones dropped when it is applied.
 */
#include "AlignmentShift.h"

#include <algorithm>
#include <ostream>

#include "Log.h"

int BestAlignmentShift(const InstanceMap& alignment, int W, double unshifted, int range,
                       const std::array<double, 4>& pseudoCounts, const double* snf,
                       CountRows& counts) {
    double best = unshifted;
    int bestShift = 0;
    Log::Stream() << "  Shift Instance Map (init): " << 0 << ": " << best << std::endl;

    for (int shift = -range; shift <= range; ++shift) {
        if (shift == 0)
            continue;
        std::fill(counts.begin(), counts.end(), std::array<int, 4>{0, 0, 0, 0});
        for (const auto& instance : alignment) {
            const SequenceObject* sequence = instance ? instance->ParentSequence() : nullptr;
            if (!sequence)
                continue;
            const int k = instance->Start() + shift;
            // With length 100, W 10 and start 88, a shift of 2 still fits (98 + 10 = 100) but 3
            // does not, so distances may be scored on different numbers of sites.
            if (k < 0 || k + W > sequence->Length())
                continue;
            const strand_modes strand = instance->Strand();
            for (int l = 0; l < W; ++l) {
                const int c = sequence->GetNucleotideAt(strand, k + l);
                // Other letter codes are not counted, so a row can sum to less than the number of
                // sites.
                if (c >= 0 && c <= 3)
                    ++counts[l][c];
            }
        }
        const double ic = PWM(W, counts, pseudoCounts).InformationContent(snf);
        // Strictly greater, so a NaN score never wins.
        if (ic > best) {
            best = ic;
            bestShift = shift;
        }
        Log::Stream() << "  Shift Instance Map: " << shift << ": " << ic << " |  " << bestShift
                      << ": " << best << std::endl;
    }
    return bestShift;
}

void ShiftAlignment(const InstanceMap& alignment, int shift, int W, InstanceMap& shifted) {
    // Emptied before alignment is read, so the two must be different maps.
    shifted.ClearMap();
    for (const auto& instance : alignment) {
        const SequenceObject* sequence = instance ? instance->ParentSequence() : nullptr;
        if (!sequence)
            continue;
        const int k = instance->Start() + shift;
        if (k < 0 || k + W > sequence->Length()) {
            Log::Stream() << "--Warning-- ShiftInstanceMap() shifted instance out of range: " << k
                          << " - " << k + W << std::endl;
            continue;
        }
        shifted.EmplaceInstance(sequence, instance->Strand(), k, W)
            .SetSequenceIndex(instance->SequenceIndex());
    }
}
