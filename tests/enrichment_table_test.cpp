// The known-motif ranking table: probabilities far below the smallest double keep their
// digits, names cannot break a line or a column, and the central columns are empty (".")
// where the sequences were not of one length.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "EnrichmentTableWriter.h"
#include "LogProbabilityText.h"
#include "SearchReport.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

TEST(EnrichmentTable, ProbabilitiesKeepTwoDigitsAtAnySize) {
    struct Case {
        double logP;
        const char* text;
    };
    const Case cases[] = {{0.0, "1"},
                          {std::log(0.031), "0.031"},
                          {std::log(2.8e-51), "2.8e-51"},
                          {std::log(1.2) - 350 * std::log(10.0), "1.2e-350"},
                          {-9.9999 * std::log(10.0) * 100.0, "1.0e-1000"}};
    for (const Case& c : cases)
        EXPECT_EQ(LogProbabilityText(c.logP), c.text) << c.logP;
}

TEST(EnrichmentTable, OneRowPerMotifBestFirstWithSanitisedNames) {
    SearchReport report;
    SearchReport::KnownMotifRank first;
    first.id = "MA0099.3";
    first.name = "FOS::JUN\tforged\nline";
    first.consensus = "TGAsTCA";
    first.width = 7;
    first.threshold = 9.2104;
    first.thresholdPValue = 2.4e-5;
    first.inputWithSite = 151;
    first.inputSequences = 600;
    first.controlWithSite = 12;
    first.controlSequences = 400;
    first.logPValue = std::log(3.1e-19);
    first.logEValue = std::log(3.1e-16);
    first.logQValue = std::log(3.1e-16);
    first.centred = true;
    first.centralWindow = 41;
    first.centralSites = 80;
    first.centralExpected = 30.25;
    first.centralLogPValue = std::log(1e-9);
    SearchReport::KnownMotifRank second;
    second.id = "MA0001.1";
    report.ranking = {first, second};

    std::ostringstream out;
    ASSERT_TRUE(EnrichmentTableWriter().Write(report, out));
    std::stringstream lines(out.str());
    std::string header, row1, row2, extra;
    std::getline(lines, header);
    std::getline(lines, row1);
    std::getline(lines, row2);
    EXPECT_FALSE(std::getline(lines, extra));
    const std::vector<std::string> columns = Fields(header);
    ASSERT_EQ(columns.size(), 20u);
    const std::vector<std::string> a = Fields(row1);
    const std::vector<std::string> b = Fields(row2);
    ASSERT_EQ(a.size(), columns.size());
    ASSERT_EQ(b.size(), columns.size());
    EXPECT_EQ(a[0], "1");
    EXPECT_EQ(a[2], "FOS::JUN_forged_line");
    EXPECT_EQ(a[5], "9.210");
    EXPECT_EQ(a[13], "3.1e-19");
    EXPECT_EQ(a[16], "41");
    EXPECT_EQ(b[0], "2");
    EXPECT_EQ(b[2], ".");
    EXPECT_EQ(b[16], ".");
    EXPECT_EQ(b[19], ".");
}

} // namespace
