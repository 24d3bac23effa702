#pragma once

#include <span>
#include <vector>

// q-values of a family of tests (Benjamini-Hochberg): the least false-discovery rate at which
// each test would be called, from ln p-values, returned as ln q in the order given.
std::vector<double> LogQValues(std::span<const double> logPValues);
