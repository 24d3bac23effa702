#pragma once

#include <string>

// A probability given as its natural logarithm, written with two significant digits however
// small: "1", "0.031", "2.8e-51", "1.2e-350" (below the smallest double, from the base-10
// logarithm). Enrichments of large sets reach p-values no double holds; their order is still
// worth reading.
std::string LogProbabilityText(double logP);
