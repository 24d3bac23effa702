/*
 * Keeps one status line current on a terminal from two inputs: search events, which update the
 * stored run, motif, phase and step, and log text, which arrives character by character through
 * the stream buffer. Both end in _Show, which rebuilds the line from those fields. Log lines that
 * count as notices, and motif summaries, go through _ShowInFull and stay on screen above it.
 * _shown ties the drawing together: it must equal the length of the status now on screen, since
 * erasing relies on it.
 */
#include "ProgressLine.h"

#include <cstdio>

namespace {

// Log lines a person must see in full: errors, warnings and notes.
bool IsNotice(const std::string& line) {
    // The match is case-sensitive and only at the start of the line: rfind with position 0 tries
    // no later place, so "No Error" is not a notice.
    for (const char* prefix :
         {"Error", "ERROR", "--Error", "Warning", "--Warning", "-- Warning", "Note:"})
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

const char* PhaseName(SearchProgress::Phase phase) {
    switch (phase) {
    case SearchProgress::Phase::Initialisation:
        return "initialisation";
    case SearchProgress::Phase::CoreSampling:
        return "core sampling";
    case SearchProgress::Phase::Convergence:
        return "convergence";
    case SearchProgress::Phase::Discovery:
        return "discovery";
    }
    // An empty name makes _Show leave the phase out.
    return "";
}

} // namespace

ProgressLine::ProgressLine(std::ostream& terminal)
    : _terminal(terminal), _start(std::chrono::steady_clock::now()), _lastShown(_start) {}

// A last log line that came without its newline is still in _line, so it is handled here or a
// final error would be lost.
ProgressLine::~ProgressLine() {
    if (!_line.empty())
        _LogLine(_line);
    // The last state, then the line wiped: what the search concluded was shown in full, and
    // a status left on screen would run into whatever the shell prints next.
    _Show(true);
    _terminal << "\r" << std::string(_shown, ' ') << "\r" << std::flush;
}

void ProgressLine::RunStarted(int run, int runs) {
    _run = run;
    _runs = runs;
    _Show(false);
}

void ProgressLine::MotifStarted(int motif) {
    _motif = std::to_string(motif);
    // The step belongs to the motif before; kept, it would show an old iteration count beside the
    // new motif.
    _step.clear();
    _Show(false);
}

void ProgressLine::PhaseStarted(Phase phase) {
    _phase = PhaseName(phase);
    _step.clear();
    _Show(false);
}

void ProgressLine::IterationDone(int iteration) {
    _step = "iteration " + std::to_string(iteration);
    _Show(false);
}

void ProgressLine::RestartDone(int restart, int restarts) {
    _step = "restart " + std::to_string(restart) + " of " + std::to_string(restarts) + " done";
    _Show(false);
}

void ProgressLine::WordDone(const std::string& word) {
    _step = "word " + word + " done";
    _Show(false);
}

void ProgressLine::MotifConcluded(const std::string& summary) {
    _ShowInFull(summary);
}

// No put area is set up, so characters written to the stream arrive here one at a time. Returning
// anything but eof reports success; for an eof argument that takes not_eof, as returning it
// unchanged would signal failure.
ProgressLine::int_type ProgressLine::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char letter = traits_type::to_char_type(c);
    if (letter == '\n') {
        _LogLine(_line);
        _line.clear();
    } else {
        _line.push_back(letter);
    }
    return c;
}

void ProgressLine::_LogLine(const std::string& line) {
    if (IsNotice(line))
        _ShowInFull(line);
    else
        _Show(false);
}

void ProgressLine::_ShowInFull(const std::string& line) {
    if (_shown > 0)
        _terminal << "\r" << std::string(_shown, ' ') << "\r";
    _terminal << line << "\n";
    // The cursor is now on a fresh line with nothing to erase; the forced redraw then ignores the
    // time limit, so the status is back at once.
    _shown = 0;
    _Show(true);
}

// A skipped draw loses nothing, because the callers have already stored the new state and the next
// draw shows it.
void ProgressLine::_Show(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // Ten times a second is plenty for the eye and nothing for the search.
    if (!force && now - _lastShown < std::chrono::milliseconds(100))
        return;
    _lastShown = now;
    const long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - _start).count();
    std::string status;
    if (_run > 0)
        status += "run " + std::to_string(_run) + " of " + std::to_string(_runs) + ", ";
    if (!_motif.empty())
        status += "motif " + _motif + ", ";
    if (!_phase.empty())
        status += _phase + ", ";
    if (!_step.empty())
        status += _step + ", ";
    char elapsed[32];
    // Minutes are not split into hours: 75 seconds give "1:15", 3700 give "61:40".
    std::snprintf(elapsed, sizeof elapsed, "%ld:%02ld", seconds / 60, seconds % 60);
    status += elapsed;
    // Width is taken before padding. A status of 42 characters over one of 50 gets 8 blanks to
    // cover the old tail, yet _shown becomes 42, since those blanks need no erasing later.
    const std::size_t width = status.size();
    if (width < _shown)
        status += std::string(_shown - width, ' ');
    _terminal << "\r" << status << std::flush;
    _shown = width;
}
