/*
 * Joins a call rule and its threshold into one short label; a threshold of 0.00001 gives
 * "q<=1e-05".
 */
#include "CallingRuleLabel.h"

#include <cstdio>

std::string CallingRuleLabel(CallRule rule, double threshold) {
    char number[64];
    if (rule == CallRule::Posterior) {
        std::snprintf(number, sizeof number, "%.2f", threshold);
        return "posterior>=" + std::string(number);
    }
    std::snprintf(number, sizeof number, "%.3g", threshold);
    return "q<=" + std::string(number);
}
