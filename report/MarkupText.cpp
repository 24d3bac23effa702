/*
 * Turns raw byte strings and doubles into text for markup. Escape walks its input once: ASCII goes
 * through a switch, and a byte from 0x80 up goes to Utf8Length, which decides whether a whole
 * sequence is copied or a single byte replaced. The number formatters print into stack buffers and
 * share no state with the escaping.
 */
#include "MarkupText.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned int lowest = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards only codes past U+10FFFF, so
    // neither is accepted as a lead byte, nor is a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text yields 0.
    if (i + length > text.size())
        return 0;
    // The mask keeps the lead's payload bits, 0x0F for length 3: E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC.
    unsigned int code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string MarkupText::Escape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                escaped += kReplacement;
                // Skipping one byte lets the next be judged afresh: E2 82 'A' becomes two
                // replacements and an intact 'A'.
                ++i;
            } else {
                escaped.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
                escaped += kReplacement;
            else
                escaped += c;
        }
        ++i;
    }
    return escaped;
}

std::string MarkupText::Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string MarkupText::Significant(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

std::string MarkupText::Fixed(double value, int decimals) {
    // The largest doubles print 309 digits before the point, hence the bigger buffer; snprintf
    // cuts off whatever exceeds it.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}
