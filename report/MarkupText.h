#pragma once

#include <string>

// Text made safe to place in HTML or SVG, both as element content and inside a quoted
// attribute value: the five markup characters become entities, and bytes that XML cannot
// hold (control characters other than tab, line feed and carriage return; broken UTF-8)
// become U+FFFD, so a sequence name read from any FASTA file can neither inject markup nor
// make an SVG file unreadable.
class MarkupText {
  public:
    static std::string Escape(const std::string& text);
    // A number as the result file writes it: up to six significant digits (e.g. 12, 3.2e-05).
    static std::string Number(double value);
    // A number to the given count of significant digits (a p-value: 1.23e-06).
    static std::string Significant(double value, int digits);
    // A number with a fixed count of decimals.
    static std::string Fixed(double value, int decimals);
};
