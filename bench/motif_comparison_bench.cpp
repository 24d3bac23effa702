// Naming found motifs: comparing queries with a database of known motifs. The database is
// the JASPAR 2016 count matrices of the Debian package pscan-chip-data when installed (or
// the file named by VELDARINE_MOTIF_DATABASE), else 600 random matrices. Reported: the time
// to prepare 600 motifs, to compare 5 queries with them, and, on the whole file, how evenly
// the p-values of unrelated pairs spread (fractions under 0.05 and 0.01, KS distance).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MotifComparison.h"
#include "SplitMix64.h"

namespace {

using Rows = std::vector<std::array<double, 4>>;

// The benchmarks pass this one background to every PrepareComparison call. Its entries sum to 1
// and read the same in both directions.
constexpr std::array<double, 4> kBackground = {0.3, 0.2, 0.2, 0.3};

// Draws a gamma variate of scale 1 by the Marsaglia-Tsang rejection method: a normal x is turned
// into v = (1 + c*x)^3, and d*v is returned once a uniform draw accepts it.
double Gamma(SplitMix64& random, double shape) {
    // The method needs a shape of at least 1, so smaller shapes are drawn one higher and scaled by
    // U^(1/shape). For shape 0.3 the draw is made at 1.3, and U = 0.5 scales it by about 0.1.
    if (shape < 1.0)
        return Gamma(random, shape + 1.0) * std::pow(1.0 - random.Uniform(), 1.0 / shape);
    const double d = shape - 1.0 / 3.0, c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        // Taking 1 - Uniform() turns a draw of exactly 0 into 1, so the logarithm stays finite.
        const double u = 1.0 - random.Uniform();
        const double x = std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * random.Uniform());
        double v = 1.0 + c * x;
        // A cube that is not positive has no logarithm for the test below, so the proposal is
        // dropped and a new x drawn.
        if (v <= 0.0)
            continue;
        v = v * v * v;
        // The acceptance test in logarithms. At x = 0, v is 1 and the right side is 0, so any
        // uniform value below 1 accepts and d is returned.
        if (std::log(1.0 - random.Uniform()) < 0.5 * x * x + d - d * v + d * std::log(v))
            return d * v;
    }
}

// Gamma draws divided by their sum give a symmetric Dirichlet column. Concentration 0.3 favours
// columns dominated by one or two letters; 1.0 makes every distribution equally likely.
Rows DirichletColumns(SplitMix64& random, int width, double concentration) {
    Rows rows(static_cast<std::size_t>(width));
    for (auto& row : rows) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = Gamma(random, concentration);
        for (double& cell : row)
            cell /= sum;
    }
    return rows;
}

// A path that cannot be opened gives an empty list, because the first getline fails; Database()
// then falls back to random matrices.
std::vector<KnownMotif> ReadCountMatrices(const std::string& path) {
    std::ifstream in(path);
    std::vector<KnownMotif> motifs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '>')
            continue;
        KnownMotif motif;
        std::istringstream header(line.substr(1));
        header >> motif.id >> motif.name;
        std::array<std::vector<double>, 4> counts;
        // The four lines after a header are consumed as one row per letter, whatever they hold,
        // and their order becomes the cell order of each column.
        for (std::vector<double>& letter : counts) {
            std::getline(in, line);
            std::istringstream values(line);
            for (double v; values >> v;)
                letter.push_back(v);
        }
        // Turns the letter rows into one entry per position, with the width taken from the first
        // row. Counts are stored as read, not divided by the column sum.
        for (std::size_t j = 0; j < counts[0].size(); ++j)
            motif.probabilities.push_back({counts[0][j], counts[1][j], counts[2][j], counts[3][j]});
        motifs.push_back(motif);
    }
    return motifs;
}

// Built on the first call and kept for the whole program, so the environment variable is read
// once. Callers combine begin() from separate calls, which is valid only because each call returns
// the same vector.
const std::vector<KnownMotif>& Database() {
    static const std::vector<KnownMotif> motifs = [] {
        const char* given = std::getenv("VELDARINE_MOTIF_DATABASE");
        std::vector<KnownMotif> read =
            ReadCountMatrices(given ? given : "/usr/share/pscan-chip/jaspar_2016.wil");
        // 605 covers the 600 database motifs plus the queries at indices 600 to 604. A shorter
        // file, even one named by the variable, is discarded whole.
        if (read.size() >= 605)
            return read;
        // The fixed seed makes the fallback set repeatable; widths run from 6 to 20.
        SplitMix64 random(600);
        std::vector<KnownMotif> drawn(605);
        for (std::size_t m = 0; m < drawn.size(); ++m) {
            drawn[m].id = drawn[m].name = "random" + std::to_string(m);
            drawn[m].probabilities = DirichletColumns(random, 6 + random.Below(15), 0.3);
        }
        return drawn;
    }();
    return motifs;
}

void BM_Prepare600(benchmark::State& state) {
    const std::vector<KnownMotif> database(Database().begin(), Database().begin() + 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(PrepareComparison(database, kBackground));
}

// Five queries (the motifs after the first 600, not in the database) against 600 motifs.
void BM_FiveQueriesAgainst600(benchmark::State& state) {
    const std::vector<KnownMotif> database(Database().begin(), Database().begin() + 600);
    // Prepared outside the timed loop, so only the comparisons are measured.
    const ComparisonDatabase prepared = PrepareComparison(database, kBackground);
    int columns = 0;
    for (int q = 600; q < 605; ++q)
        columns += Database()[q].Width();
    for (auto _ : state)
        for (int q = 600; q < 605; ++q)
            benchmark::DoNotOptimize(CompareMotif(Database()[q].probabilities, prepared));
    state.counters["query_columns"] = columns;
}

// The cost of preparing a query grows with the cube of its width (every run of its columns
// gets its own convolution): five random queries of 30 columns.
void BM_FiveWideQueriesAgainst600(benchmark::State& state) {
    const std::vector<KnownMotif> database(Database().begin(), Database().begin() + 600);
    const ComparisonDatabase prepared = PrepareComparison(database, kBackground);
    SplitMix64 random(30);
    std::vector<Rows> queries;
    for (int q = 0; q < 5; ++q)
        queries.push_back(DirichletColumns(random, 30, 0.3));
    for (auto _ : state)
        for (const Rows& query : queries)
            benchmark::DoNotOptimize(CompareMotif(query, prepared));
}

// Takes p by value because it sorts its copy. KS is the largest gap between the empirical
// distribution and the uniform diagonal, checked on both sides of each step: for 0.2 and 0.5 it is
// 1 - 0.5 = 0.5.
void SetSpread(benchmark::State& state, const std::string& label, std::vector<double> p) {
    std::sort(p.begin(), p.end());
    const double n = static_cast<double>(p.size());
    double ks = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i)
        ks = std::max({ks, (i + 1) / n - p[i], p[i] - i / n});
    // The fraction strictly under the level; a p-value equal to it is not counted.
    const auto below = [&](double level) {
        return static_cast<double>(std::lower_bound(p.begin(), p.end(), level) - p.begin()) / n;
    };
    state.counters[label + "_pairs"] = n;
    state.counters[label + "_p<0.05"] = below(0.05);
    state.counters[label + "_p<0.01"] = below(0.01);
    state.counters[label + "_p<0.001"] = below(0.001);
    state.counters[label + "_KS"] = ks;
}

// Random matrices, and real ones with their columns shuffled (pairs with motifs of the
// source's own factor left out), against the whole database.
void BM_CalibrationOnWholeDatabase(benchmark::State& state) {
    const std::vector<KnownMotif>& database = Database();
    const ComparisonDatabase prepared = PrepareComparison(database, kBackground);
    std::vector<double> random05, random1, shuffled;
    for (auto _ : state) {
        // Seeding inside the loop gives each iteration the same queries.
        SplitMix64 random(7);
        for (int q = 0; q < 200; ++q) {
            const int width = 6 + static_cast<int>(random.Below(15));
            const bool peaked = q % 2 == 0;
            for (const MotifMatch& match :
                 CompareMotif(DirichletColumns(random, width, peaked ? 0.3 : 1.0), prepared))
                (peaked ? random05 : random1).push_back(match.pValue);
        }
        for (int q = 0; q < 200; ++q) {
            const std::size_t source = random.Below(database.size());
            Rows query = database[source].probabilities;
            // A Fisher-Yates shuffle on a copy: each column keeps its letters and only the order
            // changes. Below(i + 1) may pick i itself, without which some orders could never
            // occur.
            for (std::size_t i = query.size() - 1; i > 0; --i)
                std::swap(query[i], query[random.Below(i + 1)]);
            // match.target indexes the vector that prepared was built from. Comparing names rather
            // than ids also drops other matrices of the same name.
            for (const MotifMatch& match : CompareMotif(query, prepared))
                if (database[match.target].name != database[source].name)
                    shuffled.push_back(match.pValue);
        }
    }
    SetSpread(state, "dirichlet0.3", random05);
    SetSpread(state, "dirichlet1", random1);
    SetSpread(state, "shuffled", shuffled);
}

} // namespace

BENCHMARK(BM_Prepare600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveQueriesAgainst600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveWideQueriesAgainst600)->Unit(benchmark::kMillisecond);
// The p-value lists grow across iterations, so a single one keeps the pair counts those of one
// pass.
BENCHMARK(BM_CalibrationOnWholeDatabase)->Iterations(1)->Unit(benchmark::kSecond);
