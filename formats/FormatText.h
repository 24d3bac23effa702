#pragma once

#include <string>

// Small text helpers shared by the writers of other tools' formats. Everything is formatted
// into strings first, so the caller's stream flags, precision and locale never change a byte.
class FormatText {
  public:
    // A number as the result file writes it: up to six significant digits, fixed or exponent
    // form, whichever is shorter (e.g. 0.912345, 12, 3.2e-05).
    static std::string Number(double value);
    // A number to the given count of significant digits, fixed or exponent form (a p-value:
    // 1.23e-06, 0.0412).
    static std::string Significant(double value, int digits);
    // A count: whole numbers in full (no exponent form however large), others as Number.
    static std::string Count(double value);
    // A number with a fixed count of decimals.
    static std::string Fixed(double value, int decimals);
    // An integer zero-padded to at least the given number of digits.
    static std::string Padded(int value, int digits);
    // Text that must stay one whitespace-free token in a format that splits lines on white
    // space: white space and control characters become '_'; empty text becomes "_".
    static std::string Token(const std::string& text);
    // One field of a tab-separated line: unlike Token, blanks stay (factor names such as
    // "MAX::MYC" or "Zinc finger 5" are read by their column, not split on spaces); tabs, line
    // ends and other control characters become '_'; empty text becomes ".".
    static std::string Field(const std::string& text);
};
