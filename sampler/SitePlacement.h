#pragma once

#include <vector>

#include "InstanceMap.h"
#include "SequenceComputation.h"
#include "SequenceObject.h"
#include "strand_modes.h"

// How many sites each strand of a sequence gets in a new alignment: the limit itself
// (Fixed), the copy number the strand's model expects but at most the limit (AtMost), or
// that expected number (Estimated).
enum class SiteCount { Fixed, AtMost, Estimated };
// How their starts are chosen: evenly among the open starts, in proportion to the weights,
// or the largest weights first.
enum class SiteChooser { Uniform, Sample, SelectBest };

struct PlacementRule {
    SiteCount count = SiteCount::Fixed;
    int limit = 0;
    SiteChooser chooser = SiteChooser::Sample;
};

// Appends the sites of one sequence (position `index` in the run, its score table
// `computation`) to a new alignment: on each strand `searched` includes, the number the rule
// gives, of width W, each with its weight and the weight as held when drawn. A strand
// expected to hold no copy gets no site. starts is work space. Returns the sites placed.
int PlaceSites(SequenceComputation& computation, const SequenceObject* sequence, int index,
               strand_modes searched, int W, const PlacementRule& rule, std::vector<int>& starts,
               InstanceMap& alignment);
