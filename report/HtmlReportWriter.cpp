#include "HtmlReportWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Log.h"
#include "MarkupText.h"

namespace {

constexpr char kStyle[] = R"(body{font-family:sans-serif;margin:2em;color:#222;max-width:80em}
h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em;border-bottom:1px solid #ccc}
pre{background:#f4f4f4;padding:0.5em;white-space:pre-wrap;word-break:break-all}
table{border-collapse:collapse;margin:0.5em 0}
th,td{border:1px solid #ccc;padding:0.2em 0.6em;text-align:left}
td.number{text-align:right}td.letters{font-family:monospace}
.logos{display:flex;flex-wrap:wrap;gap:1em}.note{color:#666;font-style:italic}
.histogram rect{fill:#4a7ab5})";

std::string Row(const std::string& name, const std::string& value) {
    return "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
}

// Histogram of site centres relative to sequence centres, in bases, as a small SVG.
std::string Histogram(const SearchReport& report, const SearchReport::Motif& motif) {
    const int width = motif.Width();
    std::vector<double> offsets;
    double reach = 0.0;
    for (const SearchReport::Site& site : motif.sites) {
        const int length = report.sequenceLengths[site.sequence];
        offsets.push_back(report.InputStart(site, width) + width / 2.0 - length / 2.0);
        reach = std::max(reach, length / 2.0);
    }
    if (offsets.empty())
        return "<p class=\"note\">No sites, no positions to show.</p>\n";
    reach = std::max(reach, 1.0);
    constexpr int bins = HtmlReportWriter::kHistogramBins;
    std::vector<int> counts(bins, 0);
    for (double offset : offsets) {
        const int bin = static_cast<int>(std::floor((offset + reach) / (2.0 * reach) * bins));
        ++counts[static_cast<std::size_t>(std::clamp(bin, 0, bins - 1))];
    }
    const int highest = *std::max_element(counts.begin(), counts.end());

    constexpr double left = 40.0, top = 10.0, plotWidth = 300.0, plotHeight = 90.0;
    const double barWidth = plotWidth / bins;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"histogram\" "
                      "width=\"360\" height=\"140\" viewBox=\"0 0 360 140\" role=\"img\">\n"
                      "<title>Site centres relative to sequence centres</title>\n";
    for (int b = 0; b < bins; ++b) {
        const double height = plotHeight * counts[static_cast<std::size_t>(b)] / highest;
        svg += "<rect x=\"" + MarkupText::Fixed(left + b * barWidth + 0.5, 2) + "\" y=\"" +
               MarkupText::Fixed(top + plotHeight - height, 2) + "\" width=\"" +
               MarkupText::Fixed(barWidth - 1.0, 2) + "\" height=\"" +
               MarkupText::Fixed(height, 2) + "\"><title>" +
               std::to_string(counts[static_cast<std::size_t>(b)]) + "</title></rect>\n";
    }
    const double base = top + plotHeight;
    svg += "<g stroke=\"#000\"><line x1=\"" + MarkupText::Fixed(left, 2) + "\" y1=\"" +
           MarkupText::Fixed(base, 2) + "\" x2=\"" + MarkupText::Fixed(left + plotWidth, 2) +
           "\" y2=\"" + MarkupText::Fixed(base, 2) + "\"/><line x1=\"" +
           MarkupText::Fixed(left, 2) + "\" y1=\"" + MarkupText::Fixed(top, 2) + "\" x2=\"" +
           MarkupText::Fixed(left, 2) + "\" y2=\"" + MarkupText::Fixed(base, 2) + "\"/></g>\n";
    svg +=
        "<g font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"middle\">"
        "<text x=\"" +
        MarkupText::Fixed(left, 2) + "\" y=\"" + MarkupText::Fixed(base + 12, 2) + "\">-" +
        MarkupText::Number(reach) + "</text><text x=\"" +
        MarkupText::Fixed(left + plotWidth / 2, 2) + "\" y=\"" + MarkupText::Fixed(base + 12, 2) +
        "\">0</text><text x=\"" + MarkupText::Fixed(left + plotWidth, 2) + "\" y=\"" +
        MarkupText::Fixed(base + 12, 2) + "\">+" + MarkupText::Number(reach) + "</text><text x=\"" +
        MarkupText::Fixed(left + plotWidth / 2, 2) + "\" y=\"" + MarkupText::Fixed(base + 28, 2) +
        "\">site centre - sequence centre (bases)</text></g>\n";
    svg += "<g font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"end\"><text x=\"" +
           MarkupText::Fixed(left - 4, 2) + "\" y=\"" + MarkupText::Fixed(top + 8, 2) + "\">" +
           std::to_string(highest) + "</text><text x=\"" + MarkupText::Fixed(left - 4, 2) +
           "\" y=\"" + MarkupText::Fixed(base, 2) + "\">0</text></g>\n</svg>\n";
    return svg;
}

std::string Figures(const SearchReport& report, const SearchReport::Motif& motif) {
    std::string html = "<table class=\"figures\">\n";
    html += Row("consensus", "<code>" + MarkupText::Escape(motif.consensus) + "</code>");
    html += Row("width", std::to_string(motif.Width()));
    if (motif.widthChoice)
        html += Row("width chosen", MarkupText::Escape(*motif.widthChoice));
    html += Row("sites", std::to_string(motif.siteCount));
    html += Row("sequences with sites", std::to_string(motif.sequencesWithSites) + " of " +
                                            std::to_string(report.sequenceIds.size()));
    html += Row("consensus score (cs, bits)", MarkupText::Fixed(motif.consensusScore, 2));
    html += Row("information content (ic, bits)", MarkupText::Fixed(motif.informationContent, 2));
    // A scanned motif was fitted to nothing here: its name and enrichment instead.
    if (motif.enrichment) {
        const SearchReport::Enrichment& enrichment = *motif.enrichment;
        if (motif.name)
            html += Row("name", MarkupText::Escape(*motif.name));
        html += Row("control sequences with sites",
                    std::to_string(enrichment.controlSequencesWithSite) + " of " +
                        std::to_string(enrichment.controlSequences));
        html += Row("enrichment p-value (one-sided Fisher)", MarkupText::Number(enrichment.pValue));
    } else {
        html += Row("log-likelihood (ll)", MarkupText::Fixed(motif.logLikelihood, 2));
    }
    if (motif.eValue)
        html += Row("E-value", MarkupText::Number(*motif.eValue));
    if (motif.support)
        html += Row("support (runs that found it)",
                    std::to_string(*motif.support) + "/" +
                        (motif.restarts ? std::to_string(*motif.restarts) : std::string("?")));
    if (motif.fdr)
        html += Row("false-discovery rate", MarkupText::Number(*motif.fdr));
    if (motif.callingRule)
        html += Row("threshold", MarkupText::Escape(*motif.callingRule));
    return html + "</table>\n";
}

std::string Sites(const SearchReport& report, const SearchReport::Motif& motif) {
    const int width = motif.Width();
    // Sites of discovery mode have p-values, scanned sites q-values too; the specified
    // search's have neither.
    const bool pValues = std::any_of(motif.sites.begin(), motif.sites.end(),
                                     [](const SearchReport::Site& site) { return site.pValue; });
    const bool qValues = std::any_of(motif.sites.begin(), motif.sites.end(),
                                     [](const SearchReport::Site& site) { return site.qValue; });
    std::string html = "<table class=\"sites\">\n<thead><tr><th>sequence</th><th>start</th>"
                       "<th>strand</th><th>site</th><th>weight</th>";
    html += pValues ? "<th>p-value</th>" : "";
    html += qValues ? "<th>q-value</th>" : "";
    html += "</tr></thead>\n<tbody>\n";
    const std::size_t shown =
        std::min(motif.sites.size(), static_cast<std::size_t>(HtmlReportWriter::kSitesShown));
    for (std::size_t i = 0; i < shown; ++i) {
        const SearchReport::Site& site = motif.sites[i];
        html += "<tr><td>" + MarkupText::Escape(report.sequenceIds[site.sequence]) +
                "</td><td class=\"number\">" + std::to_string(report.InputStart(site, width) + 1) +
                "</td><td>" + (site.forward ? "+" : "-") + "</td><td class=\"letters\">" +
                MarkupText::Escape(site.letters) + "</td><td class=\"number\">" +
                MarkupText::Number(site.score) + "</td>";
        if (pValues)
            html += "<td class=\"number\">" +
                    (site.pValue ? MarkupText::Significant(*site.pValue, 3) : std::string()) +
                    "</td>";
        if (qValues)
            html += "<td class=\"number\">" +
                    (site.qValue ? MarkupText::Significant(*site.qValue, 3) : std::string()) +
                    "</td>";
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    if (motif.sites.size() > shown)
        html += "<p class=\"note\">The first " + std::to_string(shown) + " of " +
                std::to_string(motif.sites.size()) +
                " sites are shown; the result file lists them all.</p>\n";
    return html;
}

// Every site must name a sequence of the report and lie inside it.
bool SitesPlaced(const SearchReport& report) {
    if (report.sequenceIds.size() != report.sequenceLengths.size()) {
        Log::Errors() << "--Error-- HtmlReportWriter: the report has not one length per "
                         "sequence identifier; nothing written."
                      << std::endl;
        return false;
    }
    const auto sequences = static_cast<int>(report.sequenceLengths.size());
    for (const SearchReport::Motif& motif : report.motifs)
        for (const SearchReport::Site& site : motif.sites)
            if (site.sequence < 0 || site.sequence >= sequences || site.start < 0 ||
                static_cast<long long>(site.start) + motif.Width() >
                    report.sequenceLengths[site.sequence]) {
                Log::Errors() << "--Error-- HtmlReportWriter: a site of motif " << motif.id
                              << " lies outside the sequences of the report; nothing written."
                              << std::endl;
                return false;
            }
    return true;
}

} // namespace

bool HtmlReportWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!SitesPlaced(report))
        return false;
    std::int64_t bases = 0;
    for (int length : report.sequenceLengths)
        bases += length;

    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Motif search report</title>\n<style>\n";
    html += kStyle;
    html += "\n</style>\n</head>\n<body>\n<h1>Motif search report</h1>\n";
    html += "<section class=\"run\">\n<h2>Run</h2>\n<pre class=\"command\">" +
            MarkupText::Escape(report.commandLine) + "</pre>\n<table>\n";
    html += Row("seed", std::to_string(report.seed));
    html += "</table>\n</section>\n";

    html += "<section class=\"input\">\n<h2>Input</h2>\n<table>\n";
    html += Row("sequences", std::to_string(report.sequenceIds.size()));
    html += Row("bases", std::to_string(bases));
    html += Row("strands searched", report.bothStrands ? "both" : "input strand only");
    html += Row("background order", std::to_string(report.backgroundOrder));
    if (report.backgroundSource)
        html += Row("background", MarkupText::Escape(*report.backgroundSource));
    if (report.control)
        html += Row("control", MarkupText::Escape(*report.control));
    std::string frequencies;
    static const char* const kLetters[] = {"A", "C", "G", "T"};
    for (int c = 0; c < 4; ++c)
        frequencies += std::string(c ? " " : "") + kLetters[c] + " " +
                       MarkupText::Fixed(report.backgroundFrequencies[c], 3);
    html += Row("background letter frequencies", frequencies);
    html += Row("motifs reported", std::to_string(report.motifs.size()));
    html += "</table>\n</section>\n";
    out << html;

    if (report.motifs.empty())
        out << "<p class=\"note\">No motif was reported.</p>\n";
    for (std::size_t m = 0; m < report.motifs.size(); ++m) {
        const SearchReport::Motif& motif = report.motifs[m];
        const std::string id = MarkupText::Escape(motif.id);
        html = "<section class=\"motif\" id=\"motif-" + std::to_string(m + 1) + "\" data-motif=\"" +
               id + "\">\n<h2>" + std::to_string(m + 1) + ". " + id +
               "</h2>\n<div class=\"logos\">\n";
        html += _logos.Svg(motif, false);
        html += _logos.Svg(motif, true);
        html += "</div>\n";
        html += Figures(report, motif);
        html += "<h3>Sites</h3>\n<p>Starts are 1-based positions on the input strand, as in the "
                "result file; a site on the - strand reads as its reverse complement.</p>\n" +
                Sites(report, motif);
        html += "<h3>Site positions</h3>\n" + Histogram(report, motif);
        html += "</section>\n";
        out << html;
    }
    out << "</body>\n</html>\n";
    out.flush();
    return static_cast<bool>(out);
}
