/*
 * Checks the GFF text that GFFWriter produces, by comparing whole files, captured streams and
 * formatted strings with exact expected bytes. Most tests build a SequenceObject, place an
 * Instance on it, pass that to a writer and read back what arrived. A header line comes out when
 * the writer is constructed, and comments and sites follow in call order. Failure is split in two:
 * IsOpen() tells whether the target could be opened, Good() whether writing to it failed. The last
 * two tests cover the static helpers that build motif identifiers and comment lines, which need no
 * writer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "GFFWriter.h"
#include "Instance.h"
#include "SequenceObject.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// 100 letters with distinct ends, so a wrong coordinate or strand shows in the letters.
const std::string kFirst8 = "AACGTTTG";
const std::string kLast8 = "TTGACCAG";
// 8 + 84 + 8 = 100 letters; the expected coordinates below depend on this length.
const std::string kSequence = kFirst8 + std::string(84, 'G') + kLast8;

// One site and the complete line expected for it. The start is zero-based and counted along the
// site's own strand, so on the minus strand it runs from the end of the input.
struct SiteCase {
    const char* name;
    strand_modes strand;
    int start;
    int length;
    double score;
    const char* line;
};

TEST(GFFWriterTest, SiteLinesUseOneBasedInputCoordinatesOnBothStrands) {
    // A forward site prints start + 1 to start + length. A reverse one prints 100 - start - length
    // + 1 to 100 - start: start 10 with length 3 gives 88 to 90. The letters are those of the
    // site's strand, so the input's TTGACCAG appears as CTGGTCAA. Scores carry six significant
    // digits, turning 1234567 into 1.23457e+06.
    const SiteCase cases[] = {
        {"forward at start 0", plus_strand, 0, 8, 0.912345,
         "seq7\tPlovane\tmisc_feature\t1\t8\t0.912345\t+\t.\tid \"box_1_2_TGACTCA\"; "
         "site \"AACGTTTG\"; \n"},
        {"forward at the end", plus_strand, 92, 8, 12,
         "seq7\tPlovane\tmisc_feature\t93\t100\t12\t+\t.\tid \"box_1_2_TGACTCA\"; "
         "site \"TTGACCAG\"; \n"},
        {"reverse at start 0 is the input's end", minus_strand, 0, 8, 3.2e-05,
         "seq7\tPlovane\tmisc_feature\t93\t100\t3.2e-05\t-\t.\tid \"box_1_2_TGACTCA\"; "
         "site \"CTGGTCAA\"; \n"},
        {"reverse at start 92 is the input's start", minus_strand, 92, 8, 1234567.0,
         "seq7\tPlovane\tmisc_feature\t1\t8\t1.23457e+06\t-\t.\tid \"box_1_2_TGACTCA\"; "
         "site \"CAAACGTT\"; \n"},
        {"reverse short site inside", minus_strand, 10, 3, 0.5,
         "seq7\tPlovane\tmisc_feature\t88\t90\t0.5\t-\t.\tid \"box_1_2_TGACTCA\"; "
         "site \"CCC\"; \n"},
    };

    SequenceObject sequence(kSequence);
    sequence.SetID("seq7");
    const std::string id = "box_1_2_TGACTCA";
    const std::string source = "Plovane";
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("result.gff");
        {
            // The inner scope destroys the writer, and so closes the file, before the whole
            // content is read back.
            GFFWriter writer(path);
            Instance instance(&sequence, c.strand, c.start, c.length);
            instance.SetScore(c.score);
            // The identifier is handed over by address, so the string is declared outside the loop
            // and outlives each instance.
            instance.SetID(&id);
            writer.WriteInstance(instance, source);
            EXPECT_TRUE(writer.Good());
        }
        EXPECT_EQ(ReadFile(path), std::string("#Veldarine GFF File\n") + c.line);
    }
}

TEST(GFFWriterTest, FileHoldsHeaderCommentsAndSitesInCallOrderReplacingOldContent) {
    TempDir dir;
    const std::string path = dir.File("result.gff");
    WriteFile(path, "old content that must disappear\nand more\n");
    SequenceObject sequence(kSequence);
    sequence.SetID("s1");
    const std::string id = "box_1_1_AACG";
    const std::string comment = "#id: box_1_1_AACG";
    {
        GFFWriter writer(path);
        EXPECT_TRUE(writer.IsOpen());
        // The header is on disk as soon as the writer exists: a search that stops early
        // still leaves a recognisable result file.
        EXPECT_EQ(ReadFile(path), "#Veldarine GFF File\n");
        // The text is written as given plus a line end; the leading # is the caller's part. A null
        // comment adds nothing, not even an empty line.
        writer.AddComment(&comment);
        writer.AddComment(nullptr);
        // No score is set here, and the expected line shows 0 for it.
        Instance instance(&sequence, plus_strand, 0, 4);
        instance.SetID(&id);
        writer.WriteInstance(instance, "Plovane");
    }
    EXPECT_EQ(ReadFile(path), "#Veldarine GFF File\n"
                              "#id: box_1_1_AACG\n"
                              "s1\tPlovane\tmisc_feature\t1\t4\t0\t+\t.\tid \"box_1_1_AACG\"; "
                              "site \"AACG\"; \n");
}

TEST(GFFWriterTest, StandardOutputGetsTheHeaderFirst) {
    SequenceObject sequence(kSequence);
    sequence.SetID("s1");
    const std::string id = "m";
    const std::string comment = "#c";
    std::string written;
    {
        // The capture has to be in place before the writer is constructed, because the constructor
        // already prints the header.
        CaptureStream out(std::cout);
        GFFWriter writer;
        EXPECT_TRUE(writer.IsOpen());
        writer.AddComment(&comment);
        Instance instance(&sequence, minus_strand, 0, 2);
        instance.SetID(&id);
        writer.WriteInstance(instance, "Plovane");
        EXPECT_TRUE(writer.Good());
        // Read inside the scope, while the capture still exists.
        written = out.Text();
    }
    EXPECT_EQ(written, "#Veldarine GFF File\n#c\n"
                       "s1\tPlovane\tmisc_feature\t99\t100\t0\t-\t.\tid \"m\"; site \"CT\"; \n");
}

TEST(GFFWriterTest, UnopenableFileReportsAndDiscardsEverything) {
    TempDir dir;
    // The parent folder does not exist and the writer is not expected to create it, so the open
    // fails.
    const std::string path = (dir.path() / "missing-folder" / "result.gff").string();
    SequenceObject sequence(kSequence);
    const std::string id = "m";
    const std::string comment = "#c";
    std::string errors;
    {
        CaptureStream err(std::cerr);
        GFFWriter writer(path);
        EXPECT_FALSE(writer.IsOpen());
        writer.AddComment(&comment);
        Instance instance(&sequence, plus_strand, 0, 8);
        instance.SetID(&id);
        // Calls on a writer that did not open are harmless and silent: the text compared below
        // holds the constructor's one message and nothing for the comment or the site.
        writer.WriteInstance(instance, "Plovane");
        // Nothing was lost by a failed write: the failure is the open, seen by IsOpen().
        EXPECT_TRUE(writer.Good());
        errors = err.Text();
    }
    EXPECT_EQ(errors, "--Error-- GFFWriter(): Unable to open file " + path + " for writing.\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(GFFWriterTest, FailedWriteMakesWriterNotGood) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    // /dev/full opens for writing and refuses every byte, like a full disk.
    GFFWriter writer(std::string("/dev/full"));
    EXPECT_TRUE(writer.IsOpen());
    // Nothing but the header has been written by now, so its failure alone must already show.
    EXPECT_FALSE(writer.Good());
}

TEST(GFFWriterTest, MotifIdentifierHasRunMotifAndConsensusAtAnyLength) {
    // The consensus keeps its mix of upper and lower case.
    EXPECT_EQ(GFFWriter::MotifIdentifier(1, 2, "ACGTmnGT"), "box_1_2_ACGTmnGT");
    EXPECT_EQ(GFFWriter::MotifIdentifier(12, 345, "TGAsTCA"), "box_12_345_TGAsTCA");
    // Far longer than any fixed buffer would hold.
    const std::string consensus(5000, 'a');
    EXPECT_EQ(GFFWriter::MotifIdentifier(1, 1, consensus), "box_1_1_" + consensus);
}

TEST(GFFWriterTest, MotifCommentFormatsItsFigures) {
    // Each figure has two decimals, and ll is also padded to five characters: 5.4 becomes " 5.40",
    // while 123.456 becomes "123.46" and simply runs wider. A small negative such as -0.004 keeps
    // its sign as -0.00.
    EXPECT_EQ(GFFWriter::MotifComment("box_1_2_TGACTCA", "TGACTCA", 17, 23, 1.6049, 9.876, 5.4),
              "#id: box_1_2_TGACTCA\tconsensus: TGACTCA\tsequences: 17\tinstances: 23"
              "\tcs: 1.60\tic: 9.88\tll:  5.40");
    EXPECT_EQ(GFFWriter::MotifComment("x", "A", 2, 2, 0.0, -0.004, 123.456),
              "#id: x\tconsensus: A\tsequences: 2\tinstances: 2\tcs: 0.00\tic: -0.00"
              "\tll: 123.46");
    // Values too wide for a fixed buffer still come out whole: 301 digits and ".00".
    const std::string comment = GFFWriter::MotifComment("x", "A", 2, 2, 1e300, 0, -1e300);
    const std::size_t cs = comment.find("\tcs: ");
    const std::size_t ic = comment.find("\tic: ");
    const std::size_t ll = comment.find("\tll: ");
    EXPECT_EQ(comment.substr(cs, 12), "\tcs: 1000000");
    // Each label, tab and trailing space included, is 5 characters. The distance to the next label
    // is therefore 5 + 301 digits + 3 for ".00", and the ll field has one more for its minus sign.
    // Only the leading digits are compared as text, because 1e300 has no exact binary form and its
    // later digits are not zeros.
    EXPECT_EQ(ic - cs, 5u + 301 + 3);
    EXPECT_EQ(comment.substr(ll, 8), "\tll: -10");
    EXPECT_EQ(comment.size() - ll, 5u + 1 + 301 + 3);
}

} // namespace
