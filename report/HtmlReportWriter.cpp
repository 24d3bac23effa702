#include "HtmlReportWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Diagnostic.h"
#include "LogProbabilityText.h"
#include "MarkupText.h"
#include "ShuffledControl.h"

namespace {

// The selectors are tied to the class names the helpers below write, so both must change together.
// The white-space:pre on td.letters is what keeps the padding spaces of Sites, and with them the
// alignment of the sites. The raw string ends at the first closing parenthesis followed by a
// double quote, so no rule may contain that pair.
constexpr char kStyle[] = R"(body{font-family:sans-serif;margin:2em;color:#222;max-width:80em}
h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em;border-bottom:1px solid #ccc}
h3{font-size:1em;margin-top:1.5em}
pre{background:#f4f4f4;padding:0.5em;white-space:pre-wrap;word-break:break-all}
table{border-collapse:collapse;margin:0.5em 0}
th,td{border:1px solid #ccc;padding:0.2em 0.6em;text-align:left;vertical-align:top}
td.number{text-align:right}td.letters{font-family:monospace;white-space:pre}
td.meaning{color:#555;font-size:0.9em;max-width:40em}
.flank{color:#999}.site{font-weight:bold}
.explained{border-bottom:1px dotted #666;cursor:help}
.motif-head{display:flex;flex-wrap:wrap;gap:2em;align-items:flex-start}
.logos{display:flex;flex-wrap:wrap;gap:1em}.note{color:#666;font-style:italic}
.matches h3{margin-top:0}.match{margin-bottom:1em}.match p{margin:0.2em 0}
.match .caption{font-size:0.85em;color:#555}
.summary{font-size:1.05em}
.histogram rect.bar{fill:#4a7ab5})";

// Same order as report.backgroundFrequencies, since RunAndInput uses one index for both.
static const char* const kLetters[] = {"A", "C", "G", "T"};

// Both strings go in as markup, so text taken from the report must already be escaped.
std::string Row(const std::string& name, const std::string& value) {
    return "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
}

// A figure, its value and what it means in plain words; the meaning is also the value's
// tooltip.
std::string ExplainedRow(const std::string& name, const std::string& value,
                         const std::string& meaning) {
    // The meaning lands in a quoted attribute as well as in a cell, so it must hold no tags and no
    // plain double quote. The value appears as cell content only and may carry tags, as the
    // consensus does with its code element.
    return "<tr><th>" + name + "</th><td><span class=\"explained\" title=\"" + meaning + "\">" +
           value + "</span></td><td class=\"meaning\">" + meaning + "</td></tr>\n";
}

// A share as a percentage of three significant digits at most: 0.0966667 is 9.67%.
std::string Percent(double share) {
    // With %g, trailing zeros are dropped and very small shares turn to exponent form: 0.1 gives
    // 10%, 0.0000001 gives 1e-05%.
    char text[64];
    std::snprintf(text, sizeof text, "%.3g%%", share * 100.0);
    return text;
}

// The calling rule of the report ("posterior>=0.70", "q<=0.1") in words.
std::string CallingRuleInWords(const std::string& label) {
    const std::string posterior = "posterior>=";
    const std::string q = "q<=";
    if (label.rfind(posterior, 0) == 0)
        return "sites called where the posterior probability that the window is a site is at "
               "least " +
               MarkupText::Escape(label.substr(posterior.size()));
    if (label.rfind(q, 0) == 0) {
        const std::string level = label.substr(q.size());
        char* end = nullptr;
        const double value = std::strtod(level.c_str(), &end);
        if (end != level.c_str() && *end == '\0')
            return "sites called at an estimated false-discovery rate of at most " +
                   Percent(value) + " (q-value at most " + MarkupText::Escape(level) + ")";
    }
    const std::string score = "score>=";
    if (label.rfind(score, 0) == 0)
        return "sites called where the window scores at least " +
               MarkupText::Escape(label.substr(score.size())) +
               ": the score at which the sequences with a site are most enriched over the "
               "control, or that of a window p-value of 1e-4 where it is lower";
    if (label.rfind("not enriched", 0) == 0)
        return "no site called: the motif is " + MarkupText::Escape(label) +
               ", so any threshold would call chance windows";
    return "sites called by the rule " + MarkupText::Escape(label);
}

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A small curve of where the best sites lie, left to right along the sequences.
std::string PositionCurve(const std::vector<long long>& bins) {
    long long highest = 0;
    for (long long count : bins)
        highest = std::max(highest, count);
    if (bins.empty() || highest == 0)
        return "";
    const double width = 80.0;
    const double height = 18.0;
    std::string points;
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const double x = bins.size() == 1 ? 0.0 : width * k / (bins.size() - 1.0);
        const double y = height - height * static_cast<double>(bins[k]) / highest;
        points += (k ? " " : "") + MarkupText::Number(x) + "," + MarkupText::Number(y);
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"curve\" width=\"80\" "
           "height=\"18\" viewBox=\"0 0 80 18\"><polyline fill=\"none\" stroke=\"#4a7ab5\" "
           "points=\"" +
           points + "\"/></svg>";
}

// The known motifs ranked by enrichment, the first of them: what a user asks first of a
// scan ("which factor?").
std::string Ranking(const SearchReport& report) {
    constexpr std::size_t kShown = 25;
    std::string html = "<section class=\"ranking\">\n<h2>Known motifs by enrichment</h2>\n"
                       "<p>Every motif of the database ranked by how many more input sequences "
                       "than control sequences hold a site, at the best-window score where the "
                       "difference is greatest; p is the test of sequences held out of that "
                       "choice, E is p times the " +
                       std::to_string(report.ranking.size()) +
                       " motifs ranked. Central: where the best sites pile up around the middle "
                       "of sequences of one length.</p>\n<table>\n<thead><tr><th>rank</th>"
                       "<th>motif</th><th>name</th><th>consensus</th><th>input with a site</th>"
                       "<th>control with a site</th><th>E</th><th>q</th><th>central window</th>"
                       "<th>central p</th><th>where the best sites lie</th></tr></thead>\n"
                       "<tbody>\n";
    for (std::size_t k = 0; k < std::min(kShown, report.ranking.size()); ++k) {
        const SearchReport::KnownMotifRank& row = report.ranking[k];
        html += "<tr><td class=\"number\">" + std::to_string(k + 1) + "</td><td>" +
                MarkupText::Escape(row.id) + "</td><td>" + MarkupText::Escape(row.name) +
                "</td><td class=\"letters\">" + MarkupText::Escape(row.consensus) +
                "</td><td class=\"number\">" + std::to_string(row.inputWithSite) + " of " +
                std::to_string(row.inputSequences) + "</td><td class=\"number\">" +
                std::to_string(row.controlWithSite) + " of " +
                std::to_string(row.controlSequences) + "</td><td class=\"number\">" +
                LogProbabilityText(row.logEValue) + "</td><td class=\"number\">" +
                LogProbabilityText(row.logQValue) + "</td><td class=\"number\">" +
                (row.centred ? std::to_string(row.centralWindow) + " bp" : std::string("-")) +
                "</td><td class=\"number\">" +
                (row.centred ? LogProbabilityText(row.centralLogPValue) : std::string("-")) +
                "</td><td>" + PositionCurve(row.positions) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    if (report.ranking.size() > kShown)
        html += "<p class=\"note\">The first " + std::to_string(kShown) + " of " +
                std::to_string(report.ranking.size()) +
                " motifs; the enrichment table (--enrichment) holds them all.</p>\n";
    return html + "</section>\n";
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
double NiceStep(double span, int parts) {
    // The lower bound keeps the logarithm finite when span is 0. For a span of 37 in 4 parts raw
    // is 9.25 and magnitude 1; 1, 2 and 5 are all too small, so the step becomes 10. For 400 in 8
    // parts raw is 50, magnitude 10, and the factor 5 fits exactly.
    const double raw = std::max(span / parts, 1e-9);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= raw)
            return factor * magnitude;
    // Reached when raw lies between 5 and 10 times the magnitude. As the step is not below raw,
    // the span takes no more than the requested number of steps.
    return 10.0 * magnitude;
}

// Histogram of site centres relative to sequence centres, in bases, as an SVG with both axes
// marked.
std::string Histogram(const SearchReport& report, const SearchReport::Motif& motif) {
    const SearchReport::Motif::Spread spread =
        motif.spread ? *motif.spread : HtmlReportWriter::Spread(report, motif);
    if (spread.sites == 0)
        return "<p class=\"note\">No sites, no positions to show.</p>\n";
    const double reach = spread.reach;
    constexpr int bins = HtmlReportWriter::kHistogramBins;
    const std::vector<int>& counts = spread.centres;
    const int highest = *std::max_element(counts.begin(), counts.end());
    // The y axis runs to a whole number of steps of whole sites.
    const double countStep = std::max(1.0, std::ceil(NiceStep(highest, 4)));
    const double axisTop = std::max(countStep, std::ceil(highest / countStep) * countStep);

    constexpr double left = 64.0, top = 16.0, plotWidth = 480.0, plotHeight = 180.0;
    constexpr double svgWidth = left + plotWidth + 24.0, svgHeight = top + plotHeight + 56.0;
    const double base = top + plotHeight;
    const double barWidth = plotWidth / bins;
    auto xOf = [&](double offset) { return left + (offset + reach) / (2.0 * reach) * plotWidth; };
    auto yOf = [&](double count) { return base - plotHeight * count / axisTop; };
    auto px = [](double value) { return MarkupText::Fixed(value, 2); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"histogram\" width=\"" +
                      px(svgWidth) + "\" height=\"" + px(svgHeight) + "\" viewBox=\"0 0 " +
                      px(svgWidth) + " " + px(svgHeight) + "\" role=\"img\">\n" +
                      "<title>Site centres relative to sequence centres</title>\n";
    for (int b = 0; b < bins; ++b) {
        const int count = counts[static_cast<std::size_t>(b)];
        const double height = base - yOf(count);
        const double from = -reach + 2.0 * reach * b / bins;
        svg += "<rect class=\"bar\" x=\"" + px(left + b * barWidth + 0.5) + "\" y=\"" +
               px(base - height) + "\" width=\"" + px(barWidth - 1.0) + "\" height=\"" +
               px(height) + "\"><title>" + std::to_string(count) +
               (count == 1 ? " site" : " sites") + " from " + MarkupText::Fixed(from, 0) + " to " +
               MarkupText::Fixed(from + 2.0 * reach / bins, 0) + "</title></rect>\n";
    }
    // The sequence centre, dashed.
    svg += "<line stroke=\"#888\" stroke-dasharray=\"4 3\" x1=\"" + px(xOf(0)) + "\" y1=\"" +
           px(top) + "\" x2=\"" + px(xOf(0)) + "\" y2=\"" + px(base) + "\"/>\n";

    // Axes with their ticks.
    const double offsetStep = NiceStep(2.0 * reach, 8);
    svg += "<g stroke=\"#000\"><line x1=\"" + px(left) + "\" y1=\"" + px(base) + "\" x2=\"" +
           px(left + plotWidth) + "\" y2=\"" + px(base) + "\"/><line x1=\"" + px(left) +
           "\" y1=\"" + px(top) + "\" x2=\"" + px(left) + "\" y2=\"" + px(base) + "\"/>\n";
    const int firstTick = static_cast<int>(std::ceil(-reach / offsetStep - 1e-9));
    const int lastTick = static_cast<int>(std::floor(reach / offsetStep + 1e-9));
    for (int t = firstTick; t <= lastTick; ++t)
        svg += "<line x1=\"" + px(xOf(t * offsetStep)) + "\" y1=\"" + px(base) + "\" x2=\"" +
               px(xOf(t * offsetStep)) + "\" y2=\"" + px(base + 5) + "\"/>";
    for (double c = 0; c <= axisTop + 1e-9; c += countStep)
        svg += "<line x1=\"" + px(left - 5) + "\" y1=\"" + px(yOf(c)) + "\" x2=\"" + px(left) +
               "\" y2=\"" + px(yOf(c)) + "\"/>";
    svg += "\n</g>\n<g font-family=\"sans-serif\" font-size=\"12\" text-anchor=\"middle\">\n";
    for (int t = firstTick; t <= lastTick; ++t)
        svg += "<text x=\"" + px(xOf(t * offsetStep)) + "\" y=\"" + px(base + 18) + "\">" +
               (t > 0 ? "+" : "") + MarkupText::Number(t * offsetStep) + "</text>";
    svg += "\n<text x=\"" + px(left + plotWidth / 2) + "\" y=\"" + px(base + 40) +
           "\">site centre minus sequence centre (bases)</text>\n</g>\n"
           "<g font-family=\"sans-serif\" font-size=\"12\" text-anchor=\"end\">\n";
    for (double c = 0; c <= axisTop + 1e-9; c += countStep)
        svg += "<text x=\"" + px(left - 8) + "\" y=\"" + px(yOf(c) + 4) + "\">" +
               MarkupText::Number(c) + "</text>";
    svg += "\n</g>\n<text font-family=\"sans-serif\" font-size=\"12\" text-anchor=\"middle\" "
           "transform=\"translate(18 " +
           px(top + plotHeight / 2) + ") rotate(-90)\">sites</text>\n</svg>\n";
    return svg;
}

// One sentence on the motif as a biologist would first ask about it.
std::string Summary(const SearchReport& report, const SearchReport::Motif& motif) {
    const std::size_t sequences = report.sequenceIds.size();
    std::string text = "<p class=\"summary\"><b>" + MarkupText::Escape(motif.consensus) +
                       "</b>: " + std::to_string(motif.siteCount) +
                       (motif.siteCount == 1 ? " site" : " sites") + " in " +
                       std::to_string(motif.sequencesWithSites) + " of " +
                       std::to_string(sequences) + " sequences";
    // The percentage is left out for a report without sequences, where it would divide by zero.
    if (sequences > 0)
        text += " (" +
                MarkupText::Fixed(100.0 * motif.sequencesWithSites / static_cast<double>(sequences),
                                  0) +
                "%)";
    // E-value and false-discovery rate are optional and independent: each adds its clause only if
    // the report holds it, and the full stop comes last in either case.
    if (motif.eValue)
        text += "; E-value " + MarkupText::Number(*motif.eValue);
    if (motif.fdr)
        text += "; an estimated " + Percent(*motif.fdr) + " of its sites are chance matches";
    return text + ".</p>\n";
}

std::string Figures(const SearchReport& report, const SearchReport::Motif& motif) {
    std::string html = "<table class=\"figures\">\n<thead><tr><th>figure</th><th>value</th>"
                       "<th>what it means</th></tr></thead>\n<tbody>\n";
    html += ExplainedRow("consensus", "<code>" + MarkupText::Escape(motif.consensus) + "</code>",
                         "the likeliest letter at each position; IUPAC codes (e.g. R = A or G) "
                         "where two letters share it, n where no letter stands out");
    html += ExplainedRow("width", std::to_string(motif.Width()),
                         motif.widthChoice ? "fitted by the search; see the next line"
                         : motif.name      ? "the width of the known motif, as its file gives it"
                                           : "as given on the command line (-w)");
    if (motif.widthChoice)
        html += ExplainedRow("width chosen", MarkupText::Escape(*motif.widthChoice),
                             "the widths the search refined the motif at, and why it kept this "
                             "one");
    html += ExplainedRow("sites", std::to_string(motif.siteCount),
                         motif.callingRule ? CallingRuleInWords(*motif.callingRule)
                                           : std::string("sites of the search's final alignment"));
    html += ExplainedRow("sequences with sites",
                         std::to_string(motif.sequencesWithSites) + " of " +
                             std::to_string(report.sequenceIds.size()),
                         "sequences holding at least one site");
    if (motif.eValue) {
        std::string meaning = "how many motifs this strong would be expected by chance alone";
        if (motif.candidatesTried)
            meaning += " among the " + std::to_string(*motif.candidatesTried) +
                       " candidates compared (the p-value of its sites against the control, "
                       "times the candidates)";
        meaning += "; far below 1 means it is unlikely to be chance";
        html += ExplainedRow("E-value", MarkupText::Number(*motif.eValue), meaning);
    }
    if (motif.support) {
        const std::string restarts =
            motif.restarts ? std::to_string(*motif.restarts) : std::string("?");
        std::string meaning =
            "independent searches from random starting points that ended at this motif; a "
            "motif few restarts reach is hard to find, not necessarily weak: its E-value says "
            "how likely it is to be chance";
        if (motif.origin && motif.origin->rfind("word ", 0) == 0)
            meaning += ". The best candidate started from the over-represented word " +
                       MarkupText::Escape(motif.origin->substr(5));
        // A motif seeded by a word was reached by the refinement of that word: restarts that
        // reach it too confirm it, and none reaching it is no failure.
        const bool seeded = motif.origin && motif.origin->rfind("word ", 0) == 0;
        html += ExplainedRow(
            "support",
            seeded ? "seeded by the word " + MarkupText::Escape(motif.origin->substr(5)) + "; " +
                         std::to_string(*motif.support) + " of " + restarts + " restarts reached it"
                   : "found by " + std::to_string(*motif.support) + " of " + restarts + " restarts",
            meaning);
    }
    if (motif.central) {
        const SearchReport::Motif::Central& central = *motif.central;
        html += ExplainedRow(
            "central enrichment",
            std::to_string(central.inWindow) + " of " + std::to_string(central.sequences) +
                " best sites within the central " + std::to_string(central.windowLetters) +
                " bp (" + OneDecimal(central.expected) + " expected); p " +
                LogProbabilityText(central.logPValue),
            "in sequences of one length, each sequence's best window of the motif (when it "
            "scores as well as the weakest called site), tested against a uniform position in "
            "the central window where they pile up most, the p-value multiplied by the windows "
            "tried; small means the motif binds where the peaks are centred");
    }
    if (motif.fdr) {
        const std::string against = !motif.control || *motif.control == "shuffled"
                                        ? std::string("shuffled copies of the input")
                                        : "the control set " + MarkupText::Escape(*motif.control);
        html += ExplainedRow("false-discovery rate", Percent(*motif.fdr),
                             "estimated share of the called sites that are chance matches, from "
                             "how many sites the same rule calls in " +
                                 against);
    }
    if (motif.callingRule)
        html += ExplainedRow("site-calling threshold", MarkupText::Escape(*motif.callingRule),
                             CallingRuleInWords(*motif.callingRule));
    html += ExplainedRow("consensus score (cs)", MarkupText::Fixed(motif.consensusScore, 2),
                         "bits the consensus letters score in the model");
    html += ExplainedRow("information content (ic)", MarkupText::Fixed(motif.informationContent, 2),
                         "bits per position, on average: 2 is one letter always, 0 is no "
                         "preference over the background");
    // A scanned motif was fitted to nothing here: its name and enrichment instead.
    if (motif.enrichment) {
        const SearchReport::Enrichment& enrichment = *motif.enrichment;
        if (motif.name)
            html += ExplainedRow("name", MarkupText::Escape(*motif.name),
                                 "the name the motif file gives");
        html += ExplainedRow("control sequences with sites",
                             std::to_string(enrichment.controlSequencesWithSite) + " of " +
                                 std::to_string(enrichment.controlSequences),
                             "control sequences (or shuffled copies) holding a site by the same "
                             "rule");
        // By default the p-value is the held-out test that chose the motif's score, which
        // against shuffled copies allows for real DNA's own excess over them.
        const bool byRule = motif.callingRule && (motif.callingRule->rfind("q<=", 0) == 0 ||
                                                  motif.callingRule->rfind("p<=", 0) == 0);
        const bool shuffled = !motif.control || *motif.control == "shuffled";
        html += ExplainedRow(
            "enrichment p-value", MarkupText::Number(enrichment.pValue),
            shuffled && !byRule
                ? "the chance of at least this many sequences with a site if the input were "
                  "like its shuffled copies, allowing for the excess of real DNA over its "
                  "copies that the motifs scanned together show (GC boxes, CpG-rich words)"
                : "one-sided Fisher exact test: the chance of at least this many sequences "
                  "with a site if the input were like the control");
        return html + "</tbody>\n</table>\n";
    }
    html += ExplainedRow("log-likelihood (ll)", MarkupText::Fixed(motif.logLikelihood, 2),
                         "how much better the motif explains the sequences than the background "
                         "does (natural log); compare it only between motifs of one input");
    return html + "</tbody>\n</table>\n";
}

// Lower-cases the flanks, so that they stand apart from the site even where the grey of the style
// sheet is lost. The cast to unsigned char is needed because tolower is undefined for negative
// values, which a plain char can hold.
std::string Lower(const std::string& letters) {
    std::string lower = letters;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The weight cell of a site. A weight past the largest double (a long motif against a
// background that makes its letters rare) is held as infinity: the page says what is known
// of it, that it exceeds that number, rather than "inf".
std::string WeightCell(double weight) {
    // Three cases: a finite weight is printed, positive infinity becomes "greater than the largest
    // double", and what is left, negative infinity or not a number, becomes a dot. The sign is
    // written as an entity because the cell goes into the page without further escaping.
    if (std::isfinite(weight))
        return "<td class=\"number\">" + MarkupText::Number(weight) + "</td>";
    if (weight > 0.0)
        return "<td class=\"number\" title=\"too large for a double\">&gt;" +
               MarkupText::Number(std::numeric_limits<double>::max()) + "</td>";
    return "<td class=\"number\">.</td>";
}

std::string Sites(const SearchReport& report, const SearchReport::Motif& motif) {
    const int width = motif.Width();
    // Sites of discovery mode have p-values, scanned sites q-values too; the specified
    // search's have neither.
    const bool pValues = std::any_of(motif.sites.begin(), motif.sites.end(),
                                     [](const SearchReport::Site& site) { return site.pValue; });
    const bool qValues = std::any_of(motif.sites.begin(), motif.sites.end(),
                                     [](const SearchReport::Site& site) { return site.qValue; });
    const std::size_t shown =
        std::min(motif.sites.size(), static_cast<std::size_t>(HtmlReportWriter::kSitesShown));
    // Left flanks are padded to one length, so that the sites stand in one column.
    std::size_t longestLeft = 0;
    for (std::size_t i = 0; i < shown; ++i)
        longestLeft = std::max(longestLeft, motif.sites[i].leftFlank.size());
    std::string html = "<table class=\"sites\">\n<thead><tr><th>sequence</th><th>strand</th>"
                       "<th>start</th><th>site, with up to " +
                       std::to_string(SearchReport::kFlankLetters) +
                       " letters on each side</th><th>weight</th>";
    html += pValues ? "<th>p-value</th>" : "";
    html += qValues ? "<th>q-value</th>" : "";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < shown; ++i) {
        const SearchReport::Site& site = motif.sites[i];
        html += "<tr><td>" + MarkupText::Escape(report.sequenceIds[site.sequence]) + "</td><td>" +
                (site.forward ? "+" : "-") + "</td><td class=\"number\">" +
                std::to_string(report.InputStart(site, width) + 1) + "</td><td class=\"letters\">" +
                std::string(longestLeft - site.leftFlank.size(), ' ') + "<span class=\"flank\">" +
                MarkupText::Escape(Lower(site.leftFlank)) + "</span><span class=\"site\">" +
                MarkupText::Escape(site.letters) + "</span><span class=\"flank\">" +
                MarkupText::Escape(Lower(site.rightFlank)) + "</span></td>" +
                WeightCell(site.score);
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
    if (pValues)
        html += "<p>A site's p-value is the chance that a window of random letters (drawn at the "
                "background's letter frequencies) scores at least as well under the motif. It "
                "holds for one window: among the many windows of the sequences, a p-value of "
                "1e-4 is expected several times by chance.</p>\n";
    const std::size_t sites =
        motif.spread ? static_cast<std::size_t>(motif.spread->sites) : motif.sites.size();
    if (sites > shown)
        html += "<p class=\"note\">The first " + std::to_string(shown) + " of " +
                std::to_string(sites) + " sites are shown; the result file lists them all.</p>\n";
    return html;
}

// The known motifs the motif resembles, best first, each logo lined up with the motif's.
std::string Matches(const SearchReport& report, const SearchReport::Motif& motif,
                    const LogoWriter& logos) {
    // No section at all when nothing was compared. When databases were compared without a match,
    // the section says so instead, which keeps "not looked for" apart from "not found".
    if (report.databases.empty() && motif.matches.empty())
        return "";
    std::string html = "<div class=\"matches\">\n<h3>Resembles known motifs</h3>\n";
    if (motif.matches.empty())
        return html + "<p class=\"note\">No motif of the databases compared resembles it.</p>\n"
                      "</div>\n";
    const std::size_t shown =
        std::min(motif.matches.size(), static_cast<std::size_t>(HtmlReportWriter::kMatchesShown));
    for (std::size_t k = 0; k < shown; ++k) {
        const SearchReport::Match& match = motif.matches[k];
        // Gives "MyoD (M00001)" when the target has a name of its own, and the id alone when the
        // name is empty or repeats it. The result is still plain text and is escaped where it is
        // written.
        const std::string name = match.targetName.empty() || match.targetName == match.targetId
                                     ? match.targetId
                                     : match.targetName + " (" + match.targetId + ")";
        html += "<div class=\"match\">\n<p><b>" + std::to_string(k + 1) + ". " +
                MarkupText::Escape(name) + "</b>";
        if (!match.database.empty())
            html += " from " + MarkupText::Escape(match.database);
        html += "</p>\n<p><span class=\"explained\" title=\"how many known motifs would resemble "
                "it this well by chance among those compared\">E-value " +
                MarkupText::Number(match.eValue) + "</span>, p " +
                MarkupText::Number(match.pValue) + ", q " + MarkupText::Number(match.qValue) +
                "; " + std::to_string(match.overlap) + " columns face each other" +
                (match.reverse ? "; its reverse complement is shown" : "") + "</p>\n";
        // The target's first column faces the motif's column `offset`: whichever starts
        // further right is shifted by the difference.
        const int motifLead = std::max(0, -match.offset);
        // At most one of the two leads is above zero. An offset of 3 gives the motif 0 and the
        // target 3 empty columns in front; an offset of -2 gives the motif 2 and the target none.
        const int targetLead = std::max(0, match.offset);
        // The width both logos share, up to the end of whichever reaches further right: for a
        // motif of 8 columns, an offset of 3 and a target of 10 columns, it is the larger of 8 and
        // 13. Both calls below need the same number, or the facing columns would not line up.
        const int columns =
            std::max(motifLead + motif.Width(),
                     targetLead + static_cast<int>(match.targetProbabilities.size()));
        // The target's probabilities are drawn just as the match holds them. The reverse flag
        // changes only the captions and the sentence above; nothing is turned round here.
        html += "<div class=\"caption\">this motif</div>\n" +
                logos.Svg(motif.probabilities, motif.id, {motifLead, columns, true}) +
                "<div class=\"caption\">" + MarkupText::Escape(match.targetId) +
                (match.reverse ? " (reverse complement)" : "") + "</div>\n" +
                logos.Svg(match.targetProbabilities,
                          match.targetId + (match.reverse ? " (reverse complement)" : ""),
                          {targetLead, columns, true}) +
                "</div>\n";
    }
    // Counts the matches left out: 12 matches with 5 shown would read "7 further matches are", and
    // a single one takes the singular.
    if (motif.matches.size() > shown)
        html += "<p class=\"note\">" + std::to_string(motif.matches.size() - shown) +
                (motif.matches.size() - shown == 1 ? " further match is" : " further matches are") +
                " in the comparison table.</p>\n";
    return html + "</div>\n";
}

// Section on the candidates that were turned down. Write adds it only for a report with a control,
// so the sentence for an empty list is not shown for searches made without one.
std::string Rejected(const SearchReport& report) {
    std::string html = "<section class=\"rejected\">\n<h2>Candidates tried and rejected</h2>\n";
    if (report.rejected.empty())
        return html + "<p class=\"note\">No candidate was turned down: the search ended when it "
                      "had found as many motifs as it looks for, or when no restart reached a "
                      "further motif.</p>\n</section>\n";
    html += "<p>The best candidate of each search for a further motif that was not reported, "
            "and why. A candidate that is not significant ends the search; one that is low in "
            "complexity or repeats a motif reported already is passed over and the search goes "
            "on. A search is counted whether it ended in a motif or "
            "not.</p>\n<table>\n<thead><tr><th>search</th><th>consensus</th><th>width</th>"
            "<th>E-value</th><th>false-discovery rate</th><th>reason</th></tr></thead>\n"
            "<tbody>\n";
    // One row per rejected candidate, in report order. E-value and rate are optional, and a dash
    // fills the cell of an absent one to keep the columns in place.
    for (const SearchReport::Rejected& rejected : report.rejected)
        html += "<tr><td class=\"number\">" + std::to_string(rejected.search) + "</td><td><code>" +
                MarkupText::Escape(rejected.consensus) + "</code></td><td class=\"number\">" +
                std::to_string(rejected.width) + "</td><td class=\"number\">" +
                (rejected.eValue ? MarkupText::Number(*rejected.eValue) : std::string("-")) +
                "</td><td class=\"number\">" +
                (rejected.fdr ? Percent(*rejected.fdr) : std::string("-")) + "</td><td>" +
                MarkupText::Escape(rejected.reason) + "</td></tr>\n";
    return html + "</tbody>\n</table>\n</section>\n";
}

// An overview of every motif, before the details.
// A scanned motif without a site is named, not listed: a database of hundreds of motifs would
// otherwise fill the page with logos and empty tables of the motifs that are not there.
bool Listed(const SearchReport::Motif& motif) {
    return !(motif.name && motif.sites.empty());
}

// The motifs drawn in full (logo, figures, sites), in the order of their sections: every
// motif a search found, in report order; of a scan, the kScannedMotifsDrawn motifs with sites
// that rank highest, best first (without a ranking, those whose calls are the most enriched
// over the control, ties in report order). A scan
// of a whole collection calls sites of a hundred motifs or more, mostly of one family: the
// first of them say what the input holds, and every site is in the result file.
std::vector<std::size_t> DrawnInFull(const SearchReport& report) {
    std::vector<std::size_t> drawn;
    std::vector<std::size_t> scanned;
    for (std::size_t m = 0; m < report.motifs.size(); ++m) {
        const SearchReport::Motif& motif = report.motifs[m];
        if (!motif.name)
            drawn.push_back(m);
        else if (Listed(motif))
            scanned.push_back(m);
    }
    // By rank; without a ranking, by the enrichment of the sequences with a site called.
    std::vector<double> rankOf(report.motifs.size(), 2.0 + report.ranking.size());
    for (std::size_t m : scanned) {
        if (report.ranking.empty()) {
            if (report.motifs[m].enrichment)
                rankOf[m] = report.motifs[m].enrichment->pValue;
            continue;
        }
        for (std::size_t r = 0; r < report.ranking.size(); ++r)
            if (report.ranking[r].id == report.motifs[m].id) {
                rankOf[m] = static_cast<double>(r);
                break;
            }
    }
    std::stable_sort(scanned.begin(), scanned.end(),
                     [&rankOf](std::size_t a, std::size_t b) { return rankOf[a] < rankOf[b]; });
    const auto shown = static_cast<std::size_t>(HtmlReportWriter::kScannedMotifsDrawn);
    drawn.insert(drawn.end(), scanned.begin(), scanned.begin() + std::min(shown, scanned.size()));
    return drawn;
}

// The scanned motifs with sites that are a line of the overview only.
std::string ListedOnly(const SearchReport& report, const std::vector<char>& inFull) {
    int listed = 0;
    int drawn = 0;
    for (std::size_t m = 0; m < report.motifs.size(); ++m) {
        if (!report.motifs[m].name || !Listed(report.motifs[m]))
            continue;
        ++(inFull[m] ? drawn : listed);
    }
    if (listed == 0)
        return "";
    return "<p class=\"note\">The logo, figures and sites of the " + std::to_string(drawn) +
           " motifs with sites that rank highest are drawn below; the other " +
           std::to_string(listed) + " are a line each above, and the result file lists every " +
           "site.</p>\n";
}

// The scanned motifs without a site, in one line.
std::string Undrawn(const SearchReport& report) {
    std::string names;
    int count = 0;
    for (const SearchReport::Motif& motif : report.motifs) {
        if (Listed(motif))
            continue;
        names += (count++ ? ", " : "") + MarkupText::Escape(motif.id);
    }
    if (count == 0)
        return "";
    return "<p class=\"note\">" + std::to_string(count) +
           (count == 1 ? " motif has" : " motifs have") + " no site called here: " + names +
           ".</p>\n";
}

// Where a motif's sites lie along the sequences, as counts of site middles in `bins` equal
// parts of each sequence's length.
std::vector<long long> SitePositions(const SearchReport& report, const SearchReport::Motif& motif,
                                     int bins) {
    std::vector<long long> counts(static_cast<std::size_t>(bins), 0);
    for (const SearchReport::Site& site : motif.sites) {
        if (site.sequence < 0 || site.sequence >= static_cast<int>(report.sequenceLengths.size()))
            continue;
        const int length = report.sequenceLengths[site.sequence];
        if (length <= 0)
            continue;
        const double middle = report.InputStart(site, motif.Width()) + motif.Width() / 2.0;
        const int bin = std::clamp(static_cast<int>(middle * bins / length), 0, bins - 1);
        counts[static_cast<std::size_t>(bin)] += 1;
    }
    return counts;
}

// The first table: each motif at a glance, its logo, figures, best known match and where its
// sites lie.
std::string Overview(const SearchReport& report, const LogoWriter& logos,
                     const std::vector<char>& inFull) {
    std::string html =
        "<table class=\"overview\">\n<thead><tr><th>motif</th><th>logo</th>"
        "<th>consensus</th><th>width</th><th>sites</th><th>sequences with sites</th>";
    const bool discovery =
        std::any_of(report.motifs.begin(), report.motifs.end(),
                    [](const SearchReport::Motif& m) { return m.eValue.has_value(); });
    const bool compared = !report.databases.empty();
    if (discovery)
        html += "<th>E-value</th>";
    if (compared)
        html += "<th>best known match</th>";
    html += "<th>where the sites lie</th></tr></thead>\n<tbody>\n";
    LogoWriter::Frame frame;
    frame.compact = true;
    for (std::size_t m = 0; m < report.motifs.size(); ++m) {
        const SearchReport::Motif& motif = report.motifs[m];
        if (!Listed(motif))
            continue;
        // A known motif is named by its file above its logo (drawn for those drawn in full).
        const std::string named =
            motif.name
                ? "<div>" + MarkupText::Escape(motif.id) +
                      (*motif.name == motif.id ? "" : " " + MarkupText::Escape(*motif.name)) +
                      "</div>"
                : std::string();
        html += "<tr><td class=\"number\">" + std::to_string(m + 1) + "</td><td>" + named +
                (inFull[m] ? logos.Svg(motif.probabilities, motif.id, frame) : std::string()) +
                "</td><td><code>" + MarkupText::Escape(motif.consensus) +
                "</code></td><td class=\"number\">" + std::to_string(motif.Width()) +
                "</td><td class=\"number\">" + std::to_string(motif.siteCount) +
                "</td><td class=\"number\">" + std::to_string(motif.sequencesWithSites) + " of " +
                std::to_string(report.sequenceIds.size()) + "</td>";
        if (discovery)
            html += "<td class=\"number\">" +
                    (motif.eValue ? MarkupText::Number(*motif.eValue) : std::string("-")) + "</td>";
        if (compared) {
            if (motif.matches.empty()) {
                html += "<td>-</td>";
            } else {
                const SearchReport::Match& best = motif.matches.front();
                const std::string name = best.targetName.empty() || best.targetName == best.targetId
                                             ? best.targetId
                                             : best.targetName + " (" + best.targetId + ")";
                html += "<td>" + MarkupText::Escape(name) + ", E " +
                        MarkupText::Significant(best.eValue, 2) + "</td>";
            }
        }
        // Where each sequence's best window lies when that was measured (centred
        // sequences), else where the called sites lie.
        html += "<td>" +
                PositionCurve(motif.central ? motif.central->positions
                              : motif.spread
                                  ? motif.spread->positions
                                  : SitePositions(report, motif, HtmlReportWriter::kPositionBins)) +
                "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n" + ListedOnly(report, inFull) + Undrawn(report);
}

// Every site must name a sequence of the report and lie inside it.
bool SitesPlaced(const SearchReport& report) {
    if (report.sequenceIds.size() != report.sequenceLengths.size()) {
        Report(Level::Error, "cannot write the HTML report",
               "the search gave not one length per sequence identifier");
        return false;
    }
    const auto sequences = static_cast<int>(report.sequenceLengths.size());
    for (const SearchReport::Motif& motif : report.motifs)
        for (const SearchReport::Site& site : motif.sites)
            if (site.sequence < 0 || site.sequence >= sequences || site.start < 0 ||
                static_cast<long long>(site.start) + motif.Width() >
                    report.sequenceLengths[site.sequence]) {
                Report(Level::Error, "cannot write the HTML report",
                       "a site of motif " + motif.id + " lies outside the sequences searched");
                return false;
            }
    return true;
}

std::string RunAndInput(const SearchReport& report) {
    std::int64_t bases = 0;
    for (int length : report.sequenceLengths)
        bases += length;
    std::string html = "<section class=\"run\">\n<h2>Run</h2>\n<table>\n";
    if (!report.programVersion.empty())
        html += Row("program", "Plovane " + MarkupText::Escape(report.programVersion));
    if (!report.startedAt.empty())
        html += Row("started", MarkupText::Escape(report.startedAt));
    html += Row("seed", std::to_string(report.seed));
    html += "</table>\n<p>Command line:</p>\n<pre class=\"command\">" +
            MarkupText::Escape(report.commandLine) + "</pre>\n</section>\n";

    html += "<section class=\"input\">\n<h2>Input</h2>\n<table>\n";
    if (report.sequenceFile)
        html += Row("sequence file", *report.sequenceFile == "-"
                                         ? std::string("standard input")
                                         : MarkupText::Escape(*report.sequenceFile));
    html += Row("sequences", std::to_string(report.sequenceIds.size()));
    html += Row("bases", std::to_string(bases));
    html += Row("strands searched", report.bothStrands ? "both" : "input strand only");
    if (report.backgroundFile)
        html += Row("background model", MarkupText::Escape(*report.backgroundFile));
    if (report.backgroundSource)
        html += Row("background", MarkupText::Escape(*report.backgroundSource));
    html += Row("background order", std::to_string(report.backgroundOrder));
    if (report.control)
        html +=
            Row("control", *report.control == "shuffled"
                               ? "shuffled copies of the input (each sequence shuffled " +
                                     ShuffledControl::Description() + ", keeping its short words)"
                               : MarkupText::Escape(*report.control));
    if (report.controlFit)
        html += Row("control fitted to the input", MarkupText::Escape(*report.controlFit));
    std::string frequencies;
    for (int c = 0; c < 4; ++c)
        frequencies += std::string(c ? " " : "") + kLetters[c] + " " +
                       MarkupText::Fixed(report.backgroundFrequencies[c], 3);
    html += Row("background letter frequencies", frequencies);
    if (!report.databases.empty()) {
        std::string names;
        for (const std::string& database : report.databases)
            names += (names.empty() ? "" : ", ") + MarkupText::Escape(database);
        html += Row("known motifs compared with", names);
    }
    html += Row("motifs reported", std::to_string(report.motifs.size()));
    return html + "</table>\n</section>\n";
}

} // namespace

SearchReport::Motif::Spread HtmlReportWriter::Spread(const SearchReport& report,
                                                     const SearchReport::Motif& motif) {
    SearchReport::Motif::Spread spread;
    spread.sites = static_cast<int>(motif.sites.size());
    const int width = motif.Width();
    std::vector<double> offsets;
    double reach = 0.0;
    for (const SearchReport::Site& site : motif.sites) {
        const int length = report.sequenceLengths[site.sequence];
        offsets.push_back(report.InputStart(site, width) + width / 2.0 - length / 2.0);
        reach = std::max(reach, length / 2.0);
    }
    reach = std::max(reach, 1.0);
    spread.reach = reach;
    constexpr int bins = kHistogramBins;
    spread.centres.assign(bins, 0);
    for (double offset : offsets) {
        const int bin = static_cast<int>(std::floor((offset + reach) / (2.0 * reach) * bins));
        ++spread.centres[static_cast<std::size_t>(std::clamp(bin, 0, bins - 1))];
    }
    spread.positions = SitePositions(report, motif, kPositionBins);
    return spread;
}

bool HtmlReportWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!SitesPlaced(report))
        return false;

    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                       "<title>Motif search report</title>\n<style>\n";
    html += kStyle;
    html += "\n</style>\n</head>\n<body>\n<h1>Motif search report</h1>\n";
    const std::vector<std::size_t> drawn = DrawnInFull(report);
    std::vector<char> inFull(report.motifs.size(), 0);
    for (std::size_t m : drawn)
        inFull[m] = 1;
    if (!report.ranking.empty())
        html += Ranking(report);
    html += "<section class=\"found\">\n<h2>Motifs found</h2>\n";
    html += report.motifs.empty() ? "<p class=\"note\">No motif was reported.</p>\n"
                                  : Overview(report, _logos, inFull);
    html += "</section>\n";
    // The overview first, what was run and read after it.
    html += RunAndInput(report);
    out << html;

    for (std::size_t m : drawn) {
        const SearchReport::Motif& motif = report.motifs[m];
        const std::string id = MarkupText::Escape(motif.id);
        html = "<section class=\"motif\" id=\"motif-" + std::to_string(m + 1) + "\" data-motif=\"" +
               id + "\">\n<h2>" + std::to_string(m + 1) + ". " + id + "</h2>\n";
        html += Summary(report, motif);
        html += "<div class=\"motif-head\">\n<div class=\"logos\">\n";
        html += _logos.Svg(motif, false);
        // A known motif is drawn as its file gives it; a motif found here, on both strands.
        if (!motif.name)
            html += _logos.Svg(motif, true);
        html += "</div>\n" + Matches(report, motif, _logos) + "</div>\n";
        html += Figures(report, motif);
        html += "<h3>Sites</h3>\n<p>Starts are 1-based positions of a site's leftmost letter on "
                "the input strand, as in the result file. A site on the - strand reads as the "
                "reverse complement, and so do its flanks. Site letters are in capitals, the "
                "letters around them in grey.</p>\n" +
                Sites(report, motif);
        html += "<h3>Where the sites lie</h3>\n<p>Site centres relative to the centre of their "
                "sequence, in bases. Sites piled up at 0 are the mark of direct binding in "
                "ChIP-seq peaks; an even spread means the motif is found anywhere in the "
                "sequences.</p>\n" +
                Histogram(report, motif);
        html += "</section>\n";
        out << html;
    }
    if (report.control)
        out << Rejected(report);
    out << "</body>\n</html>\n";
    out.flush();
    return static_cast<bool>(out);
}
