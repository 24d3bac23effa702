// Feeds arbitrary bytes to the peaks reader, then plans windows of the peaks it read on a small
// made-up genome, at a fixed size and as given, and names every window.
#include <sstream>
#include <string>
#include <unordered_map>

#include "FuzzSupport.h"
#include "PeakReader.h"
#include "WindowPlanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    const PeakReading reading = PeakReader::Read(input, "peaks.bed");
    (void)PeakReader::Problems(reading, "peaks.bed");
    const std::unordered_map<std::string, long long> lengths = {
        {"chr1", 40000}, {"chr2", 90000}, {"chrX", 5}};
    for (const char* text : {"200", "1", "given"}) {
        const std::optional<WindowSize> windowSize = WindowPlanner::ParseSize(text);
        if (!windowSize)
            continue;
        const WindowPlan plan = WindowPlanner::Plan(reading.peaks, *windowSize, lengths);
        for (const GenomeWindow& window : plan.windows)
            (void)window.Name();
    }
    return 0;
}
