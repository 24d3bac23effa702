// Comparing a found motif with a database of known ones: the right motif comes first, where it
// sits, and unrelated pairs get p-values spread evenly between 0 and 1. The database is a small
// fixture of real count matrices, one per family of factors (tests/data/known_motifs.wil).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "MotifComparison.h"
#include "SplitMix64.h"

// Heap allocations counted by replacing the global allocation functions. The deletes are kept
// out of line: inlined into library code, GCC takes their free() for a mismatch with new.
namespace {
std::atomic<long> allocationCount{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// std::stable_sort takes its buffer through the non-throwing forms.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocationCount;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using Rows = std::vector<std::array<double, 4>>;

constexpr std::array<double, 4> kUniform = {0.25, 0.25, 0.25, 0.25};

// Records of '>ID NAME' and four lines of counts (A, C, G, T), made probabilities.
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
        for (std::vector<double>& letter : counts) {
            std::getline(in, line);
            std::istringstream values(line);
            for (double v; values >> v;)
                letter.push_back(v);
        }
        for (std::size_t j = 0; j < counts[0].size(); ++j) {
            const double sum = counts[0][j] + counts[1][j] + counts[2][j] + counts[3][j];
            motif.probabilities.push_back(
                {counts[0][j] / sum, counts[1][j] / sum, counts[2][j] / sum, counts[3][j] / sum});
        }
        motif.sites = counts[0][0] + counts[1][0] + counts[2][0] + counts[3][0];
        motifs.push_back(motif);
    }
    return motifs;
}

const std::vector<KnownMotif>& Fixture() {
    static const std::vector<KnownMotif> motifs =
        ReadCountMatrices(std::string(VELDARINE_SOURCE_DIR) + "/tests/data/known_motifs.wil");
    return motifs;
}

int FixtureIndex(const std::string& name) {
    const std::vector<KnownMotif>& motifs = Fixture();
    for (std::size_t i = 0; i < motifs.size(); ++i)
        if (motifs[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << name << " is not in the fixture";
    return 0;
}

Rows ReverseComplement(const Rows& rows) {
    Rows reverse(rows.rbegin(), rows.rend());
    for (auto& row : reverse)
        row = {row[3], row[2], row[1], row[0]};
    return reverse;
}

// Gamma and Dirichlet draws from the project's own generator, so that every platform draws
// the same matrices (Marsaglia and Tsang's method; shape < 1 through shape + 1).
double Normal(SplitMix64& random) {
    const double u = 1.0 - random.Uniform(); // in (0, 1]
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * random.Uniform());
}

double Gamma(SplitMix64& random, double shape) {
    if (shape < 1.0)
        return Gamma(random, shape + 1.0) * std::pow(1.0 - random.Uniform(), 1.0 / shape);
    const double d = shape - 1.0 / 3.0, c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        const double x = Normal(random);
        double v = 1.0 + c * x;
        if (v <= 0.0)
            continue;
        v = v * v * v;
        if (std::log(1.0 - random.Uniform()) < 0.5 * x * x + d - d * v + d * std::log(v))
            return d * v;
    }
}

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

const MotifMatch& MatchOf(const std::vector<MotifMatch>& matches, int target) {
    return *std::find_if(matches.begin(), matches.end(),
                         [&](const MotifMatch& m) { return m.target == target; });
}

// How far a set of p-values is from uniform.
struct Spread {
    double below05 = 0.0, below01 = 0.0, ks = 0.0;
    std::size_t pairs = 0;
};

Spread SpreadOf(std::vector<double> p) {
    std::sort(p.begin(), p.end());
    Spread spread;
    spread.pairs = p.size();
    const double n = static_cast<double>(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        spread.ks = std::max({spread.ks, (i + 1) / n - p[i], p[i] - i / n});
        spread.below05 += p[i] < 0.05;
        spread.below01 += p[i] < 0.01;
    }
    spread.below05 /= n;
    spread.below01 /= n;
    return spread;
}

} // namespace

TEST(MotifComparisonTest, FindsTheSameMotifFirstInEitherOrientation) {
    const std::vector<KnownMotif>& database = Fixture();
    const ComparisonDatabase prepared = PrepareComparison(database, kUniform);
    for (const char* name : {"CTCF", "SP1", "FOXA1", "REST", "Gata1", "RUNX1"})
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(name) + (reverse ? " reverse-complemented" : ""));
            const int target = FixtureIndex(name);
            const Rows& motif = database[target].probabilities;
            const std::vector<MotifMatch> matches =
                CompareMotif(reverse ? ReverseComplement(motif) : motif, prepared);
            ASSERT_EQ(matches.size(), database.size());
            const MotifMatch& best = matches[0];
            EXPECT_EQ(best.target, target);
            EXPECT_EQ(best.orientation, reverse ? '-' : '+');
            EXPECT_EQ(best.offset, 0);
            EXPECT_EQ(best.overlap, database[target].Width());
            EXPECT_NEAR(best.score, database[target].Width(), 1e-9);
            EXPECT_LT(best.eValue, 1e-6);
            EXPECT_GT(matches[1].eValue, 1e-3) << database[matches[1].target].name;
        }
}

TEST(MotifComparisonTest, PartsOfALongerTargetAreFoundWhereTheySit) {
    const std::vector<KnownMotif>& database = Fixture();
    const ComparisonDatabase prepared = PrepareComparison(database, kUniform);
    const int ctcf = FixtureIndex("CTCF");
    const Rows& full = database[ctcf].probabilities; // 19 columns
    SplitMix64 random(11);
    const Rows core(full.begin() + 5, full.begin() + 11);
    Rows tail(full.begin() + 3, full.end()); // then 3 unrelated columns
    for (const auto& column : DirichletColumns(random, 3, 1.0))
        tail.push_back(column);
    Rows head = DirichletColumns(random, 4, 1.0); // then the first 15 columns
    head.insert(head.end(), full.begin(), full.begin() + 15);
    struct Case {
        const char* name;
        Rows query;
        char orientation;
        int offset, overlap;
    };
    const Case cases[] = {
        {"a 6-column core", core, '+', -5, 6},
        // Column 0 of the reversed target is the complement of column 18; the core's first
        // column, reversed, is that of column 10, which is column 8 of the reversed target.
        {"the core reverse-complemented", ReverseComplement(core), '-', -8, 6},
        {"shifted left, unrelated columns after", tail, '+', -3, 16},
        {"shifted right, unrelated columns before", head, '+', 4, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MotifMatch> matches = CompareMotif(c.query, prepared);
        const MotifMatch& best = matches[0];
        EXPECT_EQ(best.target, ctcf);
        EXPECT_EQ(best.orientation, c.orientation);
        EXPECT_EQ(best.offset, c.offset);
        EXPECT_EQ(best.overlap, c.overlap);
        EXPECT_LT(best.eValue, 1e-3);
    }
}

// The promise of the p-values: over pairs that have nothing to do with each other, they are
// uniform. Queries are random matrices (Dirichlet columns, as peaked as real motifs and
// flatter) and real matrices with their columns shuffled, each against the fixture's motifs
// (leaving out a shuffled matrix's own source). Without a correction for the alignments tried,
// 70% of the pairs fall under 0.05; counting every alignment as independent leaves the
// p-values too high in bulk (KS about 0.13 on the shuffled matrices). The bulk stays slightly
// high even so (KS near 0.09): real motifs with flat columns match nothing well at any
// offset, more often than targets of random columns do.
TEST(MotifComparisonTest, UnrelatedPairsGetEvenlySpreadPValues) {
    const std::vector<KnownMotif>& database = Fixture();
    const ComparisonDatabase prepared = PrepareComparison(database, kUniform);
    SplitMix64 random(2024);
    std::vector<double> randomPairs, shuffledPairs;
    for (int q = 0; q < 120; ++q) {
        const int width = 6 + static_cast<int>(random.Below(15));
        const Rows query = DirichletColumns(random, width, q % 2 == 0 ? 0.3 : 1.0);
        for (const MotifMatch& match : CompareMotif(query, prepared))
            randomPairs.push_back(match.pValue);
    }
    for (int round = 0; round < 4; ++round)
        for (std::size_t source = 0; source < database.size(); ++source) {
            Rows query = database[source].probabilities;
            for (std::size_t i = query.size() - 1; i > 0; --i)
                std::swap(query[i], query[random.Below(i + 1)]);
            for (const MotifMatch& match : CompareMotif(query, prepared))
                if (match.target != static_cast<int>(source))
                    shuffledPairs.push_back(match.pValue);
        }
    for (const auto& [name, pairs] : {std::pair{"random matrices", randomPairs},
                                      std::pair{"shuffled real matrices", shuffledPairs}}) {
        const Spread spread = SpreadOf(pairs);
        SCOPED_TRACE(name);
        std::printf("%s: %zu pairs, %.4f under 0.05, %.4f under 0.01, KS %.4f\n", name,
                    spread.pairs, spread.below05, spread.below01, spread.ks);
        EXPECT_NEAR(spread.below05, 0.05, 0.02);
        EXPECT_NEAR(spread.below01, 0.01, 0.007);
        EXPECT_LT(spread.ks, 0.12);
    }
}

TEST(MotifComparisonTest, EValuesQValuesAndOrderOfOneQuery) {
    // CTCF twice: the copies tie, and keep their database order.
    std::vector<KnownMotif> database = Fixture();
    const int ctcf = FixtureIndex("CTCF");
    database.push_back(database[ctcf]);
    const int copy = static_cast<int>(database.size()) - 1;
    const double motifs = static_cast<double>(database.size());
    const std::vector<MotifMatch> matches =
        CompareMotif(database[ctcf].probabilities, database, kUniform);
    ASSERT_EQ(matches.size(), database.size());
    EXPECT_EQ(matches[0].target, ctcf);
    EXPECT_EQ(matches[1].target, copy);
    EXPECT_EQ(matches[0].pValue, matches[1].pValue);
    // Benjamini-Hochberg: the two smallest of m p-values, tied, get q = p m / 2.
    EXPECT_DOUBLE_EQ(matches[0].qValue, matches[0].pValue * motifs / 2);
    EXPECT_DOUBLE_EQ(matches[1].qValue, matches[0].qValue);
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const MotifMatch& match = matches[k];
        EXPECT_DOUBLE_EQ(match.eValue, match.pValue * motifs);
        EXPECT_GE(match.qValue, match.pValue);
        EXPECT_LE(match.qValue, 1.0);
        if (k > 0) {
            EXPECT_GE(match.eValue, matches[k - 1].eValue);
            EXPECT_GE(match.qValue, matches[k - 1].qValue);
        }
    }
    // The q-value of the largest p-value is that p-value.
    EXPECT_DOUBLE_EQ(matches.back().qValue, matches.back().pValue);
}

TEST(MotifComparisonTest, NarrowEmptyAndUnnormalisedInputs) {
    const std::vector<KnownMotif>& fixture = Fixture();
    const int ctcf = FixtureIndex("CTCF");
    const Rows& full = fixture[ctcf].probabilities;
    EXPECT_TRUE(CompareMotif({}, fixture, kUniform).empty());
    EXPECT_TRUE(CompareMotif(full, {}, kUniform).empty());

    // A target without columns is kept, unmatched; one narrower than the least overlap is
    // compared over its whole width.
    std::vector<KnownMotif> database = fixture;
    KnownMotif empty;
    empty.id = empty.name = "empty";
    database.push_back(empty);
    KnownMotif narrow;
    narrow.id = narrow.name = "narrow";
    narrow.probabilities.assign(full.begin() + 7, full.begin() + 10);
    database.push_back(narrow);
    const int emptyIndex = static_cast<int>(database.size()) - 2;
    const int narrowIndex = emptyIndex + 1;
    const std::vector<MotifMatch> matches = CompareMotif(full, database, kUniform);
    EXPECT_EQ(matches.size(), database.size());
    EXPECT_EQ(matches.back().target, emptyIndex);
    EXPECT_EQ(matches.back().pValue, 1.0);
    EXPECT_EQ(matches.back().overlap, 0);
    const MotifMatch& narrowMatch = MatchOf(matches, narrowIndex);
    EXPECT_EQ(narrowMatch.orientation, '+');
    EXPECT_EQ(narrowMatch.offset, 7);
    EXPECT_EQ(narrowMatch.overlap, 3);
    EXPECT_LT(narrowMatch.pValue, 0.01);

    // A query narrower than the least overlap is compared over its whole width.
    const Rows three(full.begin() + 7, full.begin() + 10);
    for (const MotifMatch& match : CompareMotif(three, fixture, kUniform)) {
        EXPECT_EQ(match.overlap, 3);
        EXPECT_GE(match.pValue, 0.0);
        EXPECT_LE(match.pValue, 1.0);
    }

    // Counts compare as the probabilities they make; a non-uniform background is normalised.
    Rows counts = full;
    for (auto& row : counts)
        for (double& cell : row)
            cell *= *fixture[ctcf].sites;
    const std::array<double, 4> background = {3.0, 2.0, 2.0, 3.0};
    const std::array<double, 4> normalised = {0.3, 0.2, 0.2, 0.3};
    const std::vector<MotifMatch> fromCounts = CompareMotif(counts, fixture, background);
    const std::vector<MotifMatch> fromProbabilities = CompareMotif(full, fixture, normalised);
    ASSERT_EQ(fromCounts.size(), fromProbabilities.size());
    for (std::size_t k = 0; k < fromCounts.size(); ++k) {
        EXPECT_EQ(fromCounts[k].target, fromProbabilities[k].target);
        EXPECT_EQ(fromCounts[k].offset, fromProbabilities[k].offset);
        EXPECT_NEAR(fromCounts[k].pValue, fromProbabilities[k].pValue,
                    1e-9 * fromProbabilities[k].pValue);
    }
}

// The work per database motif allocates nothing: a database four times as large costs no
// more allocations.
TEST(MotifComparisonTest, AllocationsDoNotGrowWithTheDatabase) {
    const std::vector<KnownMotif>& fixture = Fixture();
    std::vector<KnownMotif> larger;
    for (int copy = 0; copy < 4; ++copy)
        larger.insert(larger.end(), fixture.begin(), fixture.end());
    const ComparisonDatabase small = PrepareComparison(fixture, kUniform);
    const ComparisonDatabase large = PrepareComparison(larger, kUniform);
    const Rows& query = fixture[FixtureIndex("SP1")].probabilities;
    const auto allocations = [&](const ComparisonDatabase& database) {
        const long before = allocationCount.load();
        const std::vector<MotifMatch> matches = CompareMotif(query, database);
        return allocationCount.load() - before;
    };
    EXPECT_EQ(allocations(small), allocations(large));
}
