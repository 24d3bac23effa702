// The motifs of a discovery are reported best first by E-value, whatever order the search
// found them in, and the log tells the user which motif of the search each became.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DiscoverySearch.h"

namespace {

DiscoveredMotif Motif(int number, double eValue, const char* consensus) {
    DiscoveredMotif motif;
    motif.number = number;
    motif.eValue = eValue;
    for (const char* letter = consensus; *letter != '\0'; ++letter) {
        std::array<double, 4> row{0.1, 0.1, 0.1, 0.1};
        row[std::string("ACGT").find(*letter)] = 0.7;
        motif.probabilities.push_back(row);
    }
    return motif;
}

TEST(MotifOrderTest, MotifsAreReportedBestFirstAndRenumbered) {
    struct Case {
        const char* what;
        std::vector<double> eValues;  // of motifs 1, 2, ... of the search
        std::vector<int> searchOrder; // which motif of the search ends up 1st, 2nd, ...
        std::string log;
    };
    const std::vector<Case> cases{
        {"already best first", {1e-9, 1e-5, 0.01}, {1, 2, 3}, ""},
        {"a sharper factor found after the GC box",
         {1e-5, 1e-9, 0.01},
         {2, 1, 3},
         "Motifs reported best first, by E-value: 1 is motif 2 of the search (CCCC, E 1e-09); "
         "2 is motif 1 of the search (AAAA, E 1e-05); 3 is motif 3 of the search (GGGG, E "
         "0.01)\n"},
        {"equal E-values keep the order found",
         {0.01, 1e-9, 1e-9},
         {2, 3, 1},
         "Motifs reported best first, by E-value: 1 is motif 2 of the search (CCCC, E 1e-09); "
         "2 is motif 3 of the search (GGGG, E 1e-09); 3 is motif 1 of the search (AAAA, E "
         "0.01)\n"},
        {"no motif", {}, {}, ""},
    };
    const char* consensus[] = {"AAAA", "CCCC", "GGGG"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DiscoveredMotif> motifs;
        for (std::size_t k = 0; k < c.eValues.size(); ++k)
            motifs.push_back(Motif(static_cast<int>(k) + 1, c.eValues[k], consensus[k]));
        std::ostringstream log;
        OrderByEValue(motifs, log);
        ASSERT_EQ(motifs.size(), c.searchOrder.size());
        for (std::size_t k = 0; k < motifs.size(); ++k) {
            EXPECT_EQ(motifs[k].number, static_cast<int>(k) + 1);
            EXPECT_EQ(motifs[k].eValue, c.eValues[c.searchOrder[k] - 1]);
        }
        EXPECT_EQ(log.str(), c.log);
    }
}

} // namespace
