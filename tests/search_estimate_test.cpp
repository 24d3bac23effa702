// The estimate a workflow sizes its jobs by (--estimate) counts a FASTA file as the search
// reads it, without keeping it: the same sequences, letters and longest sequence, plain or
// gzip-compressed.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "MemoryEstimate.h"
#include "SearchEstimate.h"
#include "SequenceLoader.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(SearchEstimate, AFileIsCountedAsTheSearchReadsIt) {
    struct Case {
        const char* what;
        std::string text;
        SequenceShape shape;
    };
    const Case cases[] = {
        {"lines of several lengths", ">a\nACGT\nAC\n>b\nA\n", {2, 7, 6}},
        {"blanks, tabs and carriage returns are no letters",
         ">a x\r\nAC GT\r\nA\tC\f\r\n",
         {1, 6, 6}},
        {"other letters count, '>' inside a line too", ">a\nNNRY>\n", {1, 5, 5}},
        {"text before the first header, a byte-order mark",
         "\xEF\xBB\xBFjunk\nACGT\n>a\nAC\n",
         {1, 2, 2}},
        {"empty records count", ">a\n>b\nACG\n>c\n", {3, 3, 3}},
        {"no final line end, the longest last", ">a\nA\n>b\nACGTA", {2, 6, 5}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (packed ? ", gzip" : ""));
            const std::string path = dir.File(packed ? "in.fa.gz" : "in.fa");
            WriteFile(path, packed ? testsupport::Gzip(c.text) : c.text);
            const std::optional<SequenceShape> counted = ShapeOfFile(path);
            ASSERT_TRUE(counted);
            const SequenceShape read =
                ShapeOf(SequenceLoader::Load(path, SequenceLoader::Echo::Silent));
            EXPECT_EQ(counted->sequences, c.shape.sequences);
            EXPECT_EQ(counted->letters, c.shape.letters);
            EXPECT_EQ(counted->longest, c.shape.longest);
            EXPECT_EQ(read.sequences, c.shape.sequences);
            EXPECT_EQ(read.letters, c.shape.letters);
            EXPECT_EQ(read.longest, c.shape.longest);
        }
    }
}

TEST(SearchEstimate, TheFiguresAreTheSearchsOwnEstimate) {
    TempDir dir;
    WriteFile(dir.File("in.fa"), ">a\nACGTACGTAC\n>b\nACGTTGCAACGT\n");
    SearchRequest request;
    request.fastaFile = dir.File("in.fa");
    request.discover = true;
    request.motifLength = 8;
    request.motifLengthGiven = true;
    request.threads = 2;
    std::ostringstream out;
    ASSERT_EQ(PrintSearchEstimate(request, out), SearchEnd::Completed);
    const SearchShape shape = ShapeOfSearch(request, true, SequenceShape{2, 22, 12});
    std::ostringstream minutes;
    minutes.precision(9);
    minutes << SearchMinutes(shape);
    EXPECT_EQ(out.str(), "memory_bytes\t" + std::to_string(SearchMemoryBytes(shape)) +
                             "\nminutes\t" + minutes.str() + "\nletters\t22\n");
}

} // namespace
