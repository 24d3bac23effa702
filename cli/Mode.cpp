#include "Mode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

std::vector<std::string> Options(std::vector<std::string> before,
                                 std::initializer_list<std::string_view> more) {
    for (std::string_view option : more)
        before.emplace_back(option);
    return before;
}

bool Given(const PlovaneOptions& options, std::string_view option) {
    return std::find(options.given.begin(), options.given.end(), option) != options.given.end();
}

std::string Listed(std::span<const std::string> names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0)
            text += k + 1 == names.size() ? " and " : ", ";
        text += names[k];
    }
    return text;
}

std::optional<int> ParseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> ParseNumber(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0')
        return std::nullopt;
    return value;
}
