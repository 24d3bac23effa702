#include "HomerMotifWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "FormatText.h"
#include "ReportCheck.h"
#include "ScoreDistribution.h"

namespace {

constexpr int kDecimals = 6;
// A printed probability of 0 is scored as this, keeping every score finite.
constexpr double kLowestProbability = 0.001;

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

// Windows a scanner reads in the searched sequences: every start of every sequence the
// motif fits in, on each searched strand.
double ScannedWindows(const SearchReport& report, int width) {
    double windows = 0.0;
    for (int length : report.sequenceLengths)
        windows += std::max(length - width + 1, 0);
    return report.bothStrands ? 2.0 * windows : windows;
}

// A score as the file prints it: rounded down to three decimals, with a margin for a scanner
// that sums in single precision.
double RoundedDown(double score) {
    return std::floor((score - 1e-6) * 1000.0) / 1000.0;
}

// Windows a scan may pass beyond the calls: a tenth of them. With none, a motif whose calls
// all score alike would need a threshold above them all to expect no chance window at all.
constexpr double kExtraWindows = 0.1;

// The lowest printed threshold, from the scores of the distribution's grid, at which the
// windows expected to pass, the background windows expected over it and the calls over it,
// are at most the calls and a tenth (siteScores ascending). Each candidate is judged as
// printed, since that is what a scanner compares with.
double ThresholdForCalls(const ScoreDistribution& background, double windows,
                         const std::vector<double>& siteScores) {
    const double calls = static_cast<double>(siteScores.size());
    auto fewEnough = [&](int bin) {
        const double threshold = RoundedDown(background.GridScore(bin));
        const auto over =
            siteScores.end() - std::lower_bound(siteScores.begin(), siteScores.end(), threshold);
        return windows * background.PValue(threshold) + static_cast<double>(over) <=
               calls * (1.0 + kExtraWindows);
    };
    // Both terms fall as the threshold rises: the first bin that passes few enough, by
    // bisection (the one past the grid always does: no window and no call reaches it).
    int low = 0, high = background.Bins();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (fewEnough(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return RoundedDown(background.GridScore(low));
}

} // namespace

double HomerMotifWriter::Threshold(const SearchReport& report, const SearchReport::Motif& motif) {
    const std::vector<std::array<double, 4>> scores = LogOdds(motif);
    if (motif.sites.empty()) {
        double best = 0.0;
        for (const auto& column : scores)
            best += *std::max_element(column.begin(), column.end());
        return RoundedDown(best);
    }
    std::vector<double> siteScores;
    siteScores.reserve(motif.sites.size());
    for (const SearchReport::Site& site : motif.sites)
        siteScores.push_back(ScoreDistribution::ScoreLetters(scores, site.letters));
    std::sort(siteScores.begin(), siteScores.end());
    const double weakest = RoundedDown(siteScores.front());
    if (!motif.callingRule)
        return weakest;
    const ScoreDistribution background(scores, report.SearchedFrequencies());
    return std::max(
        weakest, ThresholdForCalls(background, ScannedWindows(report, motif.Width()), siteScores));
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
        text += FormatText::Fixed(Threshold(report, motif), 3);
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
