#include "QValues.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<double> LogQValues(std::span<const double> logPValues) {
    const std::size_t count = logPValues.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return logPValues[a] < logPValues[b]; });
    std::vector<double> logQ(count, 0.0);
    double running = 0.0; // ln 1
    for (std::size_t r = count; r-- > 0;) {
        const std::size_t k = order[r];
        const double candidate =
            logPValues[k] + std::log(static_cast<double>(count)) - std::log(r + 1.0);
        running = std::min(running, candidate);
        logQ[k] = running;
    }
    return logQ;
}
