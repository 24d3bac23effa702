#include "MotifRows.h"

#include <charconv>
#include <cmath>
#include <string>

#include "FormatText.h"

namespace MotifRows {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

bool ParseNumber(std::string_view word, double& value) {
    // from_chars takes no leading plus, so one is removed; "+-3" and "++3" keep theirs and are
    // refused.
    if (word.size() > 1 && word.front() == '+' && word[1] != '-' && word[1] != '+')
        word.remove_prefix(1);
    if (word.empty())
        return false;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole word must be used up: "12x" stops at the x and "abc" at its start, so both are
    // refused here.
    if (end != last)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Too large, or too small to tell from 0: the sign of the exponent says which.
        const std::size_t exponent = word.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && word.substr(exponent + 1).starts_with('-');
        const bool negative = word.front() == '-';
        // from_chars leaves value alone when it reports a range error, so it is set here: "1e999"
        // becomes infinity, which ReadEntry() refuses, and "1e-999" becomes 0, which it accepts.
        value = tiny ? 0.0 : HUGE_VAL;
        if (negative)
            value = -value;
        return true;
    }
    return error == std::errc();
}

namespace {

std::string Quoted(std::string_view word) {
    std::string quoted(1, '"');
    quoted += word;
    quoted += '"';
    return quoted;
}

} // namespace

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsNumber(std::string_view word) {
    double value = 0.0;
    return ParseNumber(word, value);
}

bool IsNumberRow(std::string_view text) {
    const std::vector<std::string_view> words = Words(text);
    return !words.empty() && IsNumber(words.front());
}

bool FailOtherFormat(const MotifFileLines& lines, std::string_view format) {
    constexpr std::size_t kShown = 60;
    const std::string_view text = Trim(lines.Text());
    return lines.Fail("the file is read as " + std::string(format) +
                      " from its start, but this line is of another motif format (it reads: " +
                      std::string(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "") +
                      "); a motif file holds motifs of one format.");
}

bool CheckWidth(const MotifFileLines& lines, long line, std::size_t positions) {
    if (positions <= kWidestMotif)
        return true;
    return lines.Fail(line, "the motif has more than " + std::to_string(kWidestMotif) +
                                " positions, the widest motif read.");
}

bool ReadEntry(const MotifFileLines& lines, long line, std::string_view word, double& value) {
    if (!ParseNumber(word, value))
        return lines.Fail(line, Quoted(word) + " is not a number.");
    // This comes before the sign test because NaN is not below 0 and would pass it.
    if (!std::isfinite(value))
        return lines.Fail(line, Quoted(word) + " is not a finite number.");
    if (value < 0.0)
        return lines.Fail(line, std::string(word) +
                                    " is negative; counts and probabilities are at least 0.");
    return true;
}

bool ReadProbabilityRow(const MotifFileLines& lines, std::string_view text,
                        std::string_view wordsAre, Rows& rows, std::vector<long>& rowLines) {
    const std::vector<std::string_view> words = Words(text);
    if (words.size() != 4)
        return lines.Fail(std::to_string(words.size()) + " " + std::string(wordsAre) +
                          "; a row gives the probabilities of A, C, G and T: 4 numbers.");
    std::array<double, 4> row{};
    for (int c = 0; c < 4; ++c)
        if (!ReadEntry(lines, lines.Number(), words[c], row[c]))
            return false;
    // Both lists grow only after all four entries passed, so they stay in step, as Normalise()
    // needs.
    rows.push_back(row);
    rowLines.push_back(lines.Number());
    return true;
}

// Rows are changed in place, so after a failure the earlier ones are already divided. As counts, 1
// 2 2 0 sum to 5 and become 0.2 0.4 0.4 0.
bool Normalise(const MotifFileLines& lines, Rows& rows, const std::vector<long>& positionLines,
               bool columns, Given given, std::optional<double>& sites) {
    auto where = [&](std::size_t i) {
        return columns ? "position " + std::to_string(i + 1) + " (column " + std::to_string(i + 1) +
                             " of the rows)"
                       : std::string("the row");
    };
    bool allUnit = true;
    double largest = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double sum = rows[i][0] + rows[i][1] + rows[i][2] + rows[i][3];
        // Four finite numbers can still overflow when added.
        if (sum <= 0.0 || !std::isfinite(sum)) {
            const char* what = sum <= 0.0 ? " sums to 0: at least one letter must be above 0."
                                          : " sums to more than a number can hold.";
            return lines.Fail(positionLines[i], where(i) + what);
        }
        const bool unit = std::fabs(sum - 1.0) <= kUnitSumTolerance;
        if (given == Given::kProbabilities && !unit)
            return lines.Fail(positionLines[i], where(i) + " sums to " + FormatText::Number(sum) +
                                                    "; probabilities sum to 1.");
        allUnit = allUnit && unit;
        largest = std::max(largest, sum);
        // A rounded 0.25 0.25 0.25 0.26 sums to 1.01, which is within the tolerance, and is still
        // divided to bring its sum to 1.
        if (sum != 1.0)
            for (double& value : rows[i])
                value /= sum;
    }
    // One position outside the tolerance makes the whole matrix counts: with sums of 5, 4 and 1,
    // sites becomes 5. When every sum is near 1, sites keeps the value it came with.
    if (given == Given::kCountsOrProbabilities && !allUnit)
        sites = largest;
    return true;
}

} // namespace MotifRows
