#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "MotifFileLines.h"

// What the readers of the motif formats share: the words and numbers of a line, and turning
// the rows a file gives (counts of sites, or probabilities) into the rows of probabilities a
// KnownMotif holds.
namespace MotifRows {

using Rows = std::vector<std::array<double, 4>>;

// How far from 1 the letters of a position may sum and still be probabilities: files round
// their probabilities (three decimals, two in hand-made files), and four letters rounded to
// two decimals are off by 0.02 at most.
constexpr double kUnitSumTolerance = 0.03;

// The widest motif any reader accepts, in positions. Motif files hold motifs of a few dozen
// positions (a few hundred at the most); a wider "motif" is damage or the wrong file, and
// its p-values would cost time in proportion to its width for nothing.
constexpr std::size_t kWidestMotif = 1000;

// Fails, naming the line, when a motif reaches a position past kWidestMotif: `positions` is
// how many it would then have.
bool CheckWidth(const MotifFileLines& lines, long line, std::size_t positions);

// Fails on the current line of a file read as `format` from its start that holds a line of
// another format: a database of motifs of two formats run together is refused whole rather
// than read in part.
bool FailOtherFormat(const MotifFileLines& lines, std::string_view format);

// The blank- or tab-separated words of a line.
std::vector<std::string_view> Words(std::string_view text);

// The text without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view text);

// Reads the whole word as a number, whatever the locale: "12", "0.25", "+3", "1e-3"; "nan"
// and "inf" as well, and a value too large for a double as infinity. False when the word is
// not a number.
bool ParseNumber(std::string_view word, double& value);

// True when ParseNumber reads the word.
bool IsNumber(std::string_view word);

// True when the first word of the line is a number: a row of a matrix.
bool IsNumberRow(std::string_view text);

// Reads a matrix entry: a finite number of at least 0. Otherwise writes why on the given
// line and returns false.
bool ReadEntry(const MotifFileLines& lines, long line, std::string_view word, double& value);

// Reads the current line as one row of a matrix: exactly four entries (ReadEntry), those of
// A, C, G and T, appended to rows with the line's number to rowLines. Otherwise writes why
// and returns false; `wordsAre` names what the row's words are called in the message
// ("numbers", "fields").
bool ReadProbabilityRow(const MotifFileLines& lines, std::string_view text,
                        std::string_view wordsAre, Rows& rows, std::vector<long>& rowLines);

// How a file gives the letters of each position.
enum class Given {
    kProbabilities,         // each position must sum to 1 (within kUnitSumTolerance)
    kCountsOrProbabilities, // counts of sites, or probabilities: decided by the sums
};

// Turns each position into probabilities (the position divided by its sum; a position that
// already sums to 1 keeps its values) and fails, naming the line of the position, on a
// position summing to 0 or (kProbabilities) summing to other than 1. positionLines holds the
// line of each position. columns: the positions are the columns of the rows (as in JASPAR),
// so a message names the position rather than a row.
//
// With kCountsOrProbabilities, rows that all sum to 1 are probabilities; otherwise they are
// counts, and `sites` becomes the largest count of sites of a position (a site with a letter
// other than A, C, G or T is not counted at its position).
bool Normalise(const MotifFileLines& lines, Rows& rows, const std::vector<long>& positionLines,
               bool columns, Given given, std::optional<double>& sites);

} // namespace MotifRows
