#pragma once

#include <functional>
#include <vector>

#include "RestartCandidate.h"
#include "RestartJob.h"

// What the jobs of a search read and none of them changes: the input, its control and
// background, held at the jobs' width with their closed sites closed. Discovery is one; a
// worker in another process holds a Discovery of its own on the same input (RestartWorker).
class RestartContext {
  public:
    virtual ~RestartContext() = default;

    // The candidate of a job. May run on any thread, concurrently with the other jobs of its
    // search. Throws only what running out of memory throws, or std::invalid_argument for a
    // job this context is not holding the parts of (another width, other closed sites).
    virtual RestartCandidate Compute(const RestartJob& job) const = 0;
};

// Computes jobs and hands each candidate to the caller in job order. A runner knows nothing
// of the work: the caller keeps every decision (which jobs, when to stop), so that however
// the jobs are spread (threads, processes, machines), the decisions and therefore the
// results stay the same. A runner that sends jobs elsewhere writes them with RestartCodec,
// has them computed there by a RestartWorker, reads the results back with RestartCodec, and
// throws the failure a result may carry instead (say, as std::runtime_error) in its turn.
class RestartRunner {
  public:
    // Gets job k's candidate on the calling thread, in job order; returns whether to go on.
    using Deliver = std::function<bool(int, RestartCandidate)>;

    virtual ~RestartRunner() = default;

    // Computes jobs[k] (against `context`, or a context of the same input elsewhere) for every
    // k, in any order and anywhere; deliver(k, candidate) runs on the calling thread, in job
    // order, once job k is computed. When deliver returns false no further job starts; jobs
    // already running are finished and their results are dropped, and Run returns only once
    // nothing runs any more. What computing a job throws (running out of memory, say) Run
    // throws on the calling thread when that job's turn comes, after the jobs before it are
    // delivered and nothing runs any more.
    virtual void Run(const RestartContext& context, const std::vector<RestartJob>& jobs,
                     const Deliver& deliver) const = 0;
};
