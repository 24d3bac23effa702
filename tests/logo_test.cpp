#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Log.h"
#include "LogoFolderOutput.h"
#include "LogoWriter.h"
#include "SearchReport.h"
#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* const kRsvgConvert = "/usr/bin/rsvg-convert";

// Layout of a logo: stacks 30 px wide from x = 56, the y axis 150 px tall.
constexpr double kLeft = 56.0;
constexpr double kColumn = 30.0;
constexpr double kPlot = 150.0;

struct Letter {
    char letter;
    double top;
    double height;
};

// The letters of an SVG logo by position (0-based), read from each letter's placement:
// a unit outline moved by translate(x y) and stretched by scale(w h), so h is its height.
std::map<int, std::vector<Letter>> LettersByPosition(const std::string& svg) {
    static const std::regex kPath("<path class=\"letter\" data-letter=\"([ACGT])\"[^>]*"
                                  "transform=\"translate\\(([-0-9.]+) ([-0-9.]+)\\) "
                                  "scale\\(([-0-9.]+) ([-0-9.]+)\\)\"");
    std::map<int, std::vector<Letter>> letters;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kPath);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const int position = static_cast<int>(std::floor((std::stod(m[2]) - kLeft) / kColumn));
        letters[position].push_back({m[1].str()[0], std::stod(m[3]), std::stod(m[5])});
    }
    return letters;
}

double Tallest(const std::vector<Letter>& stack) {
    double tallest = 0;
    for (const Letter& l : stack)
        tallest = std::max(tallest, l.height);
    return tallest;
}

// Renders the SVG to PNG with a real renderer; the test fails if it cannot.
void ExpectRenders(const std::string& svg, const std::string& name) {
    TempDir dir;
    const std::string in = dir.File(name + ".svg");
    const std::string out = dir.File(name + ".png");
    WriteFile(in, svg);
    const testsupport::RunResult run = testsupport::Run(kRsvgConvert, {"-o", out, in});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(ReadFile(out).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
}

SearchReport::Motif TestMotif() {
    SearchReport::Motif motif;
    motif.id = "box<1>&\"2\"";
    motif.consensus = "AnaT";
    motif.probabilities = {
        {1, 0, 0, 0},             // fully conserved A
        {0.25, 0.25, 0.25, 0.25}, // uniform
        {0.7, 0.1, 0.1, 0.1},     // A preferred
        {0, 0, 0, 1},             // fully conserved T
    };
    return motif;
}

} // namespace

TEST(LogoTest, ConservedColumnsStandTallAndUniformOnesFlatAgainstUniformLetters) {
    const SearchReport::Motif motif = TestMotif();
    const LogoWriter writer;
    const std::string svg = writer.Svg(motif, false);
    ExpectRenders(svg, "forward");
    EXPECT_NE(svg.find(">bits (vs uniform)<"), std::string::npos);
    EXPECT_NE(svg.find("box&lt;1&gt;&amp;&quot;2&quot;"), std::string::npos);

    const auto letters = LettersByPosition(svg);
    // A conserved column is one letter, 2 bits tall: the whole axis.
    ASSERT_EQ(letters.count(0), 1u);
    ASSERT_EQ(letters.at(0).size(), 1u);
    EXPECT_EQ(letters.at(0)[0].letter, 'A');
    EXPECT_NEAR(letters.at(0)[0].height, kPlot, 0.01);
    // A uniform column carries no information: nothing is drawn.
    EXPECT_EQ(letters.count(1), 0u);
    // A preferred letter is shorter than a conserved one, taller than the others, and on top.
    ASSERT_EQ(letters.count(2), 1u);
    const std::vector<Letter>& mixed = letters.at(2);
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed.back().letter, 'A');
    EXPECT_GT(mixed.back().height, 0.0);
    EXPECT_LT(mixed.back().height, letters.at(0)[0].height);
    for (std::size_t i = 0; i + 1 < mixed.size(); ++i) {
        EXPECT_LT(mixed[i].height, mixed.back().height);
        EXPECT_GT(mixed[i].top, mixed.back().top) << "stacked below the A";
    }

    // The reverse complement reads the motif backwards with complementary letters.
    const std::string reverse = writer.Svg(motif, true);
    ExpectRenders(reverse, "reverse");
    EXPECT_NE(reverse.find("(reverse complement)"), std::string::npos);
    const auto rc = LettersByPosition(reverse);
    ASSERT_EQ(rc.at(0).size(), 1u);
    EXPECT_EQ(rc.at(0)[0].letter, 'A'); // complement of the final T
    ASSERT_EQ(rc.at(3).size(), 1u);
    EXPECT_EQ(rc.at(3)[0].letter, 'T'); // complement of the first A
    EXPECT_EQ(rc.count(2), 0u);         // the uniform column, now third
    EXPECT_EQ(rc.at(1).back().letter, 'T');
}

TEST(LogoTest, AgainstTheBackgroundARareLetterCarriesMoreThanTwoBits) {
    // A and T are rare in this background: a conserved A is log2(1 / 0.1) = 3.32 bits, so
    // the axis runs to 4 bits; a uniform column now differs from the background a little.
    const LogoWriter writer(LogoWriter::Reference::Background, {0.1, 0.4, 0.4, 0.1});
    const std::string svg = writer.Svg(TestMotif(), false);
    ExpectRenders(svg, "background");
    EXPECT_NE(svg.find(">bits (vs background)<"), std::string::npos);
    EXPECT_NE(svg.find(">4</text>"), std::string::npos);
    const auto letters = LettersByPosition(svg);
    const double pxPerBit = kPlot / 4;
    EXPECT_NEAR(letters.at(0)[0].height, std::log2(10.0) * pxPerBit, 0.01);
    const double uniformBits = 0.5 * std::log2(2.5) + 0.5 * std::log2(0.625);
    ASSERT_EQ(letters.at(1).size(), 4u);
    EXPECT_NEAR(Tallest(letters.at(1)), 0.25 * uniformBits * pxPerBit, 0.01);
    EXPECT_GT(letters.at(0)[0].height, Tallest(letters.at(1)));

    // Frequencies that are not all positive cannot serve: uniform letters instead.
    std::ostringstream log;
    Log::Redirect redirect(log);
    const LogoWriter fallback(LogoWriter::Reference::Background, {0.5, 0.5, 0, 0});
    EXPECT_NE(fallback.Svg(TestMotif(), false).find(">bits (vs uniform)<"), std::string::npos);
    EXPECT_EQ(log.str(), "Warning: the background frequencies are not all positive; the logos "
                         "measure information against uniform frequencies\n");
}

TEST(LogoTest, FilesAreNamedAfterTheMotifAndStayInTheirFolder) {
    TempDir dir;
    SearchReport report;
    report.motifs.push_back(TestMotif());
    report.motifs[0].id = "box_1_1_AnaT";
    report.motifs.push_back(TestMotif());
    report.motifs[1].id = "../../up/x";
    report.motifs.push_back(TestMotif());
    report.motifs[2].id = "..";
    const std::string folder = dir.File("logos");
    LogoFolderOutput logos(folder);
    ASSERT_TRUE(logos.Open());
    ASSERT_TRUE(logos.Finish(report));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"logos"});
    names.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{".._.._up_x.svg", ".._.._up_x_rc.svg", "box_1_1_AnaT.svg",
                                        "box_1_1_AnaT_rc.svg", "motif...svg", "motif.._rc.svg"}));
    for (const std::string& name : names)
        ExpectRenders(ReadFile(std::filesystem::path(folder) / name), name);

    // A folder that cannot be made is refused when the output is opened.
    WriteFile(dir.File("plain"), "");
    testsupport::CaptureStream err(std::cerr);
    EXPECT_FALSE(LogoFolderOutput(dir.File("plain") + "/logos").Open());
    EXPECT_EQ(err.Text(), "Error: cannot make the logo folder (--logo) " + dir.File("plain") +
                              "/logos: not a directory\n");
}
