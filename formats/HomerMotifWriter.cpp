#include "HomerMotifWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "FormatText.h"
#include "ReportCheck.h"

namespace {

constexpr int kDecimals = 6;
// A printed probability of 0 is scored as this, keeping every score finite.
constexpr double kLowestProbability = 0.001;

int Code(char letter) {
    switch (letter) {
    case 'A':
    case 'a':
        return 0;
    case 'C':
    case 'c':
        return 1;
    case 'G':
    case 'g':
        return 2;
    case 'T':
    case 't':
        return 3;
    default:
        return -1;
    }
}

// Log-odds against a uniform background of each letter at each position, from the
// probabilities as they are printed (a scanner only sees those).
std::vector<std::array<double, 4>> LogOdds(const SearchReport::Motif& motif) {
    std::vector<std::array<double, 4>> scores(motif.probabilities.size());
    for (std::size_t i = 0; i < scores.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const std::string printed = FormatText::Fixed(motif.probabilities[i][c], kDecimals);
            const double p = std::max(std::strtod(printed.c_str(), nullptr), kLowestProbability);
            scores[i][c] = std::log(p / 0.25);
        }
    return scores;
}

} // namespace

double HomerMotifWriter::Threshold(const SearchReport::Motif& motif) {
    const std::vector<std::array<double, 4>> scores = LogOdds(motif);
    double threshold = 0.0;
    if (motif.sites.empty()) {
        for (const auto& column : scores)
            threshold += *std::max_element(column.begin(), column.end());
    } else {
        threshold = std::numeric_limits<double>::infinity();
        for (const SearchReport::Site& site : motif.sites) {
            double score = 0.0;
            for (std::size_t i = 0; i < scores.size(); ++i) {
                const int code = i < site.letters.size() ? Code(site.letters[i]) : -1;
                score += code >= 0 ? scores[i][code]
                                   : *std::min_element(scores[i].begin(), scores[i].end());
            }
            threshold = std::min(threshold, score);
        }
    }
    // Rounded down, with a margin for a scanner that sums in single precision.
    return std::floor((threshold - 1e-6) * 1000.0) / 1000.0;
}

bool HomerMotifWriter::Write(const SearchReport& report, std::ostream& out) const {
    if (!ReportCheck::Motifs(report, "HomerMotifWriter", false))
        return false;
    for (const SearchReport::Motif& motif : report.motifs) {
        std::string text = ">";
        text += FormatText::Token(motif.consensus);
        text += '\t';
        text += FormatText::Token(motif.id);
        text += '\t';
        text += FormatText::Fixed(Threshold(motif), 3);
        text += '\n';
        for (const auto& row : motif.probabilities) {
            for (double p : row)
                text += FormatText::Fixed(p, kDecimals) + "\t";
            text.back() = '\n';
        }
        out << text;
    }
    out.flush();
    return static_cast<bool>(out);
}
