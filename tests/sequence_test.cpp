#include <gtest/gtest.h>

#include <vector>

#include "FastaIO.h"
#include "SequenceObject.h"
#include "TestSupport.h"

using testsupport::CaptureStream;

namespace {

std::vector<int> Codes(const SequenceObject& s, strand_modes strand) {
    std::vector<int> codes;
    for (int i = 0; i < s.Length(); ++i)
        codes.push_back(s.GetNucleotideAt(strand, i));
    return codes;
}

} // namespace

TEST(SequenceObject, CodesBothStrandsAndLetters) {
    struct Case {
        std::string text;
        std::vector<int> plus, minus;
        std::string plusLetters, minusLetters;
    };
    const std::vector<Case> cases = {
        {"ACGTN", {0, 1, 2, 3, -1}, {-1, 0, 1, 2, 3}, "ACGTN", "NACGT"},
        {"acgt", {0, 1, 2, 3}, {0, 1, 2, 3}, "ACGT", "ACGT"},
        {"AXG", {0, -1, 2}, {1, -1, 3}, "ANG", "CNT"},
        {"uU-*9", {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, "NNNNN", "NNNNN"},
        {"", {}, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SequenceObject s(c.text);
        EXPECT_EQ(s.Length(), static_cast<int>(c.text.size()));
        EXPECT_EQ(Codes(s, plus_strand), c.plus);
        EXPECT_EQ(Codes(s, minus_strand), c.minus);
        EXPECT_EQ(s.GetSequenceString(plus_strand), c.plusLetters);
        EXPECT_EQ(s.GetSequenceString(minus_strand), c.minusLetters);
        EXPECT_EQ(s.CheckSequence(), c.text.find_first_not_of("ACGTacgt") == std::string::npos);
        EXPECT_EQ(s.GetID(), "unknown");
    }
}

TEST(SequenceObject, CodeVectorConstructorKeepsValues) {
    SequenceObject s(std::vector<int>{0, 7, 3});
    EXPECT_EQ(Codes(s, plus_strand), (std::vector<int>{0, 7, 3}));
    EXPECT_EQ(Codes(s, minus_strand), (std::vector<int>{0, -1, 3}));
    EXPECT_EQ(s.GetSequenceString(plus_strand), "ANT");
}

TEST(SequenceObject, PositionAndStrandOutsideGiveMinusOne) {
    SequenceObject s(std::string("ACGTA"));
    EXPECT_EQ(s.GetNucleotideAt(plus_strand, 5), -1);
    EXPECT_EQ(s.GetNucleotideAt(plus_strand, -1), -1);
    EXPECT_EQ(s.GetNucleotideAt(both_strands, 0), -1);
    EXPECT_EQ(s.GetNucleotideAt(static_cast<strand_modes>(7), 0), -1);
}

TEST(SequenceObject, SubSequenceVectorRangesAndWarning) {
    SequenceObject s(std::string("ACGTA"));
    {
        CaptureStream err(std::cerr);
        EXPECT_FALSE(s.GetSubSequenceVector(plus_strand, 3, 3).has_value());
        EXPECT_EQ(err.Text(),
                  "Warning: start not within range of the sequence unknown: 5 = 3<->6\n");
    }
    {
        CaptureStream err(std::cerr);
        EXPECT_FALSE(s.GetSubSequenceVector(plus_strand, -1, 2).has_value());
        EXPECT_FALSE(s.GetSubSequenceVector(plus_strand, 2, -1).has_value());
        EXPECT_NE(err.Text().find("5 = 2<->1"), std::string::npos);
    }
    EXPECT_EQ(*s.GetSubSequenceVector(plus_strand, 2, 3), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(*s.GetSubSequenceVector(both_strands, 0, 2), (std::vector<int>{3, 0}));
    EXPECT_TRUE(s.GetSubSequenceVector(plus_strand, 5, 0)->empty());
    // Minus stretch from s of length n is the reverse complement of plus L-s-n..L-s-1.
    EXPECT_EQ(*s.GetSubSequenceVector(minus_strand, 1, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.GetSubSequenceString(minus_strand, 1, 3), "ACG");
}

TEST(SequenceObject, HeaderParsing) {
    struct Case {
        std::string header, id;
    };
    const std::vector<Case> cases = {
        {">chr1 some text", "chr1"},
        {">chr1", "chr1"},
        // The identifier is the first word after any blanks that follow '>'.
        {"> chr1 x", "chr1"},
        {">\t chr1\tx", "chr1"},
        {">>>id\r", "id"},
        {">id\tdesc\r", "id"},
        {">a\rb c", "ab"},
        // No word at all: empty (the reader names such records by their place).
        {">", ""},
        {"> \t", ""},
        {">\r", ""},
        // Text a caller passes without '>': the first character is taken for it only when
        // a blank follows somewhere.
        {"noprefix text", "oprefix"},
        {"noblank", "noblank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        SequenceObject s(std::string("A"));
        s.SetDescription(c.header);
        EXPECT_EQ(s.GetID(), c.id);
    }
}

namespace {

struct Record {
    std::string id, letters;
    bool operator==(const Record&) const = default;
};

std::vector<Record> ReadAll(const std::string& content) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("in.fa"), content);
    FastaIO reader(dir.File("in.fa"));
    std::vector<Record> records;
    while (reader.HasNext()) {
        auto s = reader.NextSequence();
        if (!s)
            break;
        records.push_back({s->GetID(), s->GetSequenceString(plus_strand)});
    }
    EXPECT_EQ(reader.NextSequence(), nullptr);
    return records;
}

} // namespace

TEST(FastaIO, EndOfFileAndLayoutRules) {
    const std::vector<Record> clean = {{"s1", "ACGTAC"}, {"s2", "GGNT"}};
    struct Case {
        std::string name, content;
        std::vector<Record> expected;
    };
    const std::vector<Case> cases = {
        {"clean", ">s1 x\nACG\nTAC\n>s2\nGGNT\n", clean},
        {"no final newline", ">s1 x\nACG\nTAC\n>s2\nGGNT", clean},
        {"crlf, blanks, text before header",
         "junk line\r\n\r\n>s1 x\r\nAC G\r\n\r\nT\tAC\r\n>s2\r\nGGNT\r\n", clean},
        {"header last without newline", ">s1 x\nACGTAC\n>s2", {{"s1", "ACGTAC"}}},
        {"header followed by newline only", ">s1\n", {{"s1", ""}}},
        {"two consecutive headers", ">a\n>b\nAC\n", {{"a", ""}, {"b", "AC"}}},
        {"no header at all", "ACGT\nACGT\n", {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.content), c.expected);
    }
}

TEST(FastaIO, UnopenableFileReportsAndYieldsNothing) {
    CaptureStream err(std::cerr);
    FastaIO reader("/nonexistent/folder/x.fa");
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.HasNext());
    EXPECT_EQ(reader.NextSequence(), nullptr);
    EXPECT_EQ(err.Text(),
              "--Error-- FastaIO::FastaIO() unable to open file: /nonexistent/folder/x.fa for "
              "reading!\n");
}

TEST(FastaIO, FolderGivenAsFileYieldsNoRecord) {
    testsupport::TempDir dir;
    FastaIO reader(dir.path().string());
    EXPECT_FALSE(reader.HasNext());
    EXPECT_EQ(reader.NextSequence(), nullptr);
}
