#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one voice of the program's refusals and warnings. Library code that cannot do what it
// was asked returns a Diagnostic (what went wrong, and why, in words a user can act on); the
// program reports it once. Every report is one line, one prefix per level:
//
//   Error: cannot open nosuch.fa: no such file or directory
//   Warning: the control set holds 3 sequences; its estimates are rough
//
// Errors and warnings reach standard error even under -q (a refusal always says why); notes
// are progress and go where the log goes.
enum class Level { Note, Warning, Error };

struct Diagnostic {
    Level level = Level::Error;
    std::string what; // what could not be done, or what is worth knowing ("cannot open x.fa")
    std::string why;  // the cause ("no such file or directory"); empty when `what` says it all
};

// "what: why", or what alone.
std::string DiagnosticText(const Diagnostic& diagnostic);

// Writes the diagnostic as one line with its level's prefix ("Error: ", "Warning: ", "Note: ")
// to the calling thread's error stream (notes: its log stream), and flushes it.
void Report(const Diagnostic& diagnostic);
void Report(Level level, std::string_view what, std::string_view why = {});

// The system's description of an errno value, in lower case ("no such file or directory"),
// for the `why` of a failed file operation.
std::string SystemReason(int error);

// The result of an operation that may fail: nothing, or what it would report.
using Status = std::optional<Diagnostic>;
