#pragma once

#include "RestartRunner.h"

// Runs the items on a pool of threads, each taking the next item not yet started. With one
// thread (or one item) the calling thread computes each item when its turn comes, so that a
// single-threaded search runs exactly as a plain loop would. Threads that cannot be started
// (the system has none to give) are done without: the items run on those there are, or on
// the calling thread as with one.
class ThreadRestartRunner final : public RestartRunner {
  public:
    explicit ThreadRestartRunner(int threads) : _threads(threads) {}

    void Run(int count, const std::function<void(int)>& compute,
             const std::function<bool(int)>& deliver) const override;

  private:
    int _threads;
};
