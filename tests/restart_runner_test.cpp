// The restart runner computes items on threads and hands them over in item order; stopping
// leaves nothing running and nothing delivered past the stop.

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ThreadRestartRunner.h"

namespace {

// Items finish out of order: some take longer than the ones after them.
void Work(int k) {
    std::this_thread::sleep_for(std::chrono::microseconds((k * 37 % 5) * 200));
}

TEST(RestartRunnerTest, DeliversEveryItemOnceInItemOrderOnAnyNumberOfThreads) {
    for (int threads : {1, 2, 3, 8}) {
        for (int count : {0, 1, 2, 7, 40}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
            std::vector<int> delivered;
            // A result that can only be moved reaches the caller intact.
            RunInItemOrder(
                ThreadRestartRunner(threads), count,
                [](int k) {
                    Work(k);
                    return std::make_unique<int>(k * k);
                },
                [&](int k, std::unique_ptr<int> square) {
                    EXPECT_EQ(*square, k * k);
                    delivered.push_back(k);
                    return true;
                });
            std::vector<int> expected;
            for (int k = 0; k < count; ++k)
                expected.push_back(k);
            EXPECT_EQ(delivered, expected);
        }
    }
}

// "c3 ": item 3 computed; "d3 ": item 3 delivered.
std::string Step(char what, int k) {
    std::string step(1, what);
    step += std::to_string(k);
    step += ' ';
    return step;
}

TEST(RestartRunnerTest, OneThreadComputesEachItemOnTheCallingThreadWhenItsTurnComes) {
    struct Case {
        int threads, count, stopAfter;
        std::string trace;
    };
    const std::vector<Case> cases = {
        {1, 3, -1, "c0 d0 c1 d1 c2 d2 "},
        {1, 4, 1, "c0 d0 c1 d1 "},
        {1, 3, 2, "c0 d0 c1 d1 c2 d2 "},
        // One item needs no second thread, whatever was asked for.
        {4, 1, -1, "c0 d0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        const std::thread::id caller = std::this_thread::get_id();
        std::string trace;
        ThreadRestartRunner(c.threads).RunItems(
            c.count,
            [&](int k) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                trace += Step('c', k);
            },
            [&](int k) {
                trace += Step('d', k);
                return k != c.stopAfter;
            });
        EXPECT_EQ(trace, c.trace);
    }
}

TEST(RestartRunnerTest, StoppingDeliversNothingFurtherAndLeavesNothingRunning) {
    constexpr int kCount = 1000;
    for (int threads : {2, 4}) {
        for (int stopAfter : {0, 3, 20}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stop after " +
                         std::to_string(stopAfter));
            std::atomic<int> running{0}, started{0};
            std::atomic<bool> stopped{false};
            std::mutex mutex;
            std::vector<int> computed(kCount, 0);
            std::vector<int> delivered;
            ThreadRestartRunner(threads).RunItems(
                kCount,
                [&](int k) {
                    ++running;
                    ++started;
                    // Items past the stop wait for it, so the runner has had every chance to
                    // start more than it should.
                    while (k > stopAfter && !stopped.load())
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        ++computed[k];
                    }
                    --running;
                },
                [&](int k) {
                    delivered.push_back(k);
                    if (k < stopAfter)
                        return true;
                    stopped.store(true);
                    return false;
                });
            EXPECT_EQ(running.load(), 0) << "Run returned with items still running";
            EXPECT_EQ(static_cast<int>(delivered.size()), stopAfter + 1);
            EXPECT_EQ(delivered.back(), stopAfter);
            for (int k = 0; k <= stopAfter; ++k)
                EXPECT_EQ(computed[k], 1) << "item " << k;
            for (int k = 0; k < kCount; ++k)
                EXPECT_LE(computed[k], 1) << "item " << k << " computed twice";
            // Only what was under way when the stop came is finished; the rest never starts.
            EXPECT_LT(started.load(), kCount / 2);
        }
    }
}

// Work in hand learns when its result will be dropped, so that it can give up: an item past
// the stop that is running when the stop comes sees it (it waits for it, and would hang the
// test otherwise), no item that gets delivered ever does, nor one thread, nor code outside
// any item.
TEST(RestartRunnerTest, ARunningItemPastTheStopIsToldItIsAbandoned) {
    EXPECT_FALSE(ThreadRestartRunner::ItemAbandoned());
    constexpr int kCount = 50;
    constexpr int kStopAfter = 5;
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mutex mutex;
        std::vector<int> abandonedSeen(kCount, 0), started(kCount, 0);
        ThreadRestartRunner(threads).RunItems(
            kCount,
            [&](int k) {
                bool abandoned = ThreadRestartRunner::ItemAbandoned();
                if (threads > 1 && k > kStopAfter) {
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!abandoned && std::chrono::steady_clock::now() < giveUp) {
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                        abandoned = ThreadRestartRunner::ItemAbandoned();
                    }
                }
                std::lock_guard<std::mutex> lock(mutex);
                started[k] = 1;
                abandonedSeen[k] = abandoned ? 1 : 0;
            },
            [&](int k) {
                EXPECT_EQ(abandonedSeen[k], 0) << "delivered item " << k;
                return k < kStopAfter;
            });
        for (int k = 0; k < kCount; ++k) {
            if (threads == 1 || k <= kStopAfter) {
                EXPECT_EQ(abandonedSeen[k], 0) << "item " << k;
            } else if (started[k]) {
                EXPECT_EQ(abandonedSeen[k], 1) << "item " << k << " never told";
            }
        }
        EXPECT_FALSE(ThreadRestartRunner::ItemAbandoned());
    }
}

// An item that throws (memory running out on a worker) ends the run on the calling thread
// with the same exception, in that item's turn: the items before it are delivered as they
// would be, none after it, and nothing runs any more; an exception leaving a worker thread
// would end the whole program instead.
TEST(RestartRunnerTest, AnItemThatThrowsIsThrownAgainOnTheCallingThreadInItsTurn) {
    constexpr int kCount = 40;
    for (int threads : {1, 2, 4}) {
        for (int failing : {0, 5, kCount - 1}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, item " + std::to_string(failing) +
                         " throws");
            std::atomic<int> running{0};
            std::vector<int> delivered;
            bool thrown = false;
            try {
                RunInItemOrder(
                    ThreadRestartRunner(threads), kCount,
                    [&](int k) {
                        ++running;
                        Work(k);
                        --running;
                        if (k == failing)
                            throw std::bad_alloc();
                        return k * k;
                    },
                    [&](int k, int square) {
                        EXPECT_EQ(square, k * k);
                        delivered.push_back(k);
                        return true;
                    });
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            EXPECT_TRUE(thrown);
            EXPECT_EQ(running.load(), 0) << "Run returned with items still running";
            std::vector<int> before;
            for (int k = 0; k < failing; ++k)
                before.push_back(k);
            EXPECT_EQ(delivered, before);
        }
    }
}

} // namespace
