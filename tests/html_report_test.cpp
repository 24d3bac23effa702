#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "HtmlReportWriter.h"
#include "Log.h"
#include "SearchReport.h"
#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

const char* const kChromium = "/usr/bin/chromium";

// Three sequences, one named to inject a script, and two motifs: one with more sites than
// the table shows and every figure of discovery mode, one with three sites and a name that
// is markup.
SearchReport TestReport() {
    SearchReport report;
    report.commandLine = "Plovane -f peaks.fa -b bg.bg -w 8 -s 0 --html \"a&b <c>.html\"";
    report.seed = 42;
    report.sequenceIds = {"chr1:100-300", "<script>document.title='owned'</script>", "a&b"};
    report.sequenceLengths = {200, 150, 101};
    report.backgroundOrder = 3;
    report.backgroundFrequencies = {0.3, 0.2, 0.2, 0.3};

    SearchReport::Motif many;
    many.id = "box_1_1_TGTGACnn";
    many.consensus = "TGTGACnn";
    many.probabilities.assign(8, {0.1, 0.2, 0.3, 0.4});
    many.probabilities[0] = {0.01, 0.01, 0.01, 0.97};
    for (int i = 0; i < 130; ++i)
        many.sites.push_back(
            {i % 3, i % 2 == 0, 40 + i % 50, 100.0 + i, "TGTGACAA", 1.234567e-6 * (i + 1)});
    many.siteCount = 130;
    many.sequencesWithSites = 3;
    many.informationContent = 1.23456;
    many.logLikelihood = 456.789;
    many.eValue = 2.5e-12;
    many.support = 7;
    many.restarts = 10;
    many.fdr = 0.05;
    many.callingRule = "posterior>=0.70";
    report.motifs.push_back(many);

    SearchReport::Motif few;
    few.id = "box_1_2_<b>x</b>";
    few.consensus = "AC";
    few.probabilities = {{0.9, 0.05, 0.03, 0.02}, {0.1, 0.7, 0.1, 0.1}};
    few.sites = {{0, true, 0, 1.5, "AC"}, {1, false, 3, 2.5, "AC"}, {2, true, 99, 0.5, "AC"}};
    few.siteCount = 3;
    few.sequencesWithSites = 3;
    report.motifs.push_back(few);
    return report;
}

// The part of a page from the opening of the element holding marker to its closing tag.
std::string Element(const std::string& page, const std::string& marker, const std::string& end) {
    const std::size_t from = page.find(marker);
    if (from == std::string::npos)
        return "";
    const std::size_t to = page.find(end, from);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(HtmlReportTest, ABrowserShowsEveryMotifWithItsLogosAndSiteTable) {
    TempDir dir;
    const std::string path = dir.File("report.html");
    {
        std::ofstream out(path);
        ASSERT_TRUE(HtmlReportWriter().Write(TestReport(), out));
    }
    const std::string source = ReadFile(path);
    // Self-contained: nothing to fetch (the SVG namespace is a name, not a download).
    for (const char* reference : {"src=", "href=", "url(", "@import", "https:"})
        EXPECT_EQ(source.find(reference), std::string::npos) << reference;

    const testsupport::RunResult run = testsupport::Run(
        kChromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--user-data-dir=" + dir.File("profile"), "--dump-dom", "file://" + path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& dom = run.out;
    ASSERT_NE(dom.find("</html>"), std::string::npos) << run.err;

    // The names from the input stayed text: no script ran and no element was injected.
    EXPECT_NE(dom.find("<title>Motif search report</title>"), std::string::npos);
    EXPECT_EQ(Count(dom, "<script"), 0);
    EXPECT_EQ(Count(dom, "<b>"), 0);
    EXPECT_NE(dom.find("&lt;script&gt;document.title='owned'&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(dom.find("a&amp;b"), std::string::npos);

    // Run and input.
    EXPECT_NE(dom.find("Plovane -f peaks.fa -b bg.bg -w 8 -s 0 --html \"a&amp;b &lt;c&gt;.html\""),
              std::string::npos);
    EXPECT_NE(dom.find("<th>seed</th><td>42</td>"), std::string::npos);
    EXPECT_NE(dom.find("<th>sequences</th><td>3</td>"), std::string::npos);
    EXPECT_NE(dom.find("<th>bases</th><td>451</td>"), std::string::npos);
    EXPECT_NE(dom.find("<th>background order</th><td>3</td>"), std::string::npos);

    struct Expected {
        const char* section;
        const char* heading;
        int rows;
        const char* note; // null: all sites shown
        std::vector<std::string> figures;
    };
    const Expected motifs[] = {
        {"id=\"motif-1\"",
         "box_1_1_TGTGACnn",
         100,
         "The first 100 of 130 sites",
         {"<td>2.5e-12</td>", "<td>7/10</td>", "<td>0.05</td>", "<td>posterior&gt;=0.70</td>",
          "<td>1.23</td>", "<td>456.79</td>"}},
        {"id=\"motif-2\"", "box_1_2_&lt;b&gt;x&lt;/b&gt;", 3, nullptr, {"<td>3 of 3</td>"}},
    };
    for (const Expected& m : motifs) {
        SCOPED_TRACE(m.heading);
        const std::string section = Element(dom, m.section, "</section>");
        ASSERT_FALSE(section.empty());
        EXPECT_NE(section.find(m.heading), std::string::npos);
        // Two logos (motif and reverse complement), each with its letters drawn.
        EXPECT_EQ(Count(section, "class=\"logo\""), 2);
        EXPECT_EQ(Count(section, "(reverse complement)</title>"), 1);
        EXPECT_GT(Count(section, "<path class=\"letter\""), 2);
        // The site table with one row per shown site, and the position histogram.
        const std::string table = Element(section, "<table class=\"sites\">", "</table>");
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(Count(Element(table, "<tbody>", "</tbody>"), "<tr>"), m.rows);
        EXPECT_EQ(Count(section, "class=\"histogram\""), 1);
        if (m.note)
            EXPECT_NE(section.find(m.note), std::string::npos);
        else
            EXPECT_EQ(section.find("class=\"note\""), std::string::npos);
        for (const std::string& figure : m.figures)
            EXPECT_NE(section.find(figure), std::string::npos) << figure;
    }
    // Discovery figures, and the p-values of its sites, appear only for the motif that has
    // them.
    EXPECT_EQ(Element(dom, "id=\"motif-2\"", "</section>").find("E-value"), std::string::npos);
    EXPECT_EQ(Element(dom, "id=\"motif-2\"", "</section>").find("p-value"), std::string::npos);
    const std::string discovered = Element(dom, "id=\"motif-1\"", "</section>");
    EXPECT_NE(discovered.find("<th>weight</th><th>p-value</th>"), std::string::npos);
    EXPECT_NE(discovered.find("<td class=\"number\">100</td><td class=\"number\">1.23e-06</td>"),
              std::string::npos);

    // Sites read on the input strand, 1-based: a reverse site at start 3 of a sequence of 150
    // covers 146..147.
    EXPECT_NE(dom.find("<td class=\"number\">146</td><td>-</td>"), std::string::npos);
}

TEST(HtmlReportTest, SitesOutsideTheReportedSequencesAreRefused) {
    SearchReport report = TestReport();
    report.motifs[1].sites[2].start = 100; // past the end of a sequence of 101
    std::ostringstream log;
    std::ostringstream out;
    Log::Redirect redirect(log);
    EXPECT_FALSE(HtmlReportWriter().Write(report, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log.str().rfind("--Error-- HtmlReportWriter", 0), 0u) << log.str();
}
