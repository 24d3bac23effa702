#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScoringMatrix.h"
#include "SiteLocation.h"

// One candidate of a discovery search to compute, as a plain value: everything the work
// needs beyond the input every job of the search shares (sequences, control, background,
// settings; see RestartContext). A job can therefore be copied, written down (RestartCodec)
// and computed anywhere that holds the same input: on another thread, in another process,
// on another machine, always with the same result.
struct RestartJob {
    enum class Kind {
        Restart,  // a restart of the sampler from `seed`, then refined
        WordSeed, // an over-represented word's matrix, refined
    };
    Kind kind = Kind::Restart;
    int motif = 1;  // which search for a motif, from 1
    int search = 0; // 0: the search the motif is learnt from; k: the k-th cross-validation search
    // The fold of the input held out of the sequences searched; -1: every sequence.
    int fold = -1;
    int width = 0; // the width candidates are searched at
    // Sites of the motifs reported (or passed over) before, input indices, with their widths:
    // closed to this search. The jobs of a search share one list, which nobody changes; null:
    // none.
    std::shared_ptr<const std::vector<SiteSpan>> closedSites;

    // A restart's number within its search (1-based) and the seed it draws from.
    int restart = 0;
    std::int64_t seed = 0;

    // A word seed's word and the matrix it starts refinement from.
    std::string word;
    ProbabilityRows start;

    const std::vector<SiteSpan>& ClosedSites() const {
        static const std::vector<SiteSpan> none;
        return closedSites ? *closedSites : none;
    }
};
