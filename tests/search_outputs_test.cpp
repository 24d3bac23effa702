// The outputs of a search written from its report: the result file motif by motif, as the
// search adds them, the logo folder, and the table every output option comes from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "GFFWriter.h"
#include "Log.h"
#include "LogoFolderOutput.h"
#include "OutputTable.h"
#include "ReportFileOutput.h"
#include "ResultFileOutput.h"
#include "SearchReport.h"
#include "StreamedFileOutput.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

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
// A file that cannot be written is refused when opened, before any search, with the cause
// the system gave; nothing is left at the path.
TEST(ReportFileOutputTest, APathThatTakesNoFileIsRefusedWithTheCause) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {
        {dir.File("no/such/x.html"), "no such file or directory"},
        {dir.File("folder"), "is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool streamed : {false, true}) {
            CaptureStream err(std::cerr);
            std::unique_ptr<SearchOutput> output;
            if (streamed)
                output =
                    std::make_unique<StreamedFileOutput>(c.path, MotifFormat{nullptr, nullptr});
            else
                output = std::make_unique<ReportFileOutput>(
                    c.path, [](const SearchReport&, std::ostream&) { return true; },
                    ReportReads::EverySite);
            EXPECT_FALSE(output->Open());
            EXPECT_EQ(err.Text(),
                      "Error: cannot open " + c.path + " for writing: " + c.cause + "\n");
        }
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
}

// The site files written motif by motif, as a search reports them, hold what their writers
// write from the whole report; a motif the format cannot hold leaves the earlier file as it was.
TEST(StreamedFileOutputTest, HoldsWhatTheWholeReportGivesOrLeavesTheEarlierFile) {
    SearchReport report = DiscoveryReport();
    SearchReport::Motif second = report.motifs.front();
    second.id = "box_1_2_TGAC";
    second.sites = {{1, true, 36, 2.5, "TGAC"}, {0, false, 46, 0.5, "TGAC"}};
    report.motifs.push_back(second);
    SearchReport damaged = report;
    damaged.motifs.back().sites.back().start = 47; // past the end of its 50 letters
    TempDir dir;
    for (const OutputRow& row : OutputRows()) {
        if (row.reads != ReportReads::MotifByMotif)
            continue;
        SCOPED_TRACE(row.role);
        std::ostringstream whole;
        ASSERT_TRUE(row.format(report, whole));
        for (const SearchReport* written : {&report, &damaged}) {
            const std::string path = dir.File("sites");
            WriteFile(path, "earlier\n");
            CaptureStream err(std::cerr);
            CaptureStream log(Log::Errors());
            StreamedFileOutput output(path, row.motifFormat);
            ASSERT_TRUE(output.Open());
            for (const SearchReport::Motif& motif : written->motifs)
                output.MotifAdded(*written, motif);
            const bool finished = output.Finish(*written);
            if (written == &report) {
                EXPECT_TRUE(finished);
                EXPECT_EQ(ReadFile(path), whole.str());
                EXPECT_EQ(err.Text() + log.Text(), "");
            } else {
                EXPECT_FALSE(finished);
                EXPECT_EQ(ReadFile(path), "earlier\n");
                EXPECT_NE((err.Text() + log.Text()).find("a site of motif box_1_2_TGAC"),
                          std::string::npos);
            }
        }
    }
}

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

const OutputRow& RowOf(const std::string& option) {
    for (const OutputRow& row : OutputRows())
        if ((row.longOption != nullptr && option == std::string("--") + row.longOption) ||
            (row.shortOption != 0 && option == std::string("-") + row.shortOption))
            return row;
    ADD_FAILURE() << "no row for " << option;
    return OutputRows()[0];
}

// The logo folder replaces the files of its logos' names and removes those of motifs not
// reported: no input and no other output may be such a file, however its path is written.
TEST(OutputTableTest, NoInputOrOtherOutputIsAFileTheLogoFolderWouldReplace) {
    TempDir dir;
    const std::string logos = dir.File("logos");
    std::filesystem::create_directory(logos);
    const std::string inLogos = logos + "/box_1_1_ACGT.svg";
    struct Case {
        std::vector<std::pair<std::string, std::string>> outputs; // option, path
        std::vector<NamedFile> inputs;
        std::string message; // empty: accepted
    };
    const Case cases[] = {
        {{{"--logo", logos}, {"--bed", inLogos}},
         {},
         "Error: the BED file (--bed) " + inLogos + " lies in the logo folder (--logo) " + logos +
             " under the name of a logo, which the search replaces or removes; give it another "
             "name\n"},
        {{{"--logo", logos + "/"}, {"-o", logos + "/./box_2_3_mn_rc.svg"}}, {}, "result file (-o)"},
        {{{"--logo", logos}}, {{inLogos, "sequence file (-f)"}}, "sequence file (-f) " + inLogos},
        // Not yet made, written two ways.
        {{{"--logo", dir.File("new/")}, {"-o", dir.File("new")}},
         {},
         "are the same file; give them different names\n"},
        {{{"--logo", "new"}, {"--html", "./new"}}, {}, "are the same file"},
        // Other names in the folder, and logo names elsewhere, are the user's.
        {{{"--logo", logos}, {"--bed", logos + "/sites.bed"}, {"-o", logos + "/box_1_1_ACGT.gff"}},
         {{logos + "/box_1_1_ACGT.svg.fa", "sequence file (-f)"}},
         ""},
        {{{"--logo", logos}, {"--bed", dir.File("box_1_1_ACGT.svg")}}, {}, ""},
    };
    for (const Case& c : cases) {
        OutputPaths paths;
        std::string trace;
        for (const auto& [option, path] : c.outputs) {
            paths.Set(RowOf(option), path);
            trace += option + " " + path + " ";
        }
        SCOPED_TRACE(trace);
        CaptureStream err(std::cerr);
        EXPECT_EQ(OutputsAreSeparate(paths, c.inputs), c.message.empty());
        if (c.message.empty())
            EXPECT_EQ(err.Text(), "");
        else
            EXPECT_NE(err.Text().find(c.message), std::string::npos) << err.Text();
    }
}

TEST(LogoFolderOutputTest, TheNamesItMayReplaceOrRemoveAreExactlyThoseOfMotifIdentifiers) {
    // The identifiers a search gives, with every letter a consensus may hold.
    for (const std::string& id :
         {GFFWriter::MotifIdentifier(1, 1, "ACGT"), GFFWriter::MotifIdentifier(12, 305, "n"),
          GFFWriter::MotifIdentifier(3, 2, "AnnmrwsykCGT.")}) {
        EXPECT_TRUE(LogoFolderOutput::IsLogoFileName(id + ".svg")) << id;
        EXPECT_TRUE(LogoFolderOutput::IsLogoFileName(id + "_rc.svg")) << id;
    }
    for (const char* name :
         {"box_1_1_ACGT.svg.bak", "box_1_1_ACGT.png", "box_1_1_ACGT.SVG", "Box_1_1_ACGT.svg",
          "box_0_1_ACGT.svg", "box_01_1_ACGT.svg", "box_1_1_.svg", "box_1_1_rc.svg",
          "box_1_ACGT.svg", "box_1_1_ACGU.svg", "box_1_1_AC_GT.svg", "box_1_1_ACGT_rc_rc.svg",
          "box_-1_1_A.svg", "box_1_1_A .svg", "motif.svg", ".svg", "box_1_1_ACGT"}) {
        EXPECT_FALSE(LogoFolderOutput::IsLogoFileName(name)) << name;
    }
}

// The files of a folder and what they hold.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFile(entry.path()) : "(folder)";
    return contents;
}

SearchReport::Motif LogoMotif(const std::string& id) {
    SearchReport::Motif motif;
    motif.id = id;
    motif.probabilities = {{0.7, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.7}};
    return motif;
}

// Every logo is written before any replaces a file: one that cannot be written leaves the
// folder as it was. Once all are in place, the logos of motifs not reported are removed,
// and nothing else.
TEST(LogoFolderOutputTest, LogosReplaceTheEarlierOnesAllTogetherOrNotAtAll) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "logos";
    std::filesystem::create_directory(folder);
    WriteFile(folder / "box_1_1_AT.svg", "earlier\n");
    WriteFile(folder / "box_1_1_AT_rc.svg", "earlier\n");
    WriteFile(folder / "box_1_3_CC.svg", "earlier, a motif not found again\n");
    WriteFile(folder / "notes.txt", "the user's\n");
    WriteFile(folder / "box_1_3_CC.svg.bak", "the user's\n");
    // Stands where the second motif's reverse logo goes, as a full disk would stop it.
    std::filesystem::create_directory(folder / "box_1_2_TA_rc.svg");
    const std::map<std::string, std::string> before = Contents(folder);

    SearchReport report;
    report.motifs = {LogoMotif("box_1_1_AT"), LogoMotif("box_1_2_TA")};
    {
        LogoFolderOutput logos(folder.string());
        ASSERT_TRUE(logos.Open());
        CaptureStream err(std::cerr);
        EXPECT_FALSE(logos.Finish(report));
        EXPECT_EQ(err.Text(), "Error: writing the logo " + (folder / "box_1_2_TA_rc.svg").string() +
                                  " failed; no logo of this search was moved into place, the "
                                  "files in " +
                                  folder.string() + " were left as they were\n");
    }
    EXPECT_EQ(Contents(folder), before) << "no logo replaced, none removed, no temporary left";

    std::filesystem::remove(folder / "box_1_2_TA_rc.svg");
    std::ostringstream log;
    {
        Log::Redirect redirect(log);
        LogoFolderOutput logos(folder.string());
        ASSERT_TRUE(logos.Open());
        ASSERT_TRUE(logos.Finish(report));
    }
    std::map<std::string, std::string> after = Contents(folder);
    for (const char* logo :
         {"box_1_1_AT.svg", "box_1_1_AT_rc.svg", "box_1_2_TA.svg", "box_1_2_TA_rc.svg"}) {
        ASSERT_EQ(after.count(logo), 1u) << logo;
        EXPECT_EQ(after[logo].rfind("<svg ", 0), 0u) << logo;
        EXPECT_EQ(after[logo].substr(after[logo].size() - 7), "</svg>\n") << logo;
        after.erase(logo);
    }
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"notes.txt", "the user's\n"},
                                                         {"box_1_3_CC.svg.bak", "the user's\n"}}));
    EXPECT_EQ(log.str(), "Removed 1 logo file of motifs this search did not report from " +
                             folder.string() + " (left by an earlier search).\n");
}

// Refused when opened, before any search: what is no folder, what cannot be made and what
// takes no file. A folder made for a search that then never finished is taken away again.
TEST(LogoFolderOutputTest, AFolderThatCannotTakeTheLogosIsRefusedWhenOpened) {
    TempDir dir;
    WriteFile(dir.File("plain"), "");
    struct Case {
        std::string folder;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir.File("plain"), "Error: the logo folder (--logo) " + dir.File("plain") +
                                " is not a folder; give the path of a folder, or of one to be "
                                "made\n"},
        {dir.File("typo/logos"), "Error: cannot make the logo folder (--logo) " +
                                     dir.File("typo/logos") + ": the folder " + dir.File("typo") +
                                     " does not exist; make it first or correct the path\n"},
        {dir.File("plain/logos"), "Error: cannot make the logo folder (--logo) " +
                                      dir.File("plain/logos") + ": not a directory\n"},
    };
    // A folder of a file system that takes no file, whoever runs the test.
    if (std::filesystem::is_directory("/proc/self"))
        cases.push_back({"/proc/self", "Error: cannot write in the logo folder (--logo) "
                                       "/proc/self: "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CaptureStream err(std::cerr);
        EXPECT_FALSE(LogoFolderOutput(c.folder).Open());
        EXPECT_EQ(err.Text().substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(Contents(dir.path()), (std::map<std::string, std::string>{{"plain", ""}}));

    {
        LogoFolderOutput logos(dir.File("made"));
        ASSERT_TRUE(logos.Open());
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("made")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
    {
        LogoFolderOutput logos(dir.File("made"));
        ASSERT_TRUE(logos.Open());
        EXPECT_TRUE(logos.Finish(SearchReport())); // a search that found nothing
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("made")));
}

} // namespace
