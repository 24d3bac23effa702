#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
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
// An XML reader independent of the writer: the page must parse as well-formed XML.
const char* const kPython = "/usr/bin/python3";

// Three sequences, one named to inject a script, and two motifs: one with more sites than
// the table shows and every figure of discovery mode, one with three sites and a name that
// is markup.
SearchReport TestReport() {
    SearchReport report;
    report.programVersion = "3.2";
    report.startedAt = "2024-05-17 14:03:55 +0200";
    report.commandLine = "Plovane -f peaks.fa -b bg.bg -w 8 -s 0 --html \"a&b <c>.html\"";
    report.seed = 42;
    report.sequenceFile = "peaks.fa";
    report.backgroundFile = "bg.bg";
    report.control = "shuffled";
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
        many.sites.push_back({i % 3, i % 2 == 0, 40 + i % 50, 100.0 + i, "TGTGACAA",
                              1.234567e-6 * (i + 1), std::nullopt, "ACGTACGTAC", "ACGTACGTAC"});
    many.siteCount = 130;
    many.sequencesWithSites = 3;
    many.informationContent = 1.23456;
    many.logLikelihood = 456.789;
    many.eValue = 2.5e-12;
    many.support = 7;
    many.restarts = 10;
    many.fdr = 0.05;
    many.callingRule = "posterior>=0.70";
    many.candidatesTried = 18;
    many.origin = "word TGTGAC";
    report.motifs.push_back(many);

    SearchReport::Motif few;
    few.id = "box_1_2_<b>x</b>";
    few.consensus = "AC";
    few.probabilities = {{0.9, 0.05, 0.03, 0.02}, {0.1, 0.7, 0.1, 0.1}};
    // Flanks as the collector reads them: none before a site at the start of its sequence,
    // and at most a letter after one at the end.
    few.sites = {{.sequence = 0,
                  .forward = true,
                  .start = 0,
                  .score = 1.5,
                  .letters = "AC",
                  .rightFlank = "GTACGTACGT"},
                 {.sequence = 1,
                  .forward = false,
                  .start = 3,
                  .score = 2.5,
                  .letters = "AC",
                  .leftFlank = "GTA",
                  .rightFlank = "CCGTACGTAC"},
                 {.sequence = 2,
                  .forward = true,
                  .start = 99,
                  .score = 0.5,
                  .letters = "AC",
                  .leftFlank = "TTTTTTTTTT"}};
    few.siteCount = 3;
    few.sequencesWithSites = 3;
    report.motifs.push_back(few);

    report.rejected = {{2, "GCGCGCGC", 8, 0.002, 0.1, "low complexity (a short repeat)"},
                       {3, "TTGnCAA", 7, 0.31, 0.4, "not significant: its E-value is above 0.05"},
                       {4, "<i>n</i>", 2, std::nullopt, std::nullopt, "no site passed"}};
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
    // Well-formed: every element closed in order, every attribute quoted, every entity known.
    const testsupport::RunResult xml = testsupport::Run(
        kPython, {"-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])", path});
    EXPECT_EQ(xml.status, 0) << xml.err;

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
    EXPECT_EQ(Count(dom, "<b>x"), 0);
    EXPECT_EQ(Count(dom, "<i>"), 0);
    EXPECT_NE(dom.find("&lt;script&gt;document.title='owned'&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(dom.find("a&amp;b"), std::string::npos);

    // Run and input.
    EXPECT_NE(dom.find("Plovane -f peaks.fa -b bg.bg -w 8 -s 0 --html \"a&amp;b &lt;c&gt;.html\""),
              std::string::npos);
    for (const char* row :
         {"<th>program</th><td>Plovane 3.2</td>",
          "<th>started</th><td>2024-05-17 14:03:55 +0200</td>", "<th>seed</th><td>42</td>",
          "<th>sequence file</th><td>peaks.fa</td>", "<th>sequences</th><td>3</td>",
          "<th>bases</th><td>451</td>", "<th>background model</th><td>bg.bg</td>",
          "<th>background order</th><td>3</td>",
          "<th>control</th><td>shuffled copies of the input"})
        EXPECT_NE(dom.find(row), std::string::npos) << row;

    struct Expected {
        const char* section;
        const char* heading;
        int rows;
        bool allShown;
        std::vector<std::string> figures;
    };
    const Expected motifs[] = {
        {"id=\"motif-1\"",
         "box_1_1_TGTGACnn",
         100,
         false,
         {"130 sites in 3 of 3 sequences (100%); E-value 2.5e-12; an estimated 5% of its sites",
          ">2.5e-12</span>", "among the 18 candidates compared",
          ">seeded by the word TGTGAC; 7 of 10 restarts reached it</span>",
          "started from the over-represented word TGTGAC", ">5%</span>",
          "chance matches, from how many sites the same rule calls in shuffled",
          ">posterior&gt;=0.70</span>",
          "sites called where the posterior probability that the window is a site is at least "
          "0.70",
          ">1.23</span>", ">456.79</span>"}},
        {"id=\"motif-2\"", "box_1_2_&lt;b&gt;x&lt;/b&gt;", 3, true, {">3 of 3</span>"}},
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
        EXPECT_EQ(section.find("sites are shown") == std::string::npos, m.allShown);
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
    // covers 146..147. Its flanks are in lower case, and padded on the left so that the
    // site letters of every row stand in one column (the longest left flank has 10).
    EXPECT_NE(dom.find("<td>-</td><td class=\"number\">146</td><td class=\"letters\">       "
                       "<span class=\"flank\">gta</span><span class=\"site\">AC</span><span "
                       "class=\"flank\">ccgtacgtac</span></td>"),
              std::string::npos);
    EXPECT_NE(dom.find("<td class=\"letters\">          <span class=\"flank\"></span><span "
                       "class=\"site\">AC</span>"),
              std::string::npos);
}

// A site-position plot is read at a glance only when it is big enough for its labels and its
// bars hold every site once.
TEST(HtmlReportTest, TheSitePositionPlotCountsEverySiteOnce) {
    std::ostringstream out;
    ASSERT_TRUE(HtmlReportWriter().Write(TestReport(), out));
    const std::string page = out.str();
    const std::string plot =
        Element(Element(page, "id=\"motif-2\"", "</section>"), "class=\"histogram\"", "</svg>");
    ASSERT_FALSE(plot.empty());
    const std::size_t width = plot.find("width=\"");
    ASSERT_NE(width, std::string::npos);
    EXPECT_GE(std::stod(plot.substr(width + 7)), 500.0);
    int total = 0, bars = 0;
    std::vector<int> counts;
    for (std::size_t at = plot.find("<rect"); at != std::string::npos;
         at = plot.find("<rect", at + 1)) {
        const std::size_t title = plot.find("<title>", at) + 7;
        counts.push_back(std::stoi(plot.substr(title)));
        total += counts.back();
        ++bars;
    }
    EXPECT_EQ(bars, HtmlReportWriter::kHistogramBins);
    EXPECT_EQ(total, 3);
    // The site at the start of the longest sequence lies as far left of centre as a site can.
    EXPECT_EQ(counts.front(), 1);
    EXPECT_NE(plot.find("site centre minus sequence centre (bases)"), std::string::npos);
    EXPECT_NE(plot.find(">sites</text>"), std::string::npos);
}

TEST(HtmlReportTest, SitesOutsideTheReportedSequencesAreRefused) {
    SearchReport report = TestReport();
    report.motifs[1].sites[2].start = 100; // past the end of a sequence of 101
    std::ostringstream log;
    std::ostringstream out;
    Log::Redirect redirect(log);
    EXPECT_FALSE(HtmlReportWriter().Write(report, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log.str(), "Error: cannot write the HTML report: a site of motif " +
                             report.motifs[1].id + " lies outside the sequences searched\n");
}

namespace {

// The x of the first letter drawn in an SVG logo (its column's left edge plus a gap).
double FirstLetterX(const std::string& svg) {
    const std::size_t letter = svg.find("<path class=\"letter\"");
    const std::size_t at = svg.find("translate(", letter);
    return letter == std::string::npos || at == std::string::npos ? -1.0
                                                                  : std::stod(svg.substr(at + 10));
}

std::string WidthOf(const std::string& svg) {
    const std::size_t at = svg.find("width=\"") + 7;
    return svg.substr(at, svg.find('"', at) - at);
}

} // namespace

// Beside each logo, the best three known motifs it resembles, each drawn under a copy of the
// motif's logo so that facing columns stand one above the other whichever starts first.
TEST(HtmlReportTest, KnownMotifsLineUpWithTheMotifByTheirOffset) {
    SearchReport report = TestReport();
    report.databases = {"jaspar & co.meme"};
    SearchReport::Motif& motif = report.motifs[0]; // 8 columns
    auto match = [](const std::string& id, int offset, int width, double eValue) {
        SearchReport::Match m;
        m.targetId = id;
        m.targetName = id == "MA0001.1" ? "<em>Crp</em>" : "";
        m.database = "jaspar & co.meme";
        m.reverse = offset < 0;
        m.offset = offset;
        m.overlap = 4;
        m.eValue = eValue;
        m.targetProbabilities.assign(static_cast<std::size_t>(width), {0.85, 0.05, 0.05, 0.05});
        return m;
    };
    // The target starts 3 columns into the motif; 2 columns before it; exactly with it; a
    // fourth match is not shown.
    motif.matches = {match("MA0001.1", 3, 6, 1e-6), match("MA0002.1", -2, 12, 2e-4),
                     match("MA0003.1", 0, 8, 0.01), match("MA0004.1", 1, 5, 0.5)};
    std::ostringstream out;
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    const std::string page = out.str();
    const std::string section = Element(page, "id=\"motif-1\"", "</section>");

    EXPECT_NE(section.find("<b>1. &lt;em&gt;Crp&lt;/em&gt; (MA0001.1)</b> from jaspar &amp; "
                           "co.meme"),
              std::string::npos);
    EXPECT_NE(section.find(">E-value 1e-06</span>"), std::string::npos);
    EXPECT_EQ(section.find("MA0004.1"), std::string::npos);
    EXPECT_NE(section.find("1 further match is in the comparison table"), std::string::npos);
    // The motif without matches says so, as its motifs were compared too.
    EXPECT_NE(Element(page, "id=\"motif-2\"", "</section>").find("No motif of the databases"),
              std::string::npos);
    // The overview names each motif's best match, or a dash, beside its logo and the curve
    // of where its sites lie.
    const std::string overview = Element(page, "<table class=\"overview\">", "</table>");
    EXPECT_NE(overview.find("<th>best known match</th>"), std::string::npos);
    EXPECT_NE(overview.find("&lt;em&gt;Crp&lt;/em&gt; (MA0001.1), E 1e-06"), std::string::npos)
        << overview;
    EXPECT_NE(overview.find("<td>-</td>"), std::string::npos);
    EXPECT_EQ(Count(overview, "<svg"), 4); // a logo and a curve for each of the two motifs

    // Measured in centred sequences, a motif's central enrichment is a figure of its own.
    report.motifs[0].central =
        SearchReport::Motif::Central{180, 41, 151, 29.39, std::log(2.1e-86), {0, 3, 151, 2}};
    out.str("");
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    EXPECT_NE(
        Element(out.str(), "id=\"motif-1\"", "</section>")
            .find("151 of 180 best sites within the central 41 bp (29.4 expected); p 2.1e-86"),
        std::string::npos);

    const struct {
        const char* id;
        int offset;
    } cases[] = {{"MA0001.1", 3}, {"MA0002.1", -2}, {"MA0003.1", 0}};
    std::size_t block = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The matches in rank order, each block naming its target before its logos.
        block = section.find("<div class=\"match\">", block + 1);
        ASSERT_NE(block, std::string::npos);
        EXPECT_EQ(section.find(c.id, block), section.find(c.id));
        const std::size_t first = section.find("<svg", block);
        const std::size_t second = section.find("<svg", first + 1);
        const std::string motifLogo = section.substr(first, second - first);
        const std::string targetLogo =
            section.substr(second, section.find("</svg>", second) - second);
        // One frame for both: the same width, and the target's first stack over the motif's
        // column `offset` (a column is 30 px wide).
        EXPECT_EQ(WidthOf(motifLogo), WidthOf(targetLogo));
        EXPECT_NEAR(FirstLetterX(targetLogo) - FirstLetterX(motifLogo), 30.0 * c.offset, 1e-6);
    }
}

// Discovery lists the candidates it turned down, each with its figures and reason in words;
// the specified search has no such section.
TEST(HtmlReportTest, RejectedCandidatesAreListedWithTheirReasons) {
    SearchReport report = TestReport();
    std::ostringstream out;
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    const std::string section = Element(out.str(), "<section class=\"rejected\">", "</section>");
    ASSERT_FALSE(section.empty());
    const std::string rows = Element(section, "<tbody>", "</tbody>");
    EXPECT_EQ(Count(rows, "<tr>"), 3);
    for (const char* row :
         {"<td class=\"number\">2</td><td><code>GCGCGCGC</code></td><td class=\"number\">8</td>"
          "<td class=\"number\">0.002</td><td class=\"number\">10%</td><td>low complexity (a "
          "short repeat)</td>",
          "<td><code>TTGnCAA</code></td><td class=\"number\">7</td><td class=\"number\">0.31</td>",
          "<td><code>&lt;i&gt;n&lt;/i&gt;</code></td><td class=\"number\">2</td><td "
          "class=\"number\">-</td><td class=\"number\">-</td><td>no site passed</td>"})
        EXPECT_NE(rows.find(row), std::string::npos) << row;

    report.rejected.clear();
    out.str("");
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    EXPECT_NE(out.str().find("No candidate was turned down"), std::string::npos);

    report.control.reset();
    out.str("");
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    EXPECT_EQ(out.str().find("Candidates tried and rejected"), std::string::npos);
}

namespace {

// The ranking of known motifs leads a scan's report: best first, names escaped, probabilities
// below the smallest double still written, the central figures only for sequences of one
// length; without a ranking there is no such section.
TEST(HtmlReportTest, TheRankingOfKnownMotifsLeadsTheReport) {
    SearchReport report = TestReport();
    std::ostringstream plain;
    ASSERT_TRUE(HtmlReportWriter().Write(report, plain));
    EXPECT_EQ(plain.str().find("Known motifs by enrichment"), std::string::npos);

    SearchReport::KnownMotifRank first;
    first.id = "MA0099.3";
    first.name = "FOS<b>JUN";
    first.consensus = "TGAsTCA";
    first.inputWithSite = 151;
    first.inputSequences = 600;
    first.controlWithSite = 12;
    first.controlSequences = 400;
    first.logEValue = -900.0;
    first.logQValue = -900.0;
    first.centred = true;
    first.centralWindow = 41;
    first.centralLogPValue = std::log(1e-9);
    first.positions = {0, 1, 9, 1, 0};
    SearchReport::KnownMotifRank second;
    second.id = "MA0001.1";
    report.ranking = {first, second};
    std::ostringstream out;
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    const std::string html = out.str();
    const std::size_t ranking = html.find("<section class=\"ranking\">");
    ASSERT_NE(ranking, std::string::npos);
    EXPECT_LT(ranking, html.find("<section class=\"found\">"));
    const std::string rows =
        Element(Element(html, "<section class=\"ranking\">", "</section>"), "<tbody>", "</tbody>");
    EXPECT_EQ(Count(rows, "<tr>"), 2);
    EXPECT_LT(rows.find("MA0099.3"), rows.find("MA0001.1"));
    EXPECT_NE(rows.find("FOS&lt;b&gt;JUN"), std::string::npos) << rows;
    EXPECT_NE(rows.find("1.4e-391"), std::string::npos) << rows;
    EXPECT_NE(rows.find("41 bp"), std::string::npos) << rows;
    EXPECT_NE(rows.find("<polyline"), std::string::npos) << rows;
}

} // namespace

namespace {

// A scanned motif with no site is named in one line, not drawn: a database of hundreds of
// motifs would fill the page with the motifs that are not there.
TEST(HtmlReportTest, ScannedMotifsWithoutASiteAreNamedNotDrawn) {
    SearchReport report = TestReport();
    SearchReport::Motif absent = report.motifs[1];
    absent.id = "MA0002.2";
    absent.name = "RUNX1";
    absent.sites.clear();
    absent.siteCount = 0;
    absent.sequencesWithSites = 0;
    report.motifs.push_back(absent);
    std::ostringstream out;
    ASSERT_TRUE(HtmlReportWriter().Write(report, out));
    const std::string html = out.str();
    EXPECT_EQ(html.find("data-motif=\"MA0002.2\""), std::string::npos);
    EXPECT_NE(html.find("1 motif has no site called here: MA0002.2."), std::string::npos);
    EXPECT_NE(html.find("id=\"motif-1\""), std::string::npos);
}

} // namespace

namespace {

// A scan of a collection calls sites of many motifs: the ones ranked highest are drawn in
// full, best first, each known motif once as its file gives it; every other motif with sites
// is a line of the overview, named, without a logo. Without a ranking (sites called by a
// p-value), the motifs whose calls are most enriched over the control come first.
TEST(HtmlReportTest, AScanDrawsTheMotifsWithSitesRankedHighestAndListsTheOthers) {
    for (const bool ranked : {true, false}) {
        SCOPED_TRACE(ranked ? "ranked" : "by the enrichment of the calls");
        SearchReport report = TestReport();
        const SearchReport::Motif found = report.motifs[1];
        report.motifs.clear();
        report.rejected.clear();
        const int withSites = HtmlReportWriter::kScannedMotifsDrawn + 3;
        for (int k = 0; k < withSites; ++k) {
            SearchReport::Motif scanned = found;
            scanned.id = "MA" + std::to_string(1000 + k);
            scanned.name = "F" + std::to_string(k);
            // The calls of the last motif of the file most enriched.
            scanned.enrichment = SearchReport::Enrichment{3, 0, 3, 1.0 / (k + 1)};
            report.motifs.push_back(scanned);
            // Ranked in the reverse of file order: the last motif of the file first.
            SearchReport::KnownMotifRank row;
            row.id = scanned.id;
            row.name = *scanned.name;
            if (ranked)
                report.ranking.insert(report.ranking.begin(), row);
        }
        std::ostringstream out;
        ASSERT_TRUE(HtmlReportWriter().Write(report, out));
        const std::string html = out.str();

        EXPECT_EQ(Count(html, "<section class=\"motif\""), HtmlReportWriter::kScannedMotifsDrawn);
        const std::string best = "MA" + std::to_string(1000 + withSites - 1);
        EXPECT_EQ(html.find("<section class=\"motif\""),
                  html.find("<section class=\"motif\" id=\"motif-" + std::to_string(withSites) +
                            "\" data-motif=\"" + best + "\">"));
        // The three ranked lowest: a line each, named, not drawn.
        const std::string overview = Element(html, "<table class=\"overview\">", "</table>");
        for (int k = 0; k < 3; ++k) {
            const std::string id = "MA" + std::to_string(1000 + k);
            SCOPED_TRACE(id);
            EXPECT_EQ(html.find("data-motif=\"" + id + "\""), std::string::npos);
            const std::string row =
                Element(overview, "<div>" + id + " F" + std::to_string(k), "</tr>");
            ASSERT_FALSE(row.empty());
            EXPECT_EQ(row.find("class=\"logo\""), std::string::npos);
        }
        EXPECT_EQ(Count(overview, "class=\"logo\""), HtmlReportWriter::kScannedMotifsDrawn);
        // One logo per drawn motif in its section: no reverse complement of a known motif.
        const std::string section = Element(html, "<section class=\"motif\"", "</section>");
        EXPECT_EQ(Count(section, "class=\"logo\""), 1);
        EXPECT_NE(
            html.find("The logo, figures and sites of the " +
                      std::to_string(HtmlReportWriter::kScannedMotifsDrawn) +
                      " motifs with sites that rank highest are drawn below; the other 3 are a "
                      "line each above"),
            std::string::npos);
    }
}

} // namespace
