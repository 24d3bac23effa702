#include "WindowPlanner.h"

#include <charconv>
#include <unordered_set>

std::string GenomeWindow::Name() const {
    std::string name = chromosome + ':' + std::to_string(start) + '-' + std::to_string(end);
    if (reverse)
        name += "(-)";
    return name;
}

std::optional<WindowSize> WindowPlanner::ParseSize(const std::string& text) {
    if (text == "given")
        return WindowSize{};
    long long letters = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), letters);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || letters < 1)
        return std::nullopt;
    return WindowSize{letters};
}

WindowPlan
WindowPlanner::Plan(const std::vector<Peak>& peaks, WindowSize size,
                    const std::unordered_map<std::string, long long>& chromosomeLengths) {
    WindowPlan plan;
    plan.windows.reserve(peaks.size());
    std::unordered_set<std::string> names;
    for (const Peak& peak : peaks) {
        const auto length = chromosomeLengths.find(peak.chromosome);
        if (length == chromosomeLengths.end()) {
            if (plan.unknownChromosome++ == 0) {
                plan.firstUnknownLine = peak.line;
                plan.firstUnknownChromosome = peak.chromosome;
            }
            continue;
        }
        GenomeWindow window;
        window.chromosome = peak.chromosome;
        window.reverse = peak.strand == '-';
        window.line = peak.line;
        if (size.letters) {
            // The centre is the summit, or the middle of the interval (the right one of two
            // middle letters); the window puts letters/2 letters before it, so that a size
            // equal to a peak's length keeps the peak as it is.
            const long long centre =
                peak.summit ? *peak.summit : peak.start + (peak.end - peak.start) / 2;
            window.start = centre - *size.letters / 2;
            window.end = window.start + *size.letters;
        } else {
            window.start = peak.start;
            window.end = peak.end;
        }
        if (peak.start >= length->second) {
            if (plan.pastEnd++ == 0)
                plan.firstPastEndLine = peak.line;
            continue;
        }
        if (peak.end > length->second && plan.overhanging++ == 0)
            plan.firstOverhangingLine = peak.line;
        if (window.start < 0 || window.end > length->second) {
            window.start = std::max(window.start, 0LL);
            window.end = std::min(window.end, length->second);
            if (plan.clipped++ == 0)
                plan.firstClippedLine = peak.line;
        }
        if (!names.insert(window.Name()).second) {
            if (plan.sameWindow++ == 0)
                plan.firstSameWindowLine = peak.line;
            continue;
        }
        plan.windows.push_back(std::move(window));
    }
    return plan;
}

std::vector<Diagnostic> WindowPlanner::Problems(const WindowPlan& plan, const std::string& name) {
    std::vector<Diagnostic> problems;
    const auto add = [&](long long count, const std::string& what, int line,
                         const std::string& more) {
        if (count == 0)
            return;
        problems.push_back({Level::Warning, name + ": " + std::to_string(count) + ' ' + what,
                            "first: line " + std::to_string(line) + more});
    };
    add(plan.unknownChromosome,
        plan.unknownChromosome == 1
            ? "peak lies on a chromosome the genome does not hold and was skipped"
            : "peaks lie on chromosomes the genome does not hold and were skipped",
        plan.firstUnknownLine, ", chromosome " + plan.firstUnknownChromosome);
    add(plan.pastEnd,
        plan.pastEnd == 1 ? "peak starts past the end of its chromosome and was skipped"
                          : "peaks start past the end of their chromosome and were skipped",
        plan.firstPastEndLine, "");
    add(plan.overhanging,
        plan.overhanging == 1
            ? "peak ends past the end of its chromosome (are the peaks of this assembly?)"
            : "peaks end past the end of their chromosome (are the peaks of this assembly?)",
        plan.firstOverhangingLine, "");
    add(plan.clipped,
        plan.clipped == 1 ? "window runs off a chromosome end and was clipped"
                          : "windows run off a chromosome end and were clipped",
        plan.firstClippedLine, "");
    add(plan.sameWindow,
        plan.sameWindow == 1 ? "peak gives the same window as an earlier peak and was dropped"
                             : "peaks give the same window as an earlier peak and were dropped",
        plan.firstSameWindowLine, "");
    return problems;
}
