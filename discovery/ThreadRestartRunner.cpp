#include "ThreadRestartRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void ThreadRestartRunner::Run(const RestartContext& context, const std::vector<RestartJob>& jobs,
                              const Deliver& deliver) const {
    RunInItemOrder(
        *this, static_cast<int>(jobs.size()), [&](int k) { return context.Compute(jobs[k]); },
        deliver);
}

namespace {

// The item a worker thread computes and the bound from which items are dropped.
struct ItemInHand {
    const std::atomic<int>* stopAt = nullptr;
    int item = 0;
};
thread_local ItemInHand tItemInHand;

} // namespace

bool ThreadRestartRunner::ItemAbandoned() {
    const ItemInHand& inHand = tItemInHand;
    return inHand.stopAt != nullptr && inHand.item >= inHand.stopAt->load();
}

void ThreadRestartRunner::RunItems(int count, const std::function<void(int)>& compute,
                                   const std::function<bool(int)>& deliver) const {
    auto runHere = [&] {
        for (int k = 0; k < count; ++k) {
            compute(k);
            if (!deliver(k))
                return;
        }
    };
    const int threads = std::max(1, std::min(_threads, count));
    if (threads == 1) {
        runHere();
        return;
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<char> done(static_cast<std::size_t>(count), 0); // guarded by mutex
    // What an item threw (running out of memory, say), to be thrown again on the calling
    // thread when that item's turn comes: an exception leaving a thread would end the program
    // on the spot.
    std::vector<std::exception_ptr> thrown(static_cast<std::size_t>(count)); // guarded by mutex
    std::atomic<int> next{0};
    // Items from here on do not start; the caller lowers it when it stops, and a failed item
    // lowers it to itself.
    std::atomic<int> stopAt{count};
    auto work = [&] {
        for (;;) {
            const int k = next.fetch_add(1);
            if (k >= stopAt.load())
                return;
            std::exception_ptr failure;
            const ItemInHand outer = tItemInHand;
            tItemInHand = {&stopAt, k};
            try {
                compute(k);
            } catch (...) {
                failure = std::current_exception();
                int limit = stopAt.load();
                while (k + 1 < limit && !stopAt.compare_exchange_weak(limit, k + 1)) {
                }
            }
            tItemInHand = outer;
            std::lock_guard<std::mutex> lock(mutex);
            thrown[k] = std::move(failure);
            done[k] = 1;
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    // However the calling thread leaves (done, stopped, a failed item, a throwing deliver, a
    // thread that could not be started), no further item starts and the workers are joined.
    struct StopAndJoin {
        std::atomic<int>& stopAt;
        std::vector<std::thread>& workers;
        ~StopAndJoin() {
            stopAt.store(0);
            for (std::thread& worker : workers)
                worker.join();
        }
    } stopAndJoin{stopAt, workers};
    for (int t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had (a memory limit that leaves no room for another stack, say):
            // the items run on the threads there are, the results being the same on any
            // number, or on the calling thread when there is none.
            break;
        }
    }
    if (workers.empty()) {
        runHere();
        return;
    }

    for (int k = 0; k < count; ++k) {
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[k] != 0; });
            failure = thrown[k];
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!deliver(k))
            break;
    }
}
