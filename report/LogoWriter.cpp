#include "LogoWriter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Diagnostic.h"
#include "MarkupText.h"

namespace {

// Letter outlines in a unit box (x 0..1 from the left, y 0..1 from the top), stretched to
// each letter's place by a transform. G's bar runs the same way round as its ring, so the
// two add up under the nonzero fill rule; A's counter is cut out with the even-odd rule.
struct Glyph {
    const char* letter;
    const char* colour;
    const char* path;
    const char* fillRule;
};
constexpr Glyph kGlyphs[4] = {
    {"A", "#109648",
     "M0 1L0.38 0L0.62 0L1 1L0.77 1L0.68 0.74L0.32 0.74L0.23 1Z"
     "M0.38 0.56L0.62 0.56L0.5 0.2Z",
     "evenodd"},
    {"C", "#255C99",
     "M0.883 0.179A0.5 0.5 0 1 0 0.883 0.821L0.7375 0.6993"
     "A0.31 0.31 0 1 1 0.7375 0.3007Z",
     "nonzero"},
    {"G", "#F7B32B",
     "M0.883 0.179A0.5 0.5 0 1 0 1 0.5L0.81 0.5A0.31 0.31 0 1 1 0.7375 0.3007Z"
     "M0.52 0.5V0.64H1V0.5Z",
     "nonzero"},
    {"T", "#D62839", "M0 0H1V0.18H0.59V1H0.41V0.18H0Z", "nonzero"},
};

// Layout in pixels.
constexpr double kLeft = 56.0;   // room for the y axis and its label
constexpr double kTop = 28.0;    // room for the title
constexpr double kColumn = 30.0; // width of one position
constexpr double kPlot = 150.0;  // height of the y axis
constexpr double kBottom = 34.0; // room for the position numbers
constexpr double kRight = 12.0;
// A compact logo: lower, with no title above and no axis name below.
constexpr double kCompactTop = 8.0;
constexpr double kCompactPlot = 60.0;
constexpr double kCompactBottom = 20.0;
constexpr double kLetterGap = 1.0; // blank on each side of a stack
// Letters lower than this (in pixels) are left out: they would not show.
constexpr double kSmallestLetter = 0.01;

std::string Px(double value) {
    return MarkupText::Fixed(value, 3);
}

} // namespace

LogoWriter::LogoWriter(Reference reference, const std::array<double, 4>& background)
    : _reference(reference) {
    if (reference != Reference::Background)
        return;
    const bool usable = std::all_of(background.begin(), background.end(),
                                    [](double q) { return std::isfinite(q) && q > 0.0; });
    if (!usable) {
        Report(Level::Warning, "the background frequencies are not all positive; the logos "
                               "measure information against uniform frequencies");
        _reference = Reference::Uniform;
        return;
    }
    const double sum = std::accumulate(background.begin(), background.end(), 0.0);
    for (int c = 0; c < 4; ++c)
        _background[c] = background[c] / sum;
}

std::vector<std::array<double, 4>>
LogoWriter::ReverseComplement(const std::vector<std::array<double, 4>>& rows) {
    std::vector<std::array<double, 4>> reversed(rows.rbegin(), rows.rend());
    for (auto& row : reversed)
        row = {row[3], row[2], row[1], row[0]};
    return reversed;
}

std::vector<std::array<double, 4>>
LogoWriter::_LetterHeights(const std::vector<std::array<double, 4>>& rows) const {
    std::vector<std::array<double, 4>> heights(rows.size(), {0.0, 0.0, 0.0, 0.0});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are normalised first, so rounding in the matrix cannot push a stack past the
        // maximum; values that are not probabilities count as 0.
        std::array<double, 4> p{};
        for (int c = 0; c < 4; ++c)
            p[c] = std::isfinite(rows[i][c]) && rows[i][c] > 0.0 ? rows[i][c] : 0.0;
        const double sum = p[0] + p[1] + p[2] + p[3];
        if (sum <= 0.0)
            continue;
        double information = 0.0;
        for (int c = 0; c < 4; ++c) {
            p[c] /= sum;
            if (p[c] > 0.0)
                information += p[c] * std::log2(p[c] / _background[c]);
        }
        information = std::max(information, 0.0);
        for (int c = 0; c < 4; ++c)
            heights[i][c] = p[c] * information;
    }
    return heights;
}

std::string LogoWriter::Svg(const SearchReport::Motif& motif, bool reverseComplement) const {
    return Svg(reverseComplement ? ReverseComplement(motif.probabilities) : motif.probabilities,
               motif.id + (reverseComplement ? " (reverse complement)" : ""), Frame{});
}

std::string LogoWriter::Svg(const std::vector<std::array<double, 4>>& rows,
                            const std::string& title, const Frame& frame) const {
    const std::vector<std::array<double, 4>> heights = _LetterHeights(rows);
    double tallest = 0.0;
    for (const auto& column : heights)
        tallest = std::max(tallest, column[0] + column[1] + column[2] + column[3]);
    const int topBits = std::max(2, static_cast<int>(std::ceil(tallest - 1e-9)));
    const double plot = frame.compact ? kCompactPlot : kPlot;
    const double top = frame.compact ? kCompactTop : kTop;
    const double bottom = frame.compact ? kCompactBottom : kBottom;
    const double pxPerBit = plot / topBits;

    const int width = static_cast<int>(rows.size());
    const int lead = std::max(frame.leadingColumns, 0);
    const int columns = std::max(frame.columns, lead + width);
    const double first = kLeft + kColumn * lead; // left edge of the first stack's column
    const std::string escapedTitle = MarkupText::Escape(title);
    // Wide enough for the title too (about 8 px a character at 13 px), so a short motif
    // with a long identifier does not cut it off.
    const double titleWidth = frame.compact ? 0.0 : kLeft + 8.0 * static_cast<double>(title.size());
    const double svgWidth = std::max(kLeft + kColumn * std::max(columns, 1) + kRight, titleWidth);
    const double svgHeight = top + plot + bottom;
    const double base = top + plot;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"logo\" width=\"" +
                      Px(svgWidth) + "\" height=\"" + Px(svgHeight) + "\" viewBox=\"0 0 " +
                      Px(svgWidth) + " " + Px(svgHeight) + "\" role=\"img\">\n";
    svg += "<title>" + escapedTitle + "</title>\n";
    if (!frame.compact)
        svg += "<text x=\"" + Px(kLeft) +
               "\" y=\"18\" font-family=\"sans-serif\" font-size=\"13\">" + escapedTitle +
               "</text>\n";

    // Y axis: a line, a tick and a label per whole bit, and the axis name.
    svg += "<g class=\"y-axis\" stroke=\"#000\" stroke-width=\"1\">\n<line x1=\"" + Px(kLeft - 4) +
           "\" y1=\"" + Px(top) + "\" x2=\"" + Px(kLeft - 4) + "\" y2=\"" + Px(base) + "\"/>\n";
    for (int bit = 0; bit <= topBits; ++bit) {
        const double y = base - bit * pxPerBit;
        svg += "<line x1=\"" + Px(kLeft - 8) + "\" y1=\"" + Px(y) + "\" x2=\"" + Px(kLeft - 4) +
               "\" y2=\"" + Px(y) + "\"/>\n";
    }
    svg += "</g>\n<g font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"end\">\n";
    for (int bit = 0; bit <= topBits; ++bit)
        svg += "<text x=\"" + Px(kLeft - 10) + "\" y=\"" + Px(base - bit * pxPerBit + 4) + "\">" +
               std::to_string(bit) + "</text>\n";
    svg += "</g>\n";
    const std::string axisName = frame.compact                      ? "bits"
                                 : _reference == Reference::Uniform ? "bits (vs uniform)"
                                                                    : "bits (vs background)";
    svg += "<text class=\"y-label\" font-family=\"sans-serif\" font-size=\"11\" "
           "text-anchor=\"middle\" transform=\"translate(14 " +
           Px(top + plot / 2) + ") rotate(-90)\">" + axisName + "</text>\n";

    // X axis: a line under the stacks and the position numbers.
    svg += "<line stroke=\"#000\" stroke-width=\"1\" x1=\"" + Px(first - 4) + "\" y1=\"" +
           Px(base + 0.5) + "\" x2=\"" + Px(first + kColumn * width) + "\" y2=\"" + Px(base + 0.5) +
           "\"/>\n";
    svg += "<g font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\">\n";
    for (int i = 0; i < width; ++i)
        svg += "<text x=\"" + Px(first + kColumn * (i + 0.5)) + "\" y=\"" + Px(base + 16) + "\">" +
               std::to_string(i + 1) + "</text>\n";
    svg += "</g>\n";
    if (!frame.compact)
        svg += "<text font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\" "
               "x=\"" +
               Px(first + kColumn * width / 2.0) + "\" y=\"" + Px(base + 30) +
               "\">position</text>\n";

    // The stacks: letters from the shortest at the bottom to the tallest on top.
    svg += "<g class=\"stacks\">\n";
    for (int i = 0; i < width; ++i) {
        std::array<int, 4> order{0, 1, 2, 3};
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return heights[i][a] < heights[i][b]; });
        double y = base;
        for (int c : order) {
            const double height = heights[i][c] * pxPerBit;
            if (height < kSmallestLetter)
                continue;
            y -= height;
            const Glyph& glyph = kGlyphs[c];
            svg += "<path class=\"letter\" data-letter=\"" + std::string(glyph.letter) +
                   "\" fill=\"" + glyph.colour + "\" fill-rule=\"" + glyph.fillRule +
                   "\" transform=\"translate(" + Px(first + kColumn * i + kLetterGap) + " " +
                   Px(y) + ") scale(" + Px(kColumn - 2 * kLetterGap) + " " +
                   MarkupText::Fixed(height, 4) + ")\" d=\"" + glyph.path + "\"/>\n";
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

bool LogoWriter::Write(const SearchReport::Motif& motif, bool reverseComplement,
                       std::ostream& out) const {
    out << Svg(motif, reverseComplement);
    out.flush();
    return static_cast<bool>(out);
}

std::string LogoWriter::FileStem(const std::string& id) {
    std::string stem = id;
    for (char& c : stem) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!keep)
            c = '_';
    }
    if (stem.find_first_not_of('.') == std::string::npos)
        stem = "motif" + stem;
    return stem;
}

std::string LogoWriter::FileName(const std::string& id, bool reverseComplement) {
    return FileStem(id) + (reverseComplement ? "_rc.svg" : ".svg");
}
