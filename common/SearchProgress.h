#pragma once

#include <string>

// Where a search is, told as it goes: the plain search, its sampling schedule and discovery
// mode call these at each step; a listener shows them (the terminal's status line) or
// records them. They carry the numbers themselves, so no listener reads log lines.
//
// Each thread has its own listener, none by default, like its log stream: restarts that run
// side by side on worker threads tell nobody, and the thread that drives the search tells
// what it decides (a restart done, a motif concluded) in a fixed order.
class SearchProgress {
  public:
    enum class Phase { Initialisation, CoreSampling, Convergence, Discovery };

    virtual ~SearchProgress() = default;

    virtual void RunStarted(int /*run*/, int /*runs*/) {}
    virtual void MotifStarted(int /*motif*/) {}
    virtual void PhaseStarted(Phase /*phase*/) {}
    virtual void IterationDone(int /*iteration*/) {}
    virtual void RestartDone(int /*restart*/, int /*restarts*/) {}
    virtual void WordDone(const std::string& /*word*/) {}
    // The line that closes the search for a motif: what was found, or why nothing was.
    virtual void MotifConcluded(const std::string& /*summary*/) {}

    // The calling thread's listener; one that ignores everything when none is set.
    static SearchProgress& Current();

    // Makes listener the calling thread's listener for the lifetime of the object.
    class Listen {
      public:
        explicit Listen(SearchProgress& listener);
        ~Listen();
        Listen(const Listen&) = delete;
        Listen& operator=(const Listen&) = delete;

      private:
        SearchProgress* _previous;
    };
};
