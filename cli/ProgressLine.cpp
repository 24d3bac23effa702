#include "ProgressLine.h"

#include <cctype>
#include <cstdio>

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Lines a person must see in full.
bool IsNotice(const std::string& line) {
    for (const char* prefix : {"Error", "ERROR", "--Error", "Warning", "--Warning", "-- Warning"})
        if (StartsWith(line, prefix))
            return true;
    return line.find("not found") != std::string::npos;
}

} // namespace

ProgressLine::ProgressLine(std::ostream& terminal, int runs)
    : _terminal(terminal), _runs(runs), _start(std::chrono::steady_clock::now()),
      _lastShown(_start) {}

ProgressLine::~ProgressLine() {
    if (!_line.empty())
        _Line(_line);
    _Show(true);
    _terminal << "\n" << std::flush;
}

ProgressLine::int_type ProgressLine::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char letter = traits_type::to_char_type(c);
    if (letter == '\n') {
        _Line(_line);
        _line.clear();
    } else {
        _line.push_back(letter);
    }
    return c;
}

void ProgressLine::_Line(const std::string& line) {
    int number = 0, motif = 0;
    char word[64];
    if (std::sscanf(line.c_str(), "---- run: %d", &number) == 1) {
        _run = number;
    } else if (std::sscanf(line.c_str(), "Searching for motif number: %d.%d", &number, &motif) ==
               2) {
        _motif = std::to_string(motif);
    } else if (line == "Initialization step") {
        _phase = "initialisation";
        _step.clear();
    } else if (line == "Starting core sampling steps") {
        _phase = "core sampling";
        _step.clear();
    } else if (line == "Starting convergence step") {
        _phase = "convergence";
        _step.clear();
    } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
               line.find('\t') != std::string::npos) {
        _step = "iteration " + line.substr(0, line.find('\t'));
    } else if (std::sscanf(line.c_str(), "Motif %d:", &motif) == 1 && line.size() < 12) {
        _motif = std::to_string(motif);
        _phase = "discovery";
        _step.clear();
    } else if (std::sscanf(line.c_str(), "  restart %d (", &number) == 1) {
        _step = "restart " + std::to_string(number) + " of " + std::to_string(_runs) + " done";
    } else if (std::sscanf(line.c_str(), "  word %63[ACGT]:", word) == 1) {
        _step = "word " + std::string(word) + " done";
    }
    // A motif's closing line ("Motif 1: restart 5, 20 sites ...") is its result.
    const bool motifResult = StartsWith(line, "Motif ") && line.size() > 12;
    if (IsNotice(line) || motifResult) {
        // Shown in full, the status line drawn again under it.
        if (_shown > 0)
            _terminal << "\r" << std::string(_shown, ' ') << "\r";
        _terminal << line << "\n";
        _shown = 0;
        _Show(true);
        return;
    }
    _Show(false);
}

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
    std::snprintf(elapsed, sizeof elapsed, "%ld:%02ld", seconds / 60, seconds % 60);
    status += elapsed;
    const std::size_t width = status.size();
    if (width < _shown)
        status += std::string(_shown - width, ' ');
    _terminal << "\r" << status << std::flush;
    _shown = width;
}
