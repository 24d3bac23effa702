#include "Diagnostic.h"

#include <cctype>
#include <cstring>
#include <ostream>

#include "Log.h"

namespace {

const char* Prefix(Level level) {
    switch (level) {
    case Level::Note:
        return "Note: ";
    case Level::Warning:
        return "Warning: ";
    case Level::Error:
        return "Error: ";
    }
    return "Error: ";
}

} // namespace

std::string DiagnosticText(const Diagnostic& diagnostic) {
    if (diagnostic.why.empty())
        return diagnostic.what;
    return diagnostic.what + ": " + diagnostic.why;
}

void Report(const Diagnostic& diagnostic) {
    std::ostream& out = diagnostic.level == Level::Note ? Log::Stream() : Log::Errors();
    out << Prefix(diagnostic.level) << DiagnosticText(diagnostic) << std::endl;
}

void Report(Level level, std::string_view what, std::string_view why) {
    Report(Diagnostic{level, std::string(what), std::string(why)});
}

std::string SystemReason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && std::isupper(static_cast<unsigned char>(reason[0])) &&
        (reason.size() < 2 || !std::isupper(static_cast<unsigned char>(reason[1]))))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}
