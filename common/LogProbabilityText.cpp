#include "LogProbabilityText.h"

#include <cmath>
#include <cstdio>

std::string LogProbabilityText(double logP) {
    if (std::isnan(logP))
        return "nan";
    if (logP >= 0.0)
        return "1";
    char text[32];
    // Within the range of a double, the number itself.
    if (logP > -690.0) {
        std::snprintf(text, sizeof text, "%.2g", std::exp(logP));
        return text;
    }
    const double log10P = logP / std::log(10.0);
    int exponent = static_cast<int>(std::floor(log10P));
    double mantissa = std::pow(10.0, log10P - exponent);
    if (mantissa >= 9.95) {
        mantissa = 1.0;
        exponent += 1;
    }
    std::snprintf(text, sizeof text, "%.1fe%d", mantissa, exponent);
    return text;
}
