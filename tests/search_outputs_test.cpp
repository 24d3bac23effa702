// The outputs of a search written from its report: the result file motif by motif, as the
// search adds them, and the table every output option comes from.

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "OutputTable.h"
#include "ResultFileOutput.h"
#include "SearchReport.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;

// Two sequences; a discovered motif with a site on each strand.
SearchReport DiscoveryReport() {
    SearchReport report;
    report.sequenceIds = {"peak1", "peak2"};
    report.sequenceLengths = {50, 40};
    SearchReport::Motif motif;
    motif.id = "box_1_1_TGAC";
    motif.consensus = "TGAC";
    motif.probabilities.assign(4, {0.25, 0.25, 0.25, 0.25});
    motif.sequencesWithSites = 2;
    motif.siteCount = 2;
    motif.consensusScore = 5.125;
    motif.informationContent = 1.5;
    motif.logLikelihood = 42.5;
    motif.eValue = 2.3e-5;
    motif.support = 3;
    motif.restarts = 8;
    motif.fdr = 0.0714;
    motif.callingRule = "posterior>=0.70";
    // Forward at 0 covers 1..4; reverse at 0 of a 40-letter sequence covers 37..40.
    motif.sites = {{0, true, 0, 7.25, "TGAC"}, {1, false, 0, 1234567.0, "TGNC"}};
    report.motifs.push_back(motif);
    return report;
}

TEST(ResultFileOutputTest, EachMotifReachesTheResultAsItIsAdded) {
    const SearchReport report = DiscoveryReport();
    CaptureStream out(std::cout);
    ResultFileOutput result(std::nullopt); // standard output
    ASSERT_TRUE(result.Open());
    EXPECT_EQ(out.Text(), "#Veldarine GFF File\n");

    // Before the search completes: the motif's comment line and its sites, in report order.
    result.MotifAdded(report, report.motifs[0]);
    EXPECT_EQ(out.Text(),
              "#Veldarine GFF File\n"
              "#id: box_1_1_TGAC\tconsensus: TGAC\tsequences: 2\tinstances: 2\tcs: 5.12\t"
              "ic: 1.50\tll: 42.50\tE: 2.30e-05\tsupport: 3/8\tfdr: 0.071\t"
              "threshold: posterior>=0.70\n"
              "peak1\tPlovane\tmisc_feature\t1\t4\t7.25\t+\t.\tid \"box_1_1_TGAC\"; "
              "site \"TGAC\"; \n"
              "peak2\tPlovane\tmisc_feature\t37\t40\t1.23457e+06\t-\t.\tid \"box_1_1_TGAC\"; "
              "site \"TGNC\"; \n");
    const std::string streamed = out.Text();
    EXPECT_TRUE(result.Finish(report));
    EXPECT_EQ(out.Text(), streamed);
}

// Every message and the usage text name an output by its row: a row must name its own
// option, and no two rows may share one.
TEST(OutputTableTest, EveryRowNamesItsOwnOptionOnce) {
    std::set<std::string> options;
    std::set<UsageSection> sections;
    for (const OutputRow& row : OutputRows()) {
        const std::string option = row.shortOption != 0 ? std::string("-") + row.shortOption
                                                        : std::string("--") + row.longOption;
        SCOPED_TRACE(option);
        EXPECT_TRUE((row.shortOption != 0) != (row.longOption != nullptr));
        EXPECT_TRUE(options.insert(option).second);
        const std::string role = row.role;
        EXPECT_EQ(role.substr(role.find('(')), "(" + option + ")");
        EXPECT_EQ(row.format != nullptr, row.use == OutputUse::Report);
        // A row without a usage line of its own shares the line of the row before it.
        EXPECT_TRUE(row.usage != nullptr || sections.count(row.section) == 1);
        sections.insert(row.section);
        if (row.usage != nullptr) {
            EXPECT_NE(std::string(row.usage).find(option), std::string::npos);
        }
    }
}

} // namespace
