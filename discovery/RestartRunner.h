#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Runs one computation per item, items 0..count-1, and hands each result to the caller in
// item order. A runner knows nothing of the work: the caller keeps every decision (what an
// item is, when to stop), so that however the items are spread (threads today; processes or
// machines could plug in here), the decisions and therefore the results stay the same.
class RestartRunner {
  public:
    virtual ~RestartRunner() = default;

    // compute(k) may run on any thread and in any order; deliver(k) runs on the calling
    // thread, in item order, once item k is computed. When deliver returns false no further
    // item starts; items already running are finished and their results are dropped, and
    // Run returns only once nothing runs any more. What compute(k) throws (running out of
    // memory, say) Run throws on the calling thread when item k's turn comes, after the
    // items before it are delivered and nothing runs any more.
    virtual void Run(int count, const std::function<void(int)>& compute,
                     const std::function<bool(int)>& deliver) const = 0;
};

// The typed use of a runner: compute(k) returns item k's result, deliver(k, result) gets it in
// item order and returns whether to go on.
template <typename Compute, typename Deliver>
void RunInItemOrder(const RestartRunner& runner, int count, Compute&& compute, Deliver&& deliver) {
    using Result = std::invoke_result_t<Compute&, int>;
    std::vector<std::optional<Result>> results(static_cast<std::size_t>(std::max(count, 0)));
    runner.Run(
        count, [&](int k) { results[k].emplace(compute(k)); },
        [&](int k) { return deliver(k, std::move(*results[k])); });
}
