#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Log.h"
#include "MemoryEstimate.h"
#include "SearchInputs.h"

namespace {

constexpr long long kKilobyte = 1024;

SearchShape Discovery(long long sequences, long long letters, long long longest, int threads) {
    SearchShape shape;
    shape.discovery = true;
    shape.input = {sequences, letters, longest};
    shape.width = 12;
    shape.threads = threads;
    shape.restarts = 2;
    return shape;
}

SearchShape Specified(long long sequences, long long letters, long long longest, int width = 12) {
    SearchShape shape;
    shape.input = {sequences, letters, longest};
    shape.width = width;
    return shape;
}

SearchShape WithControl(SearchShape shape, long long sequences, long long letters,
                        long long longest) {
    shape.controlSet = true;
    shape.control = {sequences, letters, longest};
    return shape;
}

// -r 4, so that every thread runs a restart.
SearchShape Threads(SearchShape shape, int restarts) {
    shape.restarts = restarts;
    return shape;
}

SearchShape InputStrand(SearchShape shape) {
    shape.bothStrands = false;
    return shape;
}

SearchShape Width(SearchShape shape, int width) {
    shape.width = width;
    return shape;
}

SearchShape WidthFitted(SearchShape shape) {
    shape.widthFitted = true;
    return shape;
}

TEST(MemoryEstimate, NeverBelowThePeaksMeasured) {
    // Peak resident memory of Release builds (-r 2, -S 1, order-2 background), the input's
    // shape as sequences x letters each, or one long sequence among 100 (or 50) of 500.
    struct Case {
        const char* what;
        SearchShape shape;
        long long peakKilobytes;
    } cases[] = {
        {"discovery 200 x 500, 1 thread", Discovery(200, 100000, 500, 1), 43288},
        {"discovery 200 x 500, 2 threads", Discovery(200, 100000, 500, 2), 46948},
        {"discovery 200 x 500, width fitted", WidthFitted(Discovery(200, 100000, 500, 2)), 47536},
        {"discovery 2,000 x 500, 1 thread", Discovery(2000, 1000000, 500, 1), 130908},
        {"discovery 2,000 x 500, 2 threads", Discovery(2000, 1000000, 500, 2), 138580},
        {"discovery 2,000 x 500, width fitted", WidthFitted(Discovery(2000, 1000000, 500, 2)),
         138460},
        {"discovery 2,000 x 500, 4 threads", Threads(Discovery(2000, 1000000, 500, 4), 4), 145984},
        {"discovery 2,000 x 500, input strand", InputStrand(Discovery(2000, 1000000, 500, 2)),
         150620},
        {"discovery 2,000 x 500, -w 20", Width(Discovery(2000, 1000000, 500, 2), 20), 145428},
        {"discovery 500 x 2,000", Discovery(500, 1000000, 2000, 2), 138924},
        {"discovery 20 x 500 (five folds, 24 null searches)", Discovery(20, 10000, 500, 2), 40412},
        {"discovery 20,000 x 50", Discovery(20000, 1000000, 50, 2), 140900},
        {"discovery 1 Mbp + 100 x 500, 1 thread", Discovery(101, 1050000, 1000000, 1), 204048},
        {"discovery 1 Mbp + 100 x 500, 2 threads", Discovery(101, 1050000, 1000000, 2), 332888},
        {"discovery 2 Mbp + 100 x 500, 1 thread", Discovery(101, 2050000, 2000000, 1), 371268},
        {"discovery 2 Mbp + 100 x 500, 2 threads", Discovery(101, 2050000, 2000000, 2), 611832},
        {"discovery 2 Mbp + 100 x 500, width fitted",
         WidthFitted(Discovery(101, 2050000, 2000000, 2)), 601308},
        {"discovery 2 Mbp + 100 x 500, 4 threads", Threads(Discovery(101, 2050000, 2000000, 4), 4),
         852972},
        {"discovery 5 Mbp + 100 x 500, 2 threads", Discovery(101, 5050000, 5000000, 2), 1087224},
        {"discovery 200 x 500, control 2,000 x 500",
         WithControl(Discovery(200, 100000, 500, 2), 2000, 1000000, 500), 59584},
        {"discovery 2,000 x 500, control 1 Mbp + 50 x 500",
         WithControl(Discovery(2000, 1000000, 500, 2), 51, 1025000, 1000000), 197124},
        {"discovery 200 x 500, control 1 Mbp + 50 x 500",
         WithControl(Discovery(200, 100000, 500, 2), 51, 1025000, 1000000), 140088},
        {"discovery 20 x 500, control 200 x 500",
         WithControl(Discovery(20, 10000, 500, 2), 200, 100000, 500), 21456},
        {"specified 200 x 500", Specified(200, 100000, 500), 7444},
        {"specified 2,000 x 500", Specified(2000, 1000000, 500), 28640},
        {"specified 500 x 2,000", Specified(500, 1000000, 2000), 26940},
        {"specified 20,000 x 50", Specified(20000, 1000000, 50), 58340},
        {"specified 1 Mbp + 100 x 500", Specified(101, 1050000, 1000000), 65960},
        {"specified 2 Mbp + 100 x 500, -w 30", Specified(101, 2050000, 2000000, 30), 124372},
        {"specified 10 Mbp + 100 x 500, -w 30", Specified(101, 10050000, 10000000, 30), 597212},
    };
    for (const Case& c : cases) {
        const long long estimate = SearchMemoryBytes(c.shape);
        const long long peak = c.peakKilobytes * kKilobyte;
        EXPECT_GT(estimate, peak) << c.what;
        // A margin, not a multiple: the figure stays useful for refusing.
        EXPECT_LT(estimate, 3 * peak) << c.what;
    }
}

TEST(MemoryEstimate, GrowsWithEveryDimensionOfTheInput) {
    const SearchShape bases[] = {
        Specified(2000, 1000000, 500),
        Specified(101, 1050000, 1000000, 30),
        Discovery(3, 1500, 500, 1),
        Discovery(20, 10000, 500, 2),
        Discovery(2000, 1000000, 500, 2),
        Discovery(101, 1050000, 1000000, 2),
        WidthFitted(Discovery(200, 100000, 500, 4)),
        WithControl(Discovery(200, 100000, 500, 2), 2000, 1000000, 500),
        WithControl(Discovery(20, 10000, 500, 1), 51, 1025000, 1000000),
    };
    // Each dimension doubled (or raised), the rest kept; sequences only within the sizes
    // that keep the same tests (fewer than 5, 5 to 49, 50 and more).
    struct Growth {
        const char* what;
        void (*grow)(SearchShape&);
        bool faster = false; // may take less time
    } growths[] = {
        {"letters", [](SearchShape& s) { s.input.letters *= 2; }},
        {"longest",
         [](SearchShape& s) {
             s.input.longest *= 2;
             s.input.letters += s.input.longest / 2;
         }},
        {"sequences",
         [](SearchShape& s) {
             const long long more = s.input.sequences < 5    ? 1
                                    : s.input.sequences < 50 ? 49 - s.input.sequences
                                                             : s.input.sequences;
             s.input.sequences += more;
         }},
        {"control letters", [](SearchShape& s) { s.control.letters *= 2; }},
        {"control longest",
         [](SearchShape& s) {
             s.control.longest *= 2;
             s.control.letters += s.control.longest / 2;
         }},
        {"control sequences", [](SearchShape& s) { s.control.sequences *= 2; }},
        {"threads", [](SearchShape& s) { s.threads += 1; }, true},
        {"restarts", [](SearchShape& s) { s.restarts *= 2; }},
        {"width", [](SearchShape& s) { s.width += 8; }},
        {"width fitted", [](SearchShape& s) { s.widthFitted = true; }},
    };
    for (const SearchShape& base : bases) {
        for (const Growth& growth : growths) {
            SearchShape grown = base;
            growth.grow(grown);
            EXPECT_GE(SearchMemoryBytes(grown), SearchMemoryBytes(base))
                << growth.what << " of " << base.input.sequences << " x " << base.input.letters;
            if (!growth.faster) {
                EXPECT_GE(SearchMinutes(grown), SearchMinutes(base)) << growth.what;
            }
        }
    }
    // The one step down: from 50 sequences on, one held-out fifth replaces the five folds
    // (the input held six times over, each with its control).
    EXPECT_LT(SearchMemoryBytes(Discovery(50, 25000, 500, 2)),
              SearchMemoryBytes(Discovery(49, 24500, 500, 2)));
}

// What a refusal prints, or nothing when the search fits.
std::string Refusal(const SearchShape& shape, long long available, bool& fits) {
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    fits = SearchFitsInMemory(shape, available, false);
    std::cerr.rdbuf(saved);
    return captured.str();
}

TEST(MemoryEstimate, OneLongSequenceAmongShortOnesIsRefusedWhereItWouldNotFit) {
    // One 5 Mbp sequence among 100 of 500 took 1.04 GB on two threads: more than the 606 MB
    // that 120 bytes a letter, the old allowance of discovery mode, made of it.
    constexpr long long kMB = 1024 * 1024;
    const SearchShape longOne = Discovery(101, 5050000, 5000000, 2);
    bool fits = true;
    const std::string message = Refusal(longOne, 1000 * kMB, fits);
    EXPECT_FALSE(fits);
    EXPECT_EQ(message.rfind("Error: the search needs about ", 0), 0u) << message;
    EXPECT_NE(message.find(" MB of memory for 5050000 letters, but only 1000 MB are available; "
                           "search fewer or shorter sequences, use fewer threads (--threads), "
                           "or run it on a machine with more memory.\n"),
              std::string::npos)
        << message;
    // One thread, the same letters: fits in less; as many letters in short sequences: less
    // still; the specified search never speaks of threads.
    SearchShape oneThread = longOne;
    oneThread.threads = 1;
    EXPECT_LT(SearchMemoryBytes(oneThread), SearchMemoryBytes(longOne));
    EXPECT_LT(SearchMemoryBytes(Discovery(10100, 5050000, 500, 2)), SearchMemoryBytes(oneThread));
    EXPECT_EQ(Refusal(Specified(101, 5050000, 5000000), 100 * kMB, fits).find("threads"),
              std::string::npos);
    EXPECT_FALSE(fits);
    // Nothing known of the memory: never refused.
    EXPECT_TRUE(Refusal(longOne, -1, fits).empty());
    EXPECT_TRUE(fits);
}

TEST(MemoryEstimate, ThreadsSetAddressSpaceAsideOnlyInDiscovery) {
    // The specified search and discovery on one thread run on the program's own thread.
    EXPECT_EQ(ThreadAddressSpaceBytes(Specified(200, 100000, 500)), 0);
    EXPECT_EQ(ThreadAddressSpaceBytes(Discovery(200, 100000, 500, 1)), 0);
    const long long two = ThreadAddressSpaceBytes(Discovery(200, 100000, 500, 2));
    EXPECT_GT(two, 0);
    EXPECT_EQ(ThreadAddressSpaceBytes(Discovery(200, 100000, 500, 4)), 2 * two);
    // Never more threads than restarts and word seeds to run.
    SearchShape many = Discovery(200, 100000, 500, 64);
    EXPECT_EQ(ThreadAddressSpaceBytes(many), (many.restarts + 8) * two / 2);
}

std::string Note(const SearchShape& shape) {
    std::ostringstream captured;
    Log::Redirect redirect(captured);
    NoteLongSearch(shape, false);
    return captured.str();
}

TEST(MemoryEstimate, OnlyLongSearchesAreAnnouncedWithTheirTime) {
    // The case that ran over an hour without a word: one 50 Mbp sequence at width 30.
    SearchShape genome = Specified(2, 50000500, 50000000, 30);
    const std::string note = Note(genome);
    EXPECT_EQ(note.rfind("Note: this search covers 50000500 letters at width 30; expect it to "
                         "take about ",
                         0),
              0u)
        << note;
    EXPECT_GT(SearchMinutes(genome), 60.0);
    // Typical inputs say nothing, in either mode.
    for (const SearchShape& quiet :
         {Specified(2000, 1000000, 500), Specified(101, 10050000, 10000000, 30),
          Discovery(2000, 1000000, 500, 2), Discovery(101, 5050000, 5000000, 2),
          Discovery(20, 10000, 500, 1)}) {
        EXPECT_EQ(Note(quiet), "") << quiet.input.letters;
        EXPECT_LT(SearchMinutes(quiet), 5.0);
    }
    // Runs and motifs multiply the specified search; threads share discovery's restarts.
    SearchShape runs = Specified(20000, 10000000, 500, 20);
    const double once = SearchMinutes(runs);
    runs.runs = 3;
    runs.motifs = 2;
    EXPECT_DOUBLE_EQ(SearchMinutes(runs), 6 * once);
    SearchShape restarts = Discovery(101, 5050000, 5000000, 1);
    restarts.restarts = 8;
    const double alone = SearchMinutes(restarts);
    restarts.threads = 4;
    EXPECT_LT(SearchMinutes(restarts), alone / 2);
}

TEST(MemoryEstimate, TheShapeOfARequest) {
    SearchRequest request;
    request.motifLength = 6; // what PrepareDiscovery checks without -w: the narrowest width
    request.widthRange = std::pair<int, int>{14, 30};
    request.threads = 3;
    request.runs = 5;
    request.controlFile = "control.fa";
    request.strand = plus_strand;
    const SequenceShape input{10, 5000, 800};
    const SearchShape discovery = ShapeOfSearch(request, true, input);
    EXPECT_TRUE(discovery.discovery);
    EXPECT_EQ(discovery.width, 14); // searched at 12, brought inside the range
    EXPECT_TRUE(discovery.widthFitted);
    EXPECT_EQ(discovery.threads, 3);
    EXPECT_EQ(discovery.restarts, 5);
    EXPECT_TRUE(discovery.controlSet);
    EXPECT_EQ(discovery.control.letters, 0);
    EXPECT_FALSE(discovery.bothStrands);
    request.motifLengthGiven = true;
    request.restartRange = std::pair<int, int>{2, 3};
    const SearchShape shard = ShapeOfSearch(request, true, input);
    EXPECT_EQ(shard.width, 6);
    EXPECT_FALSE(shard.widthFitted);
    EXPECT_EQ(shard.restarts, 2);
    const SearchShape specified = ShapeOfSearch(request, false, input);
    EXPECT_FALSE(specified.controlSet);
    EXPECT_EQ(specified.threads, 1);
    EXPECT_EQ(specified.input.longest, 800);
}

} // namespace
