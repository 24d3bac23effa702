#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "SearchInputs.h"

namespace {

// What TablesFitInMemory prints on standard error.
std::string Refusal(long long letters, long long needed, long long available, bool& fits,
                    int threads = 1, long long reserved = 0) {
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    fits = TablesFitInMemory(letters, needed, available, threads, false, reserved);
    std::cerr.rdbuf(saved);
    return captured.str();
}

TEST(SearchInputs, ASearchLargerThanTheMemoryLeftIsRefusedWithTheEstimate) {
    constexpr long long kMB = 1024 * 1024;
    struct Case {
        long long letters, needed, available;
        bool fits;
    } cases[] = {
        {20'000'000, 610 * kMB, 1024 * kMB, true},
        {20'000'000, 610 * kMB, 610 * kMB, true}, // exactly what is left
        {20'000'000, 610 * kMB, 300 * kMB, false},
        {100'000'000, 12000 * kMB, 8192 * kMB, false}, // one 100 Mbp record, discovery mode
        {100'000'000, 12000 * kMB, -1, true},          // nothing known of the memory: never refused
    };
    for (const Case& c : cases) {
        bool fits = false;
        const std::string message = Refusal(c.letters, c.needed, c.available, fits);
        EXPECT_EQ(fits, c.fits) << c.letters << " letters, " << c.available << " bytes";
        EXPECT_EQ(message.empty(), c.fits) << message;
    }
    bool fits = true;
    EXPECT_EQ(Refusal(20'000'000, 610 * kMB, 300 * kMB, fits),
              "Error: the search needs about 610 MB of memory for 20000000 letters, but only "
              "300 MB are available; search fewer or shorter sequences, or run it on a machine "
              "with more memory.\n");
    // Figures a fraction of a megabyte apart read apart: the need rounded up, what is left
    // down.
    EXPECT_EQ(Refusal(1890, 90 * kMB + kMB / 3, 90 * kMB + kMB / 4, fits),
              "Error: the search needs about 91 MB of memory for 1890 letters, but only 90 MB are "
              "available; search fewer or shorter sequences, or run it on a machine with more "
              "memory.\n");
    EXPECT_EQ(Refusal(1890, 90 * kMB + 1, 90 * kMB - 1, fits),
              "Error: the search needs about 91 MB of memory for 1890 letters, but only 89 MB are "
              "available; search fewer or shorter sequences, or run it on a machine with more "
              "memory.\n");
    // A search on several threads is told that fewer would take less.
    EXPECT_EQ(Refusal(20'000'000, 610 * kMB, 300 * kMB, fits, 4),
              "Error: the search needs about 610 MB of memory for 20000000 letters, but only "
              "300 MB are available; search fewer or shorter sequences, use fewer threads "
              "(--threads), or run it on a machine with more memory.\n");
    // Under an address-space limit, the threads' reservation is why so little is left.
    EXPECT_EQ(Refusal(1890, 27 * kMB, 0, fits, 2, 144 * kMB),
              "Error: the search needs about 27 MB of memory for 1890 letters, but only 0 MB are "
              "available beside the 144 MB of address space its threads reserve under the "
              "address-space limit; search fewer or shorter sequences, use fewer threads "
              "(--threads), or run it on a machine with more memory.\n");
}

TEST(SearchInputs, TheMemoryLeftIsReadFromThisMachine) {
    // Every Linux machine tells its available memory; a figure of a few megabytes or more.
    EXPECT_GT(AvailableMemoryBytes(), 1024 * 1024);
}

} // namespace
