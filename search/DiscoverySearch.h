#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "BackgroundModel.h"
#include "Discovery.h"
#include "ReportCollector.h"
#include "SearchReport.h"
#include "SearchRequest.h"
#include "SequenceObject.h"
#include "ShardFile.h"

// The input of a discovery search, read and checked, and its settings: discovery's own
// defaults, with what the request gives in their place.
struct DiscoveryInput {
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    std::vector<const SequenceObject*> input; // the same sequences, in file order
    std::unique_ptr<BackgroundModel> background;
    // "estimated from the input at order 2 (...)" when no model file was given.
    std::optional<std::string> backgroundSource;
    // The control set (--control), when given: its sequences and its file's name.
    std::vector<std::unique_ptr<SequenceObject>> controlSequences;
    // The control's pieces where its sequences were cut to the input's length.
    std::vector<std::unique_ptr<SequenceObject>> controlPieces;
    std::vector<const SequenceObject*> control; // the control the search uses
    std::string controlName;
    std::string controlFit; // how the control was fitted to the input; empty: as read
    DiscoverySettings settings;
};

// Absent, with a message, when the input is refused.
std::optional<DiscoveryInput> PrepareDiscovery(const SearchRequest& request, std::int64_t seed);

// Puts the motifs of a search best first by E-value (equal ones in the order found) and
// numbers them so; where that changes the order, one line on `log` says which motif of the
// search each has become.
void OrderByEValue(std::vector<DiscoveredMotif>& motifs, std::ostream& log);

// Discovery mode: reads and checks its input, runs the discovery (with the restarts of
// merged shards in place of its own, when given) and adds every motif found to the
// collector, its sites the calls. Returns the collector's report; absent, with a message,
// when the input or the shards are refused.
std::optional<SearchReport> RunDiscoverySearch(const SearchRequest& request, std::int64_t seed,
                                               const std::vector<Shard>& shards,
                                               ReportCollector report);
