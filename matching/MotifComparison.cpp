#include "MotifComparison.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>

#include "SplitMix64.h"

namespace {

using Column = std::array<double, 4>;

constexpr double kLowestBackgroundLetter = 0.001;
// Seed of the random targets that measure the effective number of alignments.
constexpr std::uint64_t kNullSeed = 0x6d6f7469665f6e75ULL;

Column NormalisedBackground(const Column& given) {
    Column background = given;
    double sum = 0.0;
    for (double& f : background) {
        if (!std::isfinite(f) || f < kLowestBackgroundLetter)
            f = kLowestBackgroundLetter;
        sum += f;
    }
    for (double& f : background)
        f /= sum;
    return background;
}

// A row made a distribution, less the background.
Column Departure(const Column& row, const Column& background) {
    Column p{};
    double sum = 0.0;
    for (int x = 0; x < 4; ++x) {
        p[x] = std::isfinite(row[x]) && row[x] > 0.0 ? row[x] : 0.0;
        sum += p[x];
    }
    if (!std::isfinite(sum) || sum <= 0.0)
        return Column{};
    for (int x = 0; x < 4; ++x)
        p[x] = p[x] / sum - background[x];
    return p;
}

double SquaredLength(const Column& u) {
    return u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + u[3] * u[3];
}

double ColumnScore(const Column& u, double uu, const Column& v, double vv) {
    const double longer = std::max(uu, vv);
    if (longer <= 0.0)
        return 0.0;
    return (u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + u[3] * v[3]) / longer;
}

// For every run of query columns [a, b] from `shortestRun` to `longestRun` columns long, the
// distribution of the rounded score summed over the run against random pool columns, kept as
// its upper tail: Tail(a, b, s) = P(sum >= s).
class RunTails {
  public:
    RunTails(const std::vector<int>& columnLow, const std::vector<std::vector<double>>& histograms,
             int shortestRun, int longestRun)
        : _width(static_cast<int>(histograms.size())) {
        const std::size_t runs = static_cast<std::size_t>(_width) * _width;
        _start.assign(runs, 0);
        _size.assign(runs, 0);
        _base.assign(runs, 0);
        std::size_t stored = 0, widest = 1;
        for (int a = 0; a < _width; ++a) {
            std::size_t size = 1;
            for (int b = a; b < std::min(_width, a + longestRun); ++b) {
                size += histograms[b].size() - 1;
                if (b - a + 1 >= shortestRun)
                    stored += size;
                widest = std::max(widest, size);
            }
        }
        _tails.reserve(stored);
        std::vector<double> current, next;
        current.reserve(widest);
        next.reserve(widest);
        for (int a = 0; a < _width; ++a) {
            current = histograms[a];
            int base = columnLow[a];
            for (int b = a; b < std::min(_width, a + longestRun); ++b) {
                if (b > a) {
                    Convolve(current, histograms[b], next);
                    current.swap(next);
                    base += columnLow[b];
                }
                if (b - a + 1 < shortestRun)
                    continue;
                const std::size_t run = Run(a, b);
                _start[run] = _tails.size();
                _size[run] = current.size();
                _base[run] = base;
                _tails.resize(_tails.size() + current.size());
                // Summed from the top, so that tiny tails keep their relative precision.
                double* tail = _tails.data() + _start[run];
                double above = 0.0;
                for (std::size_t k = current.size(); k-- > 0;) {
                    above += current[k];
                    tail[k] = std::min(1.0, above);
                }
            }
        }
    }

    double Tail(int a, int b, int score) const {
        const std::size_t run = Run(a, b);
        const long k = static_cast<long>(score) - _base[run];
        if (k <= 0)
            return _tails[_start[run]];
        if (static_cast<std::size_t>(k) >= _size[run])
            return 0.0;
        return _tails[_start[run] + static_cast<std::size_t>(k)];
    }

  private:
    std::size_t Run(int a, int b) const { return static_cast<std::size_t>(a) * _width + b; }

    static void Convolve(const std::vector<double>& x, const std::vector<double>& h,
                         std::vector<double>& out) {
        out.assign(x.size() + h.size() - 1, 0.0);
        for (std::size_t j = 0; j < h.size(); ++j) {
            const double weight = h[j];
            if (weight == 0.0)
                continue;
            double* o = out.data() + j;
            for (std::size_t i = 0; i < x.size(); ++i)
                o[i] += weight * x[i];
        }
    }

    int _width;
    std::vector<std::size_t> _start, _size;
    std::vector<int> _base;
    std::vector<double> _tails;
};

struct BestAlignment {
    double p = 2.0;
    int score = 0;
    bool reverse = false;
    int offset = 0;
    int overlap = 0;
    int tried = 0;
};

// The query's rounded scores against the pool and the tails of their sums: everything needed
// to find a target's best alignment, given the pool indices of its columns.
class QueryAligner {
  public:
    QueryAligner(const std::vector<std::array<double, 4>>& query, const ComparisonDatabase& db)
        : _width(static_cast<int>(query.size())), _minOverlap(db.settings.minOverlap),
          _pool(static_cast<int>(db.departures.size())) {
        const MotifComparisonSettings& settings = db.settings;
        for (const Column& row : query) {
            _departures.push_back(Departure(row, db.background));
            _lengths.push_back(SquaredLength(_departures.back()));
        }
        const double step = settings.scoreStep > 0.0 ? settings.scoreStep : 0.02;
        _rounded.resize(static_cast<std::size_t>(_pool) * _width);
        std::vector<int> low(_width, 0), high(_width, 0);
        for (int c = 0; c < _pool; ++c) {
            int* row = _rounded.data() + static_cast<std::size_t>(c) * _width;
            for (int i = 0; i < _width; ++i) {
                const double s = ColumnScore(_departures[i], _lengths[i], db.departures[c],
                                             db.squaredLengths[c]);
                row[i] = static_cast<int>(std::lround(s / step));
                low[i] = c == 0 ? row[i] : std::min(low[i], row[i]);
                high[i] = c == 0 ? row[i] : std::max(high[i], row[i]);
            }
        }
        std::vector<std::vector<double>> histograms(_width);
        for (int i = 0; i < _width; ++i)
            histograms[i].assign(static_cast<std::size_t>(high[i] - low[i] + 1), 0.0);
        const double share = 1.0 / _pool;
        for (int c = 0; c < _pool; ++c)
            for (int i = 0; i < _width; ++i)
                histograms[i][_rounded[static_cast<std::size_t>(c) * _width + i] - low[i]] += share;
        // Overlaps run from the least overlap to the narrower of the query and the target.
        int shortestRun = _width, longestRun = 1;
        for (int w : db.widths)
            if (w > 0) {
                shortestRun = std::min({shortestRun, _minOverlap, w});
                longestRun = std::max(longestRun, std::min(_width, w));
            }
        _tails = std::make_unique<RunTails>(low, histograms, std::max(1, shortestRun), longestRun);
    }

    // The unrounded score of the alignment of a target's columns (pool indices) at an offset.
    double ExactScore(const ComparisonDatabase& db, const int* columns, int offset,
                      int overlap) const {
        double score = 0.0;
        for (int i = std::max(0, offset); i < std::max(0, offset) + overlap; ++i) {
            const int c = columns[i - offset];
            score +=
                ColumnScore(_departures[i], _lengths[i], db.departures[c], db.squaredLengths[c]);
        }
        return score;
    }

    // forward[j], reverse[j]: pool indices of column j of the target in each orientation.
    BestAlignment Align(const int* forward, const int* reverse, int targetWidth) const {
        BestAlignment best;
        const int minOverlap = std::max(1, std::min({_minOverlap, _width, targetWidth}));
        for (int orientation = 0; orientation < 2; ++orientation) {
            const int* columns = orientation == 0 ? forward : reverse;
            // Query column i faces target column i - offset.
            for (int offset = minOverlap - targetWidth; offset <= _width - minOverlap; ++offset) {
                const int first = std::max(0, offset);
                const int last = std::min(_width, offset + targetWidth) - 1;
                int score = 0;
                for (int i = first; i <= last; ++i)
                    score += _rounded[static_cast<std::size_t>(columns[i - offset]) * _width + i];
                const double p = _tails->Tail(first, last, score);
                ++best.tried;
                if (p < best.p || (p == best.p && score > best.score)) {
                    best.p = p;
                    best.score = score;
                    best.reverse = orientation == 1;
                    best.offset = offset;
                    best.overlap = last - first + 1;
                }
            }
        }
        return best;
    }

  private:
    int _width, _minOverlap, _pool;
    std::vector<Column> _departures; // of the query's columns
    std::vector<double> _lengths;    // their squared lengths
    std::vector<int> _rounded;       // pool column c, query column i at c * width + i
    std::unique_ptr<RunTails> _tails;
};

// How many independent alignments the best of a target's alignments is worth, measured on
// random targets of pool columns (see the header).
double EffectiveAlignments(const QueryAligner& aligner, const ComparisonDatabase& db, int width,
                           std::vector<int>& forward, std::vector<int>& reverse) {
    SplitMix64 random(SplitMix64::Mix(kNullSeed ^ static_cast<std::uint64_t>(width)));
    const std::uint64_t pool = db.departures.size();
    const int targets = std::max(1, db.settings.nullTargets);
    double exponentials = 0.0;
    int tried = 0;
    for (int r = 0; r < targets; ++r) {
        for (int j = 0; j < width; ++j)
            forward[j] = static_cast<int>(random.Below(pool));
        for (int j = 0; j < width; ++j)
            reverse[j] = db.complementOf[forward[width - 1 - j]];
        const BestAlignment best = aligner.Align(forward.data(), reverse.data(), width);
        tried = best.tried;
        exponentials -= std::log1p(-std::min(best.p, 1.0 - 1e-16));
    }
    if (!(exponentials > 0.0))
        return tried;
    return std::clamp(targets / exponentials, 1.0, static_cast<double>(tried));
}

// 1 - (1 - p)^n without losing small p to rounding.
double SidakCorrected(double p, double n) {
    if (p >= 1.0)
        return 1.0;
    return std::min(1.0, -std::expm1(n * std::log1p(-p)));
}

void SetQValues(std::vector<MotifMatch>& matches) {
    // Benjamini-Hochberg: the q-value of the k-th smallest p is the least p_(j) m / j, j >= k.
    const std::size_t m = matches.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return matches[x].pValue < matches[y].pValue;
    });
    double least = 1.0;
    for (std::size_t k = m; k-- > 0;) {
        MotifMatch& match = matches[order[k]];
        // m / (k + 1) first, so that the largest p-value keeps exactly its own value.
        least =
            std::min(least, match.pValue * (static_cast<double>(m) / static_cast<double>(k + 1)));
        match.qValue = least;
    }
}

} // namespace

ComparisonDatabase PrepareComparison(const std::vector<KnownMotif>& database,
                                     const std::array<double, 4>& background,
                                     const MotifComparisonSettings& settings) {
    ComparisonDatabase db;
    db.settings = settings;
    db.background = NormalisedBackground(background);
    for (const KnownMotif& motif : database) {
        const int width = motif.Width();
        const int forward = static_cast<int>(db.departures.size());
        const int reverse = forward + width;
        db.widths.push_back(width);
        db.forwardStart.push_back(forward);
        db.reverseStart.push_back(reverse);
        for (const Column& row : motif.probabilities)
            db.departures.push_back(Departure(row, db.background));
        // Complementing a departure from the background: the complement's departure from the
        // complemented background, measured against the background itself.
        for (int j = width - 1; j >= 0; --j) {
            const Column& u = db.departures[forward + j];
            Column v{};
            for (int x = 0; x < 4; ++x)
                v[x] = u[3 - x] + db.background[3 - x] - db.background[x];
            db.departures.push_back(v);
        }
        for (int j = 0; j < width; ++j)
            db.complementOf.push_back(reverse + width - 1 - j);
        for (int j = 0; j < width; ++j)
            db.complementOf.push_back(forward + width - 1 - j);
    }
    for (const Column& u : db.departures)
        db.squaredLengths.push_back(SquaredLength(u));
    return db;
}

std::vector<MotifMatch> CompareMotif(const std::vector<std::array<double, 4>>& query,
                                     const ComparisonDatabase& database) {
    std::vector<MotifMatch> matches;
    const int motifs = database.Motifs();
    if (query.empty() || motifs == 0)
        return matches;
    matches.resize(static_cast<std::size_t>(motifs));
    for (int m = 0; m < motifs; ++m)
        matches[m].target = m;
    if (!database.departures.empty()) {
        const QueryAligner aligner(query, database);
        const int widest = *std::max_element(database.widths.begin(), database.widths.end());
        std::vector<int> forward(widest), reverse(widest);
        std::vector<double> effective(static_cast<std::size_t>(widest) + 1, 0.0);
        for (int m = 0; m < motifs; ++m) {
            const int width = database.widths[m];
            if (width == 0)
                continue;
            if (effective[width] == 0.0)
                effective[width] = EffectiveAlignments(aligner, database, width, forward, reverse);
            std::iota(forward.begin(), forward.begin() + width, database.forwardStart[m]);
            std::iota(reverse.begin(), reverse.begin() + width, database.reverseStart[m]);
            const BestAlignment best = aligner.Align(forward.data(), reverse.data(), width);
            MotifMatch& match = matches[m];
            match.orientation = best.reverse ? '-' : '+';
            match.offset = best.offset;
            match.overlap = best.overlap;
            match.pValue = SidakCorrected(best.p, effective[width]);
            match.score =
                aligner.ExactScore(database, best.reverse ? reverse.data() : forward.data(),
                                   best.offset, best.overlap);
        }
    }
    for (MotifMatch& match : matches)
        match.eValue = match.pValue * motifs;
    SetQValues(matches);
    std::stable_sort(matches.begin(), matches.end(),
                     [](const MotifMatch& x, const MotifMatch& y) { return x.eValue < y.eValue; });
    return matches;
}

std::vector<MotifMatch> CompareMotif(const std::vector<std::array<double, 4>>& query,
                                     const std::vector<KnownMotif>& database,
                                     const std::array<double, 4>& background,
                                     const MotifComparisonSettings& settings) {
    return CompareMotif(query, PrepareComparison(database, background, settings));
}
