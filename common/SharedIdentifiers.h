#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SequenceObject.h"

// The sampler matches sites to sequences by identifier, so sequences that share one are
// left out of the motif together, as if they were one sequence. That is intended (a
// sequence split over several records stays one), but a file whose records merely repeat a
// name loses sites without a word: this says so, one warning line per shared identifier
// (naming it and how many sequences share it, in the order of first appearance, at most
// kMaxListedShared of them and then a count of the rest). Returns how many identifiers are
// shared.
constexpr int kMaxListedShared = 10;

// classic: in the words the specified search has always used ("--Warning-- ..."), which its
// users' logs are compared by; otherwise in the one voice of the other modes.
int WarnSharedIdentifiers(const std::vector<std::string>& identifiers, bool classic = false);
int WarnSharedIdentifiers(const std::vector<std::unique_ptr<SequenceObject>>& sequences,
                          bool classic = false);
