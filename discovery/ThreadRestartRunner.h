#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "RestartRunner.h"

// Runs the jobs on a pool of threads of this process, each taking the next job not yet
// started. With one thread (or one job) the calling thread computes each job when its turn
// comes, so that a single-threaded search runs exactly as a plain loop would. Threads that
// cannot be started (the system has none to give) are done without: the jobs run on those
// there are, or on the calling thread as with one.
class ThreadRestartRunner final : public RestartRunner {
  public:
    explicit ThreadRestartRunner(int threads) : _threads(threads) {}

    void Run(const RestartContext& context, const std::vector<RestartJob>& jobs,
             const Deliver& deliver) const override;

    // The machinery beneath, for any work: compute(k) for items 0..count-1 on the threads,
    // deliver(k) on the calling thread in item order, with the stop and the exceptions of
    // RestartRunner::Run.
    void RunItems(int count, const std::function<void(int)>& compute,
                  const std::function<bool(int)>& deliver) const;

    // Whether the item the calling thread computes for RunItems will never be delivered:
    // the caller stopped before its turn, or an item before it failed. Long work may look
    // and give up early, handing back anything, since its result is dropped; false on a
    // thread computing no item, and when one thread runs every item on the calling thread
    // (each is delivered before the next starts).
    static bool ItemAbandoned();

  private:
    int _threads;
};

// The typed use of the machinery: compute(k) returns item k's result, deliver(k, result) gets
// it in item order and returns whether to go on.
template <typename Compute, typename Deliver>
void RunInItemOrder(const ThreadRestartRunner& runner, int count, Compute&& compute,
                    Deliver&& deliver) {
    using Result = std::invoke_result_t<Compute&, int>;
    std::vector<std::optional<Result>> results(static_cast<std::size_t>(std::max(count, 0)));
    runner.RunItems(
        count, [&](int k) { results[k].emplace(compute(k)); },
        [&](int k) { return deliver(k, std::move(*results[k])); });
}
