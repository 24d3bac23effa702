/*
 * Translates site positions within a sequence into positions on the chromosome the sequence was
 * cut from. The constructor parses every identifier once and keeps an interval per sequence, empty
 * where none applies; Place then looks the interval up by the site's sequence number and shifts or
 * mirrors the span, or falls back to the sequence's own identifier.
 */
#include "GenomeCoordinates.h"

#include <algorithm>
#include <charconv>

namespace {

// The whole text must be digits: "12a" stops short of the end, a blank or '+' is refused by
// from_chars, and a value too large for long long is reported as an error.
std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    if (text.empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<GenomeInterval> GenomeCoordinates::Parse(std::string_view identifier) {
    GenomeInterval interval;
    // The strand mark comes off first, or the end of "10-20(-)" would read as "20(-)" and be
    // refused.
    if (identifier.ends_with("(+)") || identifier.ends_with("(-)")) {
        interval.reverse = identifier[identifier.size() - 2] == '-';
        identifier.remove_suffix(3);
    }
    // The last colon splits, so a chromosome name may hold colons itself: "a:b:10-20" gives "a:b".
    const std::size_t colon = identifier.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    const std::string_view span = identifier.substr(colon + 1);
    // A second dash lands in the end's text, which WholeNumber then refuses.
    const std::size_t dash = span.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<long long> start = WholeNumber(span.substr(0, dash));
    const std::optional<long long> end = WholeNumber(span.substr(dash + 1));
    if (!start || !end || *end <= *start)
        return std::nullopt;
    interval.chromosome = std::string(identifier.substr(0, colon));
    interval.start = *start;
    interval.end = *end;
    return interval;
}

// The report is held by reference and read again by Place, so it must outlive this object.
GenomeCoordinates::GenomeCoordinates(const SearchReport& report) : _report(report) {
    // Sized before the early return, since Place indexes this vector whether or not genome
    // coordinates are wanted.
    _intervals.resize(report.sequenceIds.size());
    if (!report.genomeCoordinates)
        return;
    for (std::size_t k = 0; k < report.sequenceIds.size(); ++k) {
        std::optional<GenomeInterval> interval = Parse(report.sequenceIds[k]);
        if (interval && k < report.sequenceLengths.size() &&
            interval->end - interval->start == report.sequenceLengths[k])
            _intervals[k] = std::move(interval);
    }
}

bool GenomeCoordinates::AnyPlaced() const {
    return std::any_of(_intervals.begin(), _intervals.end(),
                       [](const auto& interval) { return interval.has_value(); });
}

// On chr1:1000-1500(-), a site at 20 of width 7 spans 1473 to 1480 with its strand flipped;
// without the (-) it spans 1020 to 1027 with its strand kept.
SitePlacement GenomeCoordinates::Place(const SearchReport::Site& site, int width) const {
    const long long start = _report.InputStart(site, width);
    const std::optional<GenomeInterval>& interval = _intervals[site.sequence];
    if (!interval)
        return {_report.sequenceIds[site.sequence], start, start + width, site.forward};
    // A (-) sequence reads the interval backwards: its position p is the genome's
    // end - 1 - p, and its strands are the genome's the other way round.
    if (interval->reverse)
        return {interval->chromosome, interval->end - start - width, interval->end - start,
                !site.forward};
    return {interval->chromosome, interval->start + start, interval->start + start + width,
            site.forward};
}
