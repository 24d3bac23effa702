#include "TransfacMotifReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "MotifRows.h"

using MotifRows::Trim;
using MotifRows::Words;

namespace {

// The largest row number read: rows are numbered from 0 or 1 (some files from another
// offset), never near the widest motif's count of rows times a thousand.
constexpr long kLargestRowNumber = 1000000;

bool IsKeyCharacter(char c) {
    return std::isupper(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c));
}

// A TRANSFAC line starts with a key of two letters or digits, the first a capital ("AC",
// "P0", "XX"); anything else ('>', "MOTIF", a row of probabilities) belongs to a motif of
// another format.
bool IsKey(std::string_view word) {
    return word.size() == 2 && std::isupper(static_cast<unsigned char>(word[0])) &&
           IsKeyCharacter(word[1]);
}

bool IsDigits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The record being read.
struct Record {
    long line = 0; // its first line; 0 until a line of it is read
    std::string accession, identifier, name;
    long columnsLine = 0;          // the P0 line
    std::array<int, 4> columnOf{}; // for each column of the rows, its letter (A C G T)
    MotifRows::Rows rows;
    std::vector<long> rowLines;
    long firstRowNumber = 0;
    bool rowsEnded = false; // a line other than a row came after the rows
};

std::string FirstWord(std::string_view value) {
    const std::vector<std::string_view> words = Words(value);
    return words.empty() ? std::string() : std::string(words.front());
}

// "P0      A      C      G      T".
bool ReadColumns(const MotifFileLines& lines, const std::vector<std::string_view>& words,
                 Record& record) {
    if (record.columnsLine > 0)
        return lines.Fail("a second P0 line in the record (the first on line " +
                          std::to_string(record.columnsLine) + ").");
    std::string letters;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1)
            letters += ' ';
        letters += words[i];
    }
    std::string sorted;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const char letter =
            words[i].size() == 1
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(words[i][0])))
                : '?';
        sorted += letter;
        // For the header "T C G A" columnOf becomes 3, 1, 2, 0. A letter outside ACGT gives no
        // usable index, but the test of sorted below then refuses the line. Words past the fourth
        // are kept out of the array.
        if (i <= 4)
            record.columnOf[i - 1] = static_cast<int>(std::string_view("ACGT").find(letter));
    }
    std::sort(sorted.begin(), sorted.end());
    // Sorting lets one comparison refuse missing, doubled, foreign and extra columns while
    // accepting the four letters in any order.
    if (sorted != "ACGT")
        return lines.Fail("the matrix has the columns \"" + letters +
                          "\"; only DNA motifs (columns A, C, G, T) are read.");
    record.columnsLine = lines.Number();
    return true;
}

// "01      1      2      2      0      S".
bool ReadRow(const MotifFileLines& lines, const std::vector<std::string_view>& words,
             Record& record) {
    if (record.columnsLine == 0)
        return lines.Fail("a numbered row before the P0 line that names the columns.");
    if (record.rowsEnded)
        return lines.Fail("a numbered row after the matrix of line " +
                          std::to_string(record.columnsLine) + " has ended.");
    // Read as a number only when it is small enough for the arithmetic below: a row number
    // past the widest motif's count of rows (leading zeros aside) is damage.
    const std::string_view digits =
        words.front().substr(std::min(words.front().find_first_not_of('0'), words.front().size()));
    long number = 0;
    const bool readable =
        digits.size() <= 9 &&
        (digits.empty() ||
         std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc()) &&
        number <= kLargestRowNumber;
    if (!readable)
        return lines.Fail("row " + std::string(words.front()) + " is not a row number (at most " +
                          std::to_string(kLargestRowNumber) + ").");
    if (!MotifRows::CheckWidth(lines, lines.Number(), record.rows.size() + 1))
        return false;
    if (record.rows.empty())
        record.firstRowNumber = number;
    else if (number != record.firstRowNumber + static_cast<long>(record.rows.size()))
        return lines.Fail(
            "row " + std::string(words.front()) + " where row " +
            std::to_string(record.firstRowNumber + static_cast<long>(record.rows.size())) +
            " comes next.");
    std::size_t numbers = 1;
    while (numbers < words.size() && MotifRows::IsNumber(words[numbers]))
        ++numbers;
    --numbers; // not counting the position
    if (numbers == 4 && words.size() > 6)
        return lines.Fail("more than a consensus letter after the four numbers.");
    // After the four numbers only a consensus letter may follow.
    if (numbers != 4)
        return lines.Fail(std::to_string(numbers) +
                          " numbers after the position; a row gives A, C, G and T (4 numbers), "
                          "then perhaps a consensus letter.");
    std::array<double, 4> row{};
    for (int column = 0; column < 4; ++column)
        if (!MotifRows::ReadEntry(lines, lines.Number(), words[1 + column],
                                  row[record.columnOf[column]]))
            return false;
    record.rows.push_back(row);
    record.rowLines.push_back(lines.Number());
    return true;
}

// Turns a finished record into a motif; records without a matrix are skipped unless they
// name a motif.
bool Finish(const MotifFileLines& lines, Record& record, std::vector<KnownMotif>& motifs) {
    if (record.rows.empty()) {
        // Faults in this function name a stored line, because the current line may already be the
        // closing "//".
        if (record.columnsLine > 0)
            return lines.Fail(record.columnsLine, "the P0 line is followed by no rows.");
        // Only AC and ID count here; a block with neither, such as header lines before the first
        // record, passes without a motif.
        if (!record.accession.empty() || !record.identifier.empty())
            return lines.Fail(record.line,
                              "the record of " +
                                  (record.accession.empty() ? "ID " + record.identifier
                                                            : "AC " + record.accession) +
                                  " has no matrix (a P0 line and its rows).");
        return true;
    }
    KnownMotif motif;
    // The id is one word, from AC, else ID, else NA, while a name taken from NA or ID keeps its
    // whole text. With AC "M01" and ID "F_1" but no NA, the id is M01 and the name F_1.
    motif.id = !record.accession.empty()    ? FirstWord(record.accession)
               : !record.identifier.empty() ? FirstWord(record.identifier)
                                            : FirstWord(record.name);
    if (motif.id.empty())
        return lines.Fail(record.line, "the record has a matrix but no AC, ID or NA line "
                                       "naming it.");
    motif.name = !record.name.empty()                                      ? record.name
                 : !record.accession.empty() && !record.identifier.empty() ? record.identifier
                                                                           : motif.id;
    motif.line = record.line;
    if (!MotifRows::Normalise(lines, record.rows, record.rowLines, false,
                              MotifRows::Given::kCountsOrProbabilities, motif.sites))
        return false;
    motif.probabilities = std::move(record.rows);
    motifs.push_back(std::move(motif));
    return true;
}

} // namespace

// Only peeks, so the line stays for whichever reader is chosen. A blank or the line's end must
// follow the two characters: "AC M01" is taken, "MEME version 4" is not.
bool TransfacMotifReader::Recognises(MotifFileLines& lines) {
    std::string_view first;
    if (!lines.Peek(0, first))
        return false;
    first = Trim(first);
    return first.starts_with("//") ||
           (first.size() >= 2 && IsKeyCharacter(first[0]) && IsKeyCharacter(first[1]) &&
            std::isupper(static_cast<unsigned char>(first[0])) &&
            (first.size() == 2 || first[2] == ' ' || first[2] == '\t'));
}

bool TransfacMotifReader::Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs) {
    Record record;
    while (lines.Next()) {
        const std::string_view text = Trim(lines.Text());
        if (text.empty())
            continue;
        if (record.line == 0)
            record.line = lines.Number();
        if (text.starts_with("//")) {
            if (!Finish(lines, record, motifs))
                return false;
            record = Record();
            continue;
        }
        const std::vector<std::string_view> words = Words(text);
        const std::string_view key = words.front();
        if (IsDigits(key)) {
            if (!ReadRow(lines, words, record))
                return false;
            continue;
        }
        if (!IsKey(key))
            return MotifRows::FailOtherFormat(lines, "TRANSFAC");
        record.rowsEnded = !record.rows.empty();
        const std::string value(Trim(text.substr(key.size())));
        if (key == "AC" && record.accession.empty())
            record.accession = value;
        else if (key == "ID" && record.identifier.empty())
            record.identifier = value;
        else if (key == "NA" && record.name.empty())
            record.name = value;
        else if (key == "P0" || key == "PO") {
            if (!ReadColumns(lines, words, record))
                return false;
        }
    }
    return !lines.Failed() && (record.line == 0 || Finish(lines, record, motifs));
}
