#pragma once

#include <chrono>
#include <ostream>
#include <streambuf>
#include <string>

#include "SearchProgress.h"

// Progress for a person at a terminal: instead of the full log (thousands of lines), one line
// that keeps being rewritten: run r of R, motif, phase, iteration (or, in discovery mode, the
// restart or word under way) and the time elapsed. The search tells where it is through the
// SearchProgress events; the log, redirected here, is read only to show warnings and errors in
// full, and the line that concludes each motif is shown in full too.
class ProgressLine : public SearchProgress, public std::streambuf {
  public:
    explicit ProgressLine(std::ostream& terminal);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void RunStarted(int run, int runs) override;
    void MotifStarted(int motif) override;
    void PhaseStarted(Phase phase) override;
    void IterationDone(int iteration) override;
    void RestartDone(int restart, int restarts) override;
    void WordDone(const std::string& word) override;
    void MotifConcluded(const std::string& summary) override;

  protected:
    int_type overflow(int_type c) override;

  private:
    void _LogLine(const std::string& line);
    // Shows a line in full, the status line drawn again under it.
    void _ShowInFull(const std::string& line);
    void _Show(bool force);

    std::ostream& _terminal;
    std::string _line; // the log line being received
    int _run = 0;
    int _runs = 0;
    std::string _motif;
    std::string _phase;
    std::string _step;
    std::size_t _shown = 0; // length of the status line on screen
    std::chrono::steady_clock::time_point _start;
    std::chrono::steady_clock::time_point _lastShown;
};
