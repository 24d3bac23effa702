#pragma once

#include <string>

#include "Discovery.h"

// How discovery called a motif's sites, with the threshold, as the result file's comment
// line and the report show it: "posterior>=0.70" (two decimals) or "q<=0.1" (three
// significant digits).
std::string CallingRuleLabel(CallRule rule, double threshold);
