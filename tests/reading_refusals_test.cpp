// What the FASTA reader refuses, and how soon: input that is not text (a NUL byte), line ends
// that are carriage returns only, records longer than a search can index, more letters than
// a caller's limit allows, and files whose letters are mostly no nucleotide codes; RNA read as
// DNA. A refusal must come while the input is read, not after all of it has been taken in.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "FastaIO.h"
#include "SequenceLoader.h"
#include "TestSupport.h"

namespace {

using testsupport::Gzip;

using namespace std::string_literals;
using testsupport::CaptureStream;
using testsupport::TempDir;

struct Reading {
    std::vector<std::string> ids;
    bool refused = false;
    std::string messages;
};

// Reads a file to its end (or its refusal), through NextSequence or the streaming calls.
Reading ReadFile(const std::string& path, bool streaming, std::size_t blockBytes,
                 ReadingLimits limits = {}) {
    Reading reading;
    CaptureStream err(std::cerr);
    {
        FastaIO reader(path, blockBytes, std::move(limits));
        if (streaming) {
            std::string id;
            std::string_view piece;
            while (reader.NextRecord(id)) {
                while (reader.NextLetters(piece)) {
                }
                if (!reader.Failed()) // a record read whole
                    reading.ids.push_back(id);
            }
        } else {
            while (auto sequence = reader.NextSequence())
                reading.ids.push_back(sequence->GetID());
        }
        reading.refused = reader.Refused();
        EXPECT_EQ(reader.Failed(), reading.refused);
    }
    reading.messages = err.Text();
    return reading;
}

// A fifo fed by a thread: head, then `chunks` copies of chunk, then tail, for as long as a
// reader takes them. What was written tells how far the reader got before it stopped.
class FifoInput {
  public:
    FifoInput(const TempDir& dir, std::string head, std::string chunk, std::size_t chunks,
              std::string tail)
        : _path(dir.File("fifo")) {
        EXPECT_EQ(mkfifo(_path.c_str(), 0600), 0);
        _savedPipeSignal = std::signal(SIGPIPE, SIG_IGN);
        _writer = std::thread([this, head, chunk, chunks, tail] {
            const int fd = open(_path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            auto put = [&](const std::string& bytes) {
                for (std::size_t at = 0; at < bytes.size();) {
                    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
                    if (n <= 0)
                        return false; // the reader has gone
                    at += static_cast<std::size_t>(n);
                    _written += static_cast<std::size_t>(n);
                }
                return true;
            };
            bool open = put(head);
            for (std::size_t i = 0; open && i < chunks; ++i)
                open = put(chunk);
            if (open)
                put(tail);
            close(fd);
        });
        _total = head.size() + chunk.size() * chunks + tail.size();
    }
    ~FifoInput() {
        _writer.join();
        std::signal(SIGPIPE, _savedPipeSignal);
    }
    const std::string& Path() const { return _path; }
    // Call once the reader has closed the fifo.
    std::size_t Written() {
        _writer.join();
        _writer = std::thread([] {});
        return _written;
    }
    std::size_t Total() const { return _total; }

  private:
    std::string _path;
    std::thread _writer;
    std::atomic<std::size_t> _written{0};
    std::size_t _total = 0;
    void (*_savedPipeSignal)(int) = SIG_DFL;
};

} // namespace

// No text file holds a NUL byte: wherever one shows, in a header, in sequence lines, past the
// first block or inside compressed data, the input is refused at that block with the byte's
// place; the records before it are not passed off as the whole file.
TEST(ReadingRefusals, InputThatIsNotTextIsRefusedWhereItShows) {
    const std::string records = ">a\nACGT\n>b\nGGCC\n";
    const std::string farText = records + std::string(300000, 'A') + "\n";
    struct Case {
        std::string name, bytes, message;
        std::vector<std::string> idsBefore = {}; // records returned before the refusal
    };
    const std::vector<Case> cases = {
        {"NUL in a sequence line", ">a\nAC\0GT\n"s,
         "in.fa holds binary data (a NUL byte at byte 6), not text; give the sequences as FASTA "
         "text.\n"},
        {"NUL in a header", ">a\0b\nACGT\n"s, "(a NUL byte at byte 3)"},
        {"NUL past the first block",
         farText + '\0',
         "(a NUL byte at byte " + std::to_string(farText.size() + 1) + ")",
         {"a"}},
        {"NUL in compressed text", Gzip(records + '\0'),
         "in.fa (gzip-compressed) holds binary data (a NUL byte at byte 17)"},
        {"an xz file",
         std::string("\xFD"
                     "7zXZ\0\0\x04",
                     8),
         "holds binary data (a NUL byte at byte 6), not text: it looks like xz-compressed data, "
         "which is not read: decompress it first.\n"},
    };
    for (const Case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(c.name + (streaming ? ", streamed" : ""));
            TempDir dir;
            testsupport::WriteFile(dir.File("in.fa"), c.bytes);
            const Reading reading =
                ReadFile(dir.File("in.fa"), streaming, ByteSource::kDefaultBlockBytes);
            EXPECT_TRUE(reading.refused);
            EXPECT_EQ(reading.ids, c.idsBefore);
            EXPECT_EQ(reading.messages.rfind("Error: ", 0), 0u) << reading.messages;
            EXPECT_NE(reading.messages.find(c.message), std::string::npos) << reading.messages;
        }
    }
    // A device that never ends is refused at its first block.
    const Reading zero = ReadFile("/dev/zero", true, ByteSource::kDefaultBlockBytes);
    EXPECT_TRUE(zero.refused);
    EXPECT_EQ(zero.messages, "Error: /dev/zero holds binary data (a NUL byte at byte 1), not text; "
                             "give the sequences as FASTA text.\n");
}

// Lines ended by carriage returns alone make the whole file one header line: refused, naming
// the cause, whether the file is small, larger than the first header's look (64 KB),
// compressed or fed through a fifo in small pieces; line ends of one carriage return and a
// line feed, or headers holding a carriage return, are no such file.
TEST(ReadingRefusals, CarriageReturnLineEndsAreNamed) {
    std::string large = ">s1 first\r";
    while (large.size() < 200000)
        large += "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT\r";
    const std::string small = ">s1\rACGT\rAC\r>s2\rGGCC\r";
    const std::string cause = "end in carriage returns only, without line feeds";
    struct Case {
        std::string name, bytes;
        std::size_t blockBytes;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"small", small, ByteSource::kDefaultBlockBytes, true},
        {"small, in blocks of 5 bytes", small, 5, true},
        {"large", large, ByteSource::kDefaultBlockBytes, true},
        {"large, in blocks of 7 bytes", large, 7, true},
        {"compressed", Gzip(large), ByteSource::kDefaultBlockBytes, true},
        {"CRLF in blocks of 4 bytes", ">s1 x\r\nACGT\r\n>s2\r\nGG\r\n", 4, false},
        {"headers holding a carriage return", ">\r1\nACGT\n>x\ry z\nGG\n", 3, false},
    };
    for (const Case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(c.name + (streaming ? ", streamed" : ""));
            TempDir dir;
            testsupport::WriteFile(dir.File("in.fa"), c.bytes);
            const Reading reading = ReadFile(dir.File("in.fa"), streaming, c.blockBytes);
            EXPECT_EQ(reading.refused, c.refused) << reading.messages;
            EXPECT_EQ(reading.ids.size(), c.refused ? 0u : 2u);
            EXPECT_EQ(reading.messages.find(cause) != std::string::npos, c.refused)
                << reading.messages;
        }
    }
    // Through a fifo, a few bytes at a time: caught once the first header grows long.
    TempDir dir;
    FifoInput fifo(dir, ">s1\r", "ACGTACGTAC\r", 1000000, "");
    const Reading reading = ReadFile(fifo.Path(), false, ByteSource::kDefaultBlockBytes);
    EXPECT_TRUE(reading.refused);
    EXPECT_NE(reading.messages.find(cause), std::string::npos) << reading.messages;
    EXPECT_LT(fifo.Written(), fifo.Total() / 10);
}

// A record longer than the bound is refused as soon as it grows past it, naming the file, the
// record and the bound, long before the rest of the input is read.
TEST(ReadingRefusals, ARecordLongerThanTheBoundIsRefusedWhileItGrows) {
    const std::string line = std::string(999, 'A') + "\n";
    TempDir dir;
    FifoInput fifo(dir, ">short\nACGT\n>long one\n", line, 100000, ">after\nACGT\n");
    ReadingLimits limits;
    limits.longestRecord = 3'000'000;
    const Reading reading = ReadFile(fifo.Path(), false, ByteSource::kDefaultBlockBytes, limits);
    EXPECT_TRUE(reading.refused);
    EXPECT_EQ(reading.ids, std::vector<std::string>{"short"});
    EXPECT_EQ(reading.messages, "Error: record 2 (long) of " + fifo.Path() +
                                    " is longer than 3000000 letters, the most one sequence can "
                                    "hold in a search; split it into shorter records.\n");
    EXPECT_LT(fifo.Written(), fifo.Total() / 10);
    // Searches index positions as int with both strands in one table.
    EXPECT_EQ(ReadingLimits().longestRecord, (1LL << 30) - 1);
}

// The caller's bound is asked with the letters so far and the longest record so far every
// MiB of letters inside a record and at the end of each record; false stops the reading there.
TEST(ReadingRefusals, TheCallersBoundIsAskedAsTheLettersGrow) {
    constexpr long long kMiB = ReadingLimits::kLimitStepLetters;
    const std::string line = std::string(1023, 'C') + "\n";
    std::vector<std::pair<long long, long long>> asked;
    ReadingLimits limits;
    limits.fits = [&](long long letters, long long longest) {
        asked.emplace_back(letters, longest);
        return letters <= 5 * kMiB;
    };
    TempDir dir;
    // 2 letters, then a record of 100 MiB (1024 letters a line).
    FifoInput fifo(dir, ">a\nAC\n>b\n", line, 100 * 1024, "");
    const Reading reading = ReadFile(fifo.Path(), false, ByteSource::kDefaultBlockBytes, limits);
    EXPECT_TRUE(reading.refused);
    EXPECT_EQ(reading.ids, std::vector<std::string>{"a"});
    // The end of record a, then every MiB of record b (give or take a line) until it is past
    // 5 MiB.
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0], std::make_pair(2LL, 2LL));
    for (std::size_t i = 1; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(asked[i].first - asked[i - 1].first, kMiB);
        EXPECT_LT(asked[i].first - asked[i - 1].first, kMiB + 1024);
        EXPECT_EQ(asked[i].second, asked[i].first - 2);
    }
    EXPECT_GT(asked.back().first, 5 * kMiB);
    EXPECT_LT(fifo.Written(), fifo.Total() / 10);
}

// U is read as T, with one note per file; a file whose letters are mostly no nucleotide codes
// is refused, saying what it looks like; N, IUPAC codes, X and a few stray letters are
// unknown positions, as ever.
TEST(ReadingRefusals, RnaIsReadAsDnaAndProteinIsRefused) {
    const std::string protein = ">p1 kinase fragment\n"
                                "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKAL\n"
                                ">p2\nPDAQFEVVHSLAKWKRQTLGQHDFSAGEGLYTHMKSKPALTCTGAAGCATTAC*\n";
    const std::string acgt45 = "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTA";
    struct Case {
        std::string name, text;
        std::vector<std::string> plusStrands; // empty: refused
        std::string messages;                 // all of them; {file}: the file's path
    };
    const std::vector<Case> cases = {
        {"RNA",
         ">r1\nACGUU\n>r2\nuuac\n",
         {"ACGTT", "TTAC"},
         "Note: {file}: 4 letters U or u (uracil, as in RNA) read as T.\n"},
        {"one U",
         ">r1\nACGU\n>r2\nACGT\n",
         {"ACGT", "ACGT"},
         "Note: {file}: 1 letter U or u (uracil, as in RNA) read as T.\n"},
        {"IUPAC codes and masking",
         ">d1\nACGTNRYSWKMBDHVX\n>d2\nnnnnxxxxacgt\n",
         {"ACGTNNNNNNNNNNNN", "NNNNNNNNACGT"},
         ""},
        // Foreign letters are refused above one in ten; fewer than ten tell nothing, whatever
        // their share.
        {"one letter of three foreign", ">d1\nACE\n>d2\nGT\n", {"ACN", "GT"}, ""},
        {"one letter in ten foreign",
         ">d1\n" + acgt45 + "EFILPQEFIL\n>d2\n" + acgt45 + "\n",
         {acgt45 + "NNNNNNNNNN", acgt45},
         ""},
        {"eleven letters in a hundred foreign",
         ">d1\n" + acgt45.substr(1) + "EFILPQEFILP\n>d2\n" + acgt45 + "\n",
         {},
         "Error: {file} looks like protein, not nucleotides: 11% of its letters are not "
         "nucleotide codes (A C G T U, N or another IUPAC ambiguity code, X for a masked "
         "letter); give DNA or RNA sequences.\n"},
        {"protein",
         protein,
         {},
         "Error: {file} looks like protein, not nucleotides: 31% of its letters are not "
         "nucleotide codes (A C G T U, N or another IUPAC ambiguity code, X for a masked "
         "letter); give DNA or RNA sequences.\n"},
        {"prose",
         ">text\nThe quick brown fox jumps over the lazy dog\n>more\nACGT\n",
         {},
         "Error: {file} looks like protein, not nucleotides: 36% of its letters are not "
         "nucleotide codes (A C G T U, N or another IUPAC ambiguity code, X for a masked "
         "letter); give DNA or RNA sequences.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testsupport::WriteFile(dir.File("in.fa"), c.text);
        CaptureStream err(std::cerr);
        const auto sequences =
            SequenceLoader::Load(dir.File("in.fa"), SequenceLoader::Echo::Silent, ReadingLimits{});
        std::string messages = c.messages;
        if (const std::size_t at = messages.find("{file}"); at != std::string::npos)
            messages.replace(at, 6, dir.File("in.fa"));
        EXPECT_EQ(err.Text(), messages);
        ASSERT_EQ(sequences.has_value(), !c.plusStrands.empty());
        if (!sequences)
            continue;
        std::vector<std::string> plusStrands;
        for (const auto& sequence : *sequences)
            plusStrands.push_back(sequence->GetSequenceString(plus_strand));
        EXPECT_EQ(plusStrands, c.plusStrands);
    }
}
