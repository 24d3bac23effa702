#pragma once

#include <span>

// How unusual is the best figure a search reached, against the best figures the same search
// reached on inputs holding nothing (shuffled copies of the input)? A search keeps the best
// of many candidates, so its best figure on an input without a motif is the largest of many
// chance figures: such maxima follow the Gumbel law, whose two parameters are fitted here to
// the null searches' bests by their mean and spread. The upper tail of that law gives a
// p-value below the one in (searches + 1) that the null searches alone could show, which a
// handful of searches on a small input need; and it is never allowed below the share of null
// searches that reached the figure themselves, so a poor fit cannot make a figure the null
// searches matched look rare.
struct SearchNullTest {
    double observed = 0.0; // the input's best figure
    int searches = 0;      // null searches that reached a candidate
    int atLeast = 0;       // of them, reaching at least the observed figure
    double mean = 0.0;     // of their bests
    double location = 0.0; // of the fitted Gumbel law
    double scale = 0.0;
    double logPValue = 0.0; // ln p; 0 when there is no null to judge by
};

// The test of `observed` against the null searches' bests, the fitted law's spread widened
// by `widening` (1: as fitted; more where the null searches are known to spread less than
// chance does on the real input). With fewer than two of them, or no spread among them, p is
// the share (atLeast + 1) / (searches + 1).
SearchNullTest TestAgainstNullSearches(double observed, std::span<const double> nullBests,
                                       double widening = 1.0);
