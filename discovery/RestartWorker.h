#pragma once

#include <string>

#include "Discovery.h"

// The far end of a runner that sends jobs away (to another process, another machine): takes
// jobs as RestartCodec writes them, one after another, computes each on a Discovery of its
// own, built on the same input and settings as the search that made the jobs, and answers
// with the candidate written the same way. Before each job, the parts are brought to the
// job's width and closed sites, so that the job alone says what to compute.
class RestartWorker {
  public:
    explicit RestartWorker(Discovery& discovery) : _discovery(&discovery) {}

    // The written candidate of a written job; or, written the same way, why there is none: a
    // damaged job, one made on another input (its fingerprint is not the discovery's), or
    // what computing it threw (running out of memory, say), so that it reaches the runner.
    std::string Serve(const std::string& job);

  private:
    Discovery* _discovery;
};
