#pragma once

#include <chrono>
#include <ostream>
#include <streambuf>
#include <string>

// Progress for a person at a terminal: instead of the full log (thousands of lines), one line
// that keeps being rewritten: run r of R, motif, phase, iteration (or, in discovery mode, the
// restart or word under way) and the time elapsed. The full log's lines are read as they
// come; warnings and errors among them are shown in full.
class ProgressLine : public std::streambuf {
  public:
    ProgressLine(std::ostream& terminal, int runs);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

  protected:
    int_type overflow(int_type c) override;

  private:
    void _Line(const std::string& line);
    void _Show(bool force);

    std::ostream& _terminal;
    int _runs;
    std::string _line;
    int _run = 0;
    std::string _motif;
    std::string _phase;
    std::string _step;
    std::size_t _shown = 0; // length of the status line on screen
    std::chrono::steady_clock::time_point _start;
    std::chrono::steady_clock::time_point _lastShown;
};
