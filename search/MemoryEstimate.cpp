#include "MemoryEstimate.h"

#include <algorithm>
#include <initializer_list>

#include "Discovery.h"
#include "DiscoveryFootprint.h"
#include "SamplerFootprint.h"

SequenceShape ShapeOf(const std::vector<std::unique_ptr<SequenceObject>>& sequences) {
    SequenceShape shape;
    for (const auto& sequence : sequences) {
        ++shape.sequences;
        shape.letters += sequence->Length();
        shape.longest = std::max<long long>(shape.longest, sequence->Length());
    }
    return shape;
}

SequenceShape ShapeReadSoFar(long long letters, long long longest) {
    SequenceShape shape;
    shape.letters = letters;
    shape.longest = std::max(1LL, longest);
    shape.sequences = std::max(1LL, (letters + shape.longest - 1) / shape.longest);
    return shape;
}

SearchShape ShapeOfSearch(const SearchRequest& request, bool discovery,
                          const SequenceShape& input) {
    SearchShape shape;
    shape.discovery = discovery;
    shape.input = input;
    // Windows cut from a genome take their control from it (drawn, or --control-peaks).
    shape.controlSet = discovery && (request.controlFile.has_value() || request.peaksFile);
    shape.bothStrands = request.strand == both_strands;
    shape.width = request.motifLength;
    if (discovery && !request.motifLengthGiven) {
        const DiscoverySettings defaults;
        const int low =
            request.widthRange ? request.widthRange->first : defaults.searchedWidths.min;
        const int high =
            request.widthRange ? request.widthRange->second : defaults.searchedWidths.max;
        shape.width = std::clamp(defaults.searchWidth, low, high);
        shape.widthFitted = true;
    }
    shape.threads = discovery ? ThreadsOf(request) : 1;
    shape.restarts = request.restartRange
                         ? request.restartRange->second - request.restartRange->first + 1
                         : RunsOf(request);
    shape.runs = RunsOf(request);
    shape.motifs = MotifsOf(request);
    return shape;
}

long long SearchMemoryBytes(const SearchShape& shape) {
    const long long needed = shape.discovery ? DiscoveryFootprint::Bytes(shape)
                                             : SamplerFootprint::SpecifiedSearchBytes(shape);
    return needed + needed / 4;
}

long long LeastSearchMemoryBytes(const SearchShape& shape) {
    // Within each range of sequence counts that is tested alike, the figure grows with the
    // count; so the least is at the smallest count of a range the input may still reach.
    long long least = SearchMemoryBytes(shape);
    for (long long sequences :
         {Discovery::kMinSequencesToTest, Discovery::kMinSequencesToHoldOut}) {
        if (sequences <= shape.input.sequences)
            continue;
        SearchShape more = shape;
        more.input.sequences = sequences;
        least = std::min(least, SearchMemoryBytes(more));
    }
    return least;
}

long long ThreadAddressSpaceBytes(const SearchShape& shape) {
    // One thread runs the restarts itself, on the program's own stack and arena.
    if (!shape.discovery || DiscoveryFootprint::RestartThreads(shape) == 1)
        return 0;
    // An arena of the allocator reserves 64 MB, a thread's stack 8 MB. (Measured: two or
    // four threads on 100,000 letters failed under limits up to 140 or 220 MB, never above.)
    constexpr long long kThreadAddressSpace = (64 + 8) * SamplerFootprint::kMegabyte;
    return DiscoveryFootprint::RestartThreads(shape) * kThreadAddressSpace;
}

double SearchMinutes(const SearchShape& shape) {
    const double N = static_cast<double>(shape.input.letters);
    const double longest = static_cast<double>(shape.input.longest);
    const double nanoseconds =
        shape.discovery
            ? DiscoveryFootprint::Nanoseconds(shape)
            : shape.runs * shape.motifs * SamplerFootprint::Nanoseconds(shape, N, longest);
    return nanoseconds / 6e10;
}
