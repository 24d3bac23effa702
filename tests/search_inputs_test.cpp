#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "SearchInputs.h"

namespace {

// What TablesFitInMemory prints on standard error.
std::string Refusal(long long letters, long long bytesPerLetter, long long available, bool& fits) {
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    fits = TablesFitInMemory(letters, bytesPerLetter, available);
    std::cerr.rdbuf(saved);
    return captured.str();
}

TEST(SearchInputs, ASearchLargerThanTheMemoryLeftIsRefusedWithTheEstimate) {
    constexpr long long kMB = 1024 * 1024;
    struct Case {
        long long letters, bytesPerLetter, available;
        bool fits;
    } cases[] = {
        {20'000'000, 32, 1024 * kMB, true},      // 610 MB in 1 GB
        {20'000'000, 32, 20'000'000 * 32, true}, // exactly what is left
        {20'000'000, 32, 300 * kMB, false},
        {100'000'000, 120, 8192 * kMB, false}, // one 100 Mbp record, discovery mode
        {100'000'000, 120, -1, true},          // nothing known of the memory: never refused
    };
    for (const Case& c : cases) {
        bool fits = false;
        const std::string message = Refusal(c.letters, c.bytesPerLetter, c.available, fits);
        EXPECT_EQ(fits, c.fits) << c.letters << " letters, " << c.available << " bytes";
        EXPECT_EQ(message.empty(), c.fits) << message;
    }
    bool fits = true;
    EXPECT_EQ(Refusal(20'000'000, 32, 300 * kMB, fits),
              "Error: the search needs about 610 MB of memory for 20000000 letters, but only "
              "300 MB are available; search fewer or shorter sequences, or run it on a machine "
              "with more memory.\n");
}

TEST(SearchInputs, TheMemoryLeftIsReadFromThisMachine) {
    // Every Linux machine tells its available memory; a figure of a few megabytes or more.
    EXPECT_GT(AvailableMemoryBytes(), 1024 * 1024);
}

} // namespace
