#include "SharedIdentifiers.h"

#include <ostream>
#include <string_view>
#include <unordered_map>

#include "Diagnostic.h"
#include "Log.h"

int WarnSharedIdentifiers(const std::vector<std::string>& identifiers, bool classic) {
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
        if (++shared > kMaxListedShared)
            continue;
        const std::string text = std::to_string(count) + " sequences share the identifier " +
                                 std::string(id) +
                                 "; they are left out of the motif together, as one sequence "
                                 "(give them distinct identifiers to keep them apart)";
        if (classic)
            Log::Errors() << "--Warning-- " << text << "." << std::endl;
        else
            Report(Level::Warning, text);
    }
    if (shared > kMaxListedShared) {
        const std::string text = std::to_string(shared - kMaxListedShared) +
                                 " more identifiers are shared by several sequences";
        if (classic)
            Log::Errors() << "--Warning-- " << text << "." << std::endl;
        else
            Report(Level::Warning, text);
    }
    return shared;
}

int WarnSharedIdentifiers(const std::vector<std::unique_ptr<SequenceObject>>& sequences,
                          bool classic) {
    std::vector<std::string> identifiers;
    identifiers.reserve(sequences.size());
    for (const auto& sequence : sequences)
        identifiers.push_back(sequence->GetID());
    return WarnSharedIdentifiers(identifiers, classic);
}
