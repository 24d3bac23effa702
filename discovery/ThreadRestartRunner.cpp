#include "ThreadRestartRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

void ThreadRestartRunner::Run(int count, const std::function<void(int)>& compute,
                              const std::function<bool(int)>& deliver) const {
    const int threads = std::max(1, std::min(_threads, count));
    if (threads == 1) {
        for (int k = 0; k < count; ++k) {
            compute(k);
            if (!deliver(k))
                return;
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<char> done(static_cast<std::size_t>(count), 0); // guarded by mutex
    std::atomic<int> next{0};
    // Items from here on do not start; the caller lowers it when it stops.
    std::atomic<int> stopAt{count};
    auto work = [&] {
        for (;;) {
            const int k = next.fetch_add(1);
            if (k >= stopAt.load())
                return;
            compute(k);
            std::lock_guard<std::mutex> lock(mutex);
            done[k] = 1;
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);

    for (int k = 0; k < count; ++k) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[k] != 0; });
        }
        if (!deliver(k)) {
            stopAt.store(k + 1);
            break;
        }
    }
    for (std::thread& worker : workers)
        worker.join();
}
