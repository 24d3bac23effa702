#include "FormatText.h"

#include <cmath>
#include <cstdio>

std::string FormatText::Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string FormatText::Significant(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

std::string FormatText::Count(double value) {
    // 1234567 stays in full here, where %g would give 1.23457e+06. Infinity equals its own floor
    // but fails the size test, and NaN equals nothing, so both go to Number.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return Fixed(value, 0);
    return Number(value);
}

std::string FormatText::Fixed(double value, int decimals) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string FormatText::Padded(int value, int digits) {
    char buffer[32];
    // A minus sign takes up one of the digits: 7 padded to 3 is 007, -7 is -07.
    std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
    return buffer;
}

std::string FormatText::Token(const std::string& text) {
    if (text.empty())
        return "_";
    std::string token = text;
    for (char& c : token) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test below;
        // unsigned, the bytes of UTF-8 letters are kept.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            c = '_';
    }
    return token;
}

std::string FormatText::Field(const std::string& text) {
    std::string field = text.empty() ? "." : text;
    for (char& c : field)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return field;
}
