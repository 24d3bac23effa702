#include "SitePlacement.h"

#include <algorithm>

int PlaceSites(SequenceComputation& computation, const SequenceObject* sequence, int index,
               strand_modes searched, int W, const PlacementRule& rule, std::vector<int>& starts,
               InstanceMap& alignment) {
    int placed = 0;
    for (strand_modes strand : {plus_strand, minus_strand}) {
        if (strand == plus_strand ? !IncludesPlus(searched) : !IncludesMinus(searched))
            continue;
        int c = rule.limit;
        if (rule.count != SiteCount::Fixed) {
            const int estimate = computation.GetEstimatedNumberInstances(strand);
            // A strand expected to hold no copy gets no site; the other strand of the same
            // sequence is still examined, so a motif that lies mostly on the reverse strand
            // keeps its sites when the best ones are selected.
            if (estimate <= 0)
                continue;
            c = rule.count == SiteCount::AtMost ? std::min(estimate, rule.limit) : estimate;
        }
        switch (rule.chooser) {
        case SiteChooser::Uniform:
            computation.SampleUniformInstanceStart(starts, c, strand);
            break;
        case SiteChooser::Sample:
            computation.SampleInstanceStart(starts, c, strand);
            break;
        case SiteChooser::SelectBest:
            computation.SelectBestInstanceStart(starts, c, strand);
            break;
        }
        for (int j = 0; j < c && j < static_cast<int>(starts.size()); ++j) {
            const int start = starts[j];
            if (start == -1)
                continue;
            Instance& instance = alignment.EmplaceInstance(sequence, strand, start, W);
            instance.SetScore(computation.GetWxAt(start, strand));
            instance.SetSequenceIndex(index);
            instance.SetHeldWeight(computation.GetHeldWxAt(start, strand),
                                   computation.WeightsVersion());
            ++placed;
        }
    }
    return placed;
}
