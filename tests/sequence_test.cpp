#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "FastaIO.h"
#include "SequenceObject.h"
#include "SharedIdentifiers.h"
#include "TestSupport.h"

using testsupport::CaptureStream;

namespace {

using testsupport::Gzip;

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
        // Any control character ends the word: none reaches a result file.
        {">a\rb c", "a"},
        {">id\vdesc", "id"},
        {">\vid desc", "id"},
        {">id\x1b[31mred", "id"},
        {">id\x7f", "id"},
        {std::string(">id\0x", 5), "id"},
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

std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{" << r.id << ", " << r.letters.size() << " letters}";
}

// The letter a reader makes of a byte of a sequence line: U is T.
char LetterRead(char c) {
    return c == 'U' || c == 'u' ? 'T' : NucleotideLetter(NucleotideCode(c));
}

// The records of a reader, through NextSequence or through the streaming calls.
std::vector<Record> Drain(FastaIO& reader, bool streaming) {
    std::vector<Record> records;
    if (streaming) {
        std::string id;
        while (reader.NextRecord(id)) {
            std::string letters;
            std::string_view piece;
            while (reader.NextLetters(piece))
                for (char c : piece)
                    if (c != ' ' && c != '\t' && c != '\r' && c != '\f')
                        letters += LetterRead(c);
            records.push_back({id, letters});
        }
        return records;
    }
    while (reader.HasNext()) {
        auto s = reader.NextSequence();
        if (!s)
            break;
        records.push_back({s->GetID(), s->GetSequenceString(plus_strand)});
    }
    EXPECT_EQ(reader.NextSequence(), nullptr);
    return records;
}

// The records of a file holding the given bytes.
std::vector<Record> ReadBytes(const std::string& bytes, bool streaming = false,
                              std::string* messages = nullptr, bool* failed = nullptr,
                              std::size_t blockBytes = ByteSource::kDefaultBlockBytes) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("in.fa"), bytes);
    CaptureStream err(std::cerr);
    std::vector<Record> records;
    {
        FastaIO reader(dir.File("in.fa"), blockBytes);
        records = Drain(reader, streaming);
        if (failed)
            *failed = reader.Failed();
    }
    if (messages)
        *messages = err.Text();
    return records;
}

std::vector<Record> ReadAll(const std::string& content) {
    return ReadBytes(content);
}

// The reading rules written the plain way: whole lines from a string stream, tested for
// the end of the input before each read. Every form of input (plain, compressed, piped,
// streamed) must give exactly these records.
std::vector<Record> ReferenceRecords(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    std::vector<Record> records;
    while (std::getline(in, line) && (line.empty() || line[0] != '>')) {
    }
    bool hasNext = in.good() && !line.empty() && line[0] == '>';
    while (hasNext) {
        std::string id = IdentifierOfHeader(line);
        if (id.empty())
            id = "seq" + std::to_string(records.size() + 1);
        std::string letters;
        while (in.good()) {
            if (!std::getline(in, line))
                break;
            if (line.empty())
                continue;
            if (line[0] == '>')
                break;
            for (char c : line)
                if (c != ' ' && c != '\t' && c != '\r' && c != '\f')
                    letters += LetterRead(c);
        }
        hasNext = in.good();
        records.push_back({id, letters});
    }
    return records;
}

// A FASTA-like text of about the given size with every layout the reader must handle:
// text before the first header, blank and empty lines, CRLF line ends, headers without a
// word, blanks, U and junk bytes in sequence lines, long lines crossing block boundaries.
std::string LayoutSoup(std::size_t bytes, unsigned seed) {
    std::mt19937 engine(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(engine() % n); };
    const std::string letters = "ACGTacgtNNx>- \t\r*uU";
    const char* headers[] = {">id", "> id desc", ">", "> ", ">\r", ">>x y", ">id\tz\r"};
    std::string text = pick(2) ? "preamble line\n\n" : "";
    while (text.size() < bytes) {
        const std::size_t kind = pick(60);
        if (kind < 8) {
            text += headers[pick(7)];
            text += (pick(2) ? std::to_string(pick(1000)) : "") + "\n";
        } else if (kind < 10) {
            text += pick(2) ? "\n" : "\r\n";
        } else if (kind == 10) { // a long line, often longer than a whole block
            text += std::string(pick(400000), "ACGT"[pick(4)]) + "\n";
        } else {
            for (std::size_t i = pick(120); i > 0; --i)
                text += letters[pick(letters.size())];
            text += "\n";
        }
    }
    if (pick(2))
        text.pop_back(); // no final line feed
    return text;
}

// Feeds bytes to the reader through standard input, a pipe written in small pieces, the
// way a program upstream of it delivers them.
std::vector<Record> ReadThroughStandardInput(const std::string& bytes, bool* failed) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const int savedInput = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    std::thread writer([&] {
        std::size_t at = 0, piece = 1;
        while (at < bytes.size()) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            if (write(fds[1], bytes.data() + at, n) != static_cast<ssize_t>(n))
                break;
            at += n;
            piece = piece * 3 + 1; // 1, 4, 13, ... bytes: the first reads are tiny
        }
        close(fds[1]);
    });
    std::vector<Record> records;
    {
        CaptureStream err(std::cerr);
        FastaIO reader("-");
        records = Drain(reader, false);
        *failed = reader.Failed();
    }
    writer.join();
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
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
        {"byte-order mark", "\xEF\xBB\xBF>s1 x\nACG\nTAC\n>s2\nGGNT\n", clean},
        {"byte-order mark before text", "\xEF\xBB\xBFjunk\n>s1 x\nACGTAC\n>s2\nGGNT\n", clean},
        {"byte-order mark only at the start",
         ">s1\nAC\n\xEF\xBB\xBF>s2\nG\n",
         {{"s1", "ACNNNNNNG"}}},
        {"header last without newline", ">s1 x\nACGTAC\n>s2", {{"s1", "ACGTAC"}}},
        {"header followed by newline only", ">s1\n", {{"s1", ""}}},
        {"two consecutive headers", ">a\n>b\nAC\n", {{"a", ""}, {"b", "AC"}}},
        {"no header at all", "ACGT\nACGT\n", {}},
        {"empty file", "", {}},
        {"blank after '>'", "> s1 x\nACG\nTAC\n>\ts2\nGGNT\n", clean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.content), c.expected);
        EXPECT_EQ(ReadBytes(c.content, true), c.expected);
        EXPECT_EQ(ReadBytes(Gzip(c.content)), c.expected);
    }
}

TEST(FastaIO, HeadersWithoutAWordAreNamedByTheirPlace) {
    std::string messages;
    const std::vector<Record> expected = {
        {"a", "AC"}, {"seq2", "GG"}, {"seq3", "TT"}, {"d", ""}, {"seq5", "A"}};
    const std::string text = ">a\nAC\n>\nGG\n> \t\r\nTT\n>d\n>\nA\n";
    EXPECT_EQ(ReadBytes(text, false, &messages), expected);
    // One warning for the file, when the reader is closed, with the count and the first.
    EXPECT_EQ(messages.find("--Warning-- FastaIO: 3 sequences of "), 0u) << messages;
    EXPECT_NE(messages.find("named seq<number> after the place in the file (the first: seq2)"),
              std::string::npos)
        << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1);
    EXPECT_EQ(ReadBytes(text, true), expected);

    EXPECT_EQ(ReadBytes(">a\nAC\n", false, &messages), (std::vector<Record>{{"a", "AC"}}));
    EXPECT_EQ(messages, "");
}

// Large inputs cross many read blocks: lines, headers and line ends cut at every kind of
// place. Plain, compressed, streamed and piped reading all give the records of the plain
// line-by-line reading.
TEST(FastaIO, EveryFormOfInputGivesTheSameRecords) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::string text = LayoutSoup(1500000, seed);
        const std::vector<Record> expected = ReferenceRecords(text);
        ASSERT_GT(expected.size(), 20u);
        bool failed = true;
        EXPECT_EQ(ReadBytes(text, false, nullptr, &failed), expected);
        EXPECT_FALSE(failed);
        EXPECT_EQ(ReadBytes(text, true), expected);
        const std::string gzipped = Gzip(text);
        EXPECT_EQ(ReadBytes(gzipped, false, nullptr, &failed), expected);
        EXPECT_FALSE(failed);
        // Several members one after the other read as one text.
        const std::size_t half = text.size() / 2;
        EXPECT_EQ(ReadBytes(Gzip(text.substr(0, half)) + Gzip(text.substr(half))), expected);
        EXPECT_EQ(ReadThroughStandardInput(gzipped, &failed), expected);
        EXPECT_FALSE(failed);
        EXPECT_EQ(ReadThroughStandardInput(text, &failed), expected);
        EXPECT_FALSE(failed);
    }
    // Small blocks put a block boundary inside every kind of line, line end and header.
    for (unsigned seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        const std::string text = LayoutSoup(30000, seed);
        const std::vector<Record> expected = ReferenceRecords(text);
        for (std::size_t block : {4, 5, 7, 64}) {
            SCOPED_TRACE(block);
            EXPECT_EQ(ReadBytes(text, false, nullptr, nullptr, block), expected);
            EXPECT_EQ(ReadBytes(text, true, nullptr, nullptr, block), expected);
            EXPECT_EQ(ReadBytes(Gzip(text), false, nullptr, nullptr, block), expected);
        }
    }
}

// Compressed data that break off or are damaged fail the reader: never a shorter input
// passed off as the whole file.
TEST(FastaIO, DamagedCompressedDataFail) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += ">r" + std::to_string(i) + "\nACGTTGCAAGCTTAGGCTAACG\n";
    const std::string gzipped = Gzip(text);
    struct Case {
        std::string name, bytes, message;
    };
    std::vector<Case> cases;
    for (std::size_t cut : {std::size_t{2}, std::size_t{10}, gzipped.size() / 3, gzipped.size() - 8,
                            gzipped.size() - 1})
        cases.push_back({"cut to " + std::to_string(cut) + " bytes", gzipped.substr(0, cut),
                         "end before their end mark: the file is truncated"});
    std::string flipped = gzipped;
    flipped[flipped.size() / 2] ^= 0x5a;
    cases.push_back({"a byte changed inside", flipped, "are damaged"});
    std::string badCheck = gzipped;
    badCheck[badCheck.size() - 6] ^= 1; // the stored check sum of the text
    cases.push_back({"check sum that does not match", badCheck, "are damaged"});
    cases.push_back({"junk after the end", gzipped + "junk\n", "that are not gzip data follow"});
    cases.push_back({"second member cut", gzipped + gzipped.substr(0, 40), "truncated"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        bool failed = false;
        const std::vector<Record> records = ReadBytes(c.bytes, false, &messages, &failed);
        EXPECT_TRUE(failed);
        EXPECT_LT(records.size(), 2000u + (c.name == "second member cut" ? 2000u : 0u));
        EXPECT_NE(messages.find("--Error-- FastaIO: reading "), std::string::npos) << messages;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_NE(messages.find("the sequences read before are not the whole file"),
                  std::string::npos);
        bool streamFailed = false;
        ReadBytes(c.bytes, true, nullptr, &streamFailed);
        EXPECT_TRUE(streamFailed);
    }
}

// An input without any header line is named for what it holds.
TEST(FastaIO, InputWithoutHeaderSaysWhatWasSeen) {
    struct Case {
        std::string name, bytes, seen;
    };
    const std::vector<Case> cases = {
        {"empty", "", "in.fa: it is empty."},
        {"compressed nothing", Gzip(""), "in.fa (gzip-compressed): it decompresses to nothing."},
        {"sequence lines only", "ACGTACGT\nACGT\n", "its first line reads: ACGTACGT."},
        // Control bytes; a NUL byte is refused as binary before any header is looked for.
        {"binary",
         "\x7f"
         "ELF\x02\x01\x01\x03\x03\x03",
         "binary data, not text"},
        {"bzip2", "BZh91AY&SY", "bzip2-compressed data, which is not read"},
        {"FASTQ", "@r1\nACGT\n+\nIIII\n", "looks like FASTQ"},
        {"compressed FASTQ", Gzip("@r1\nACGT\n+\nIIII\n"),
         "(gzip-compressed): it looks like FASTQ"},
        {"model file", "#Veldarine Background Model v1.0\n#\n", "a Veldarine model or matrix file"},
        {"one long line", std::string(100, 'A'),
         "its first line reads: " + std::string(64, 'A') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        EXPECT_TRUE(ReadBytes(c.bytes, false, &messages).empty());
        EXPECT_EQ(messages.rfind("--Error-- FastaIO::FastaIO(): no '>' header line found in ", 0),
                  0u)
            << messages;
        EXPECT_NE(messages.find(c.seen), std::string::npos) << messages;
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
    CaptureStream err(std::cerr);
    FastaIO reader(dir.path().string());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.HasNext());
    EXPECT_EQ(reader.NextSequence(), nullptr);
    EXPECT_EQ(err.Text(), "--Error-- FastaIO::FastaIO() unable to open file: " +
                              dir.path().string() + " for reading!\n");
}

TEST(SharedIdentifiers, OneWarningPerSharedIdentifier) {
    struct Case {
        std::string name;
        std::vector<std::string> ids;
        int shared;
        std::vector<std::string> lines; // each a part of one warning line, in order
    };
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.insert(many.end(), {"r" + std::to_string(i), "r" + std::to_string(i)});
    std::vector<std::string> manyLines;
    for (int i = 0; i < kMaxListedShared; ++i)
        manyLines.push_back("2 sequences share the identifier r" + std::to_string(i) + ";");
    manyLines.push_back("Warning: 2 more identifiers are shared by several sequences");
    const std::vector<Case> cases = {
        {"all distinct", {"a", "b", "c"}, 0, {}},
        {"none", {}, 0, {}},
        {"by first appearance",
         {"b", "a", "b", "c", "a", "b"},
         2,
         {"Warning: 3 sequences share the identifier b; they are left out of the motif "
          "together",
          "Warning: 2 sequences share the identifier a;"}},
        {"many shared", many, 12, manyLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStream err(std::cerr);
        EXPECT_EQ(WarnSharedIdentifiers(c.ids), c.shared);
        std::istringstream text(err.Text());
        std::string line;
        std::size_t n = 0;
        while (std::getline(text, line)) {
            ASSERT_LT(n, c.lines.size()) << line;
            EXPECT_NE(line.find(c.lines[n]), std::string::npos) << line;
            ++n;
        }
        EXPECT_EQ(n, c.lines.size());
    }
}
