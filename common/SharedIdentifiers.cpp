/*
 * Counts how often each identifier occurs and logs those that occur more than once. The overload
 * for sequences copies their identifiers into strings and hands them to the one that counts.
 */
#include "SharedIdentifiers.h"
#include "Log.h"

#include <string_view>
#include <unordered_map>

int WarnSharedIdentifiers(const std::vector<std::string>& identifiers) {
    // The keys are views into the caller's strings, which outlive the map, so no identifier is
    // copied.
    std::unordered_map<std::string_view, int> counts;
    std::vector<std::string_view> order; // identifiers by first appearance
    for (const std::string& id : identifiers)
        if (counts[id]++ == 0)
            order.push_back(id);
    int shared = 0;
    for (std::string_view id : order) {
        const int count = counts[id];
        if (count < 2)
            continue;
        // Counting goes on past the limit so that the closing line knows the rest: 12 shared
        // identifiers give 10 lines and then "2 more".
        if (++shared <= kMaxListedShared)
            Log::Errors() << "--Warning-- " << count << " sequences share the identifier " << id
                          << "; they are left out of the motif together, as one sequence "
                             "(give them distinct identifiers to keep them apart)."
                          << std::endl;
    }
    if (shared > kMaxListedShared)
        Log::Errors() << "--Warning-- " << shared - kMaxListedShared
                      << " more identifiers are shared by several sequences." << std::endl;
    return shared;
}

int WarnSharedIdentifiers(const std::vector<std::unique_ptr<SequenceObject>>& sequences) {
    std::vector<std::string> identifiers;
    identifiers.reserve(sequences.size());
    for (const auto& sequence : sequences)
        identifiers.push_back(sequence->GetID());
    return WarnSharedIdentifiers(identifiers);
}
