#include "JasparMotifReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "MotifRows.h"

using MotifRows::Trim;
using MotifRows::Words;

namespace {

// A row of the matrix: an optional letter (with an optional ':'), then the counts, in
// brackets or not: "A [ 4 19 0 ]", "A:4 19 0", "4 19 0".
struct RowText {
    char letter = 0; // 0: none
    std::string_view counts;
};

enum class RowShape { kRow, kUnbalancedBracket };

// Cuts the line without copying it, so row.counts must not outlive the text passed in. "a: 4 19 0"
// gives the letter 'A' and the counts "4 19 0".
RowShape SplitRow(std::string_view text, RowText& row) {
    row = RowText();
    // A letter is a row label only when no letter or digit follows it, so a word such as "ACGT"
    // stays whole in the counts and is not taken for row A.
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
        (text.size() == 1 || !std::isalnum(static_cast<unsigned char>(text[1])))) {
        row.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        text = Trim(text.substr(1));
        if (text.starts_with(':'))
            text = Trim(text.substr(1));
    }
    if (text.starts_with('[')) {
        // A lone '[' is refused here, so at least two characters remain and size() - 2 below
        // cannot wrap around.
        if (!text.ends_with(']'))
            return RowShape::kUnbalancedBracket;
        text = Trim(text.substr(1, text.size() - 2));
    }
    // A bracket still present is a stray one, as in "4 19 ]" or "[ 4 [ 19 ]".
    if (text.find_first_of("[]") != std::string_view::npos)
        return RowShape::kUnbalancedBracket;
    row.counts = text;
    return RowShape::kRow;
}

// Expects the upper-case letter that SplitRow stores; -1 makes Read refuse the row.
int LetterIndex(char letter) {
    switch (letter) {
    case 'A':
        return 0;
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'T':
        return 3;
    default:
        return -1;
    }
}

// The id of the motif of a file that is one matrix without a header: the file's name
// without its extensions ("ctcf.pfm.gz" gives "ctcf").
std::string IdOfFile(const std::string& path) {
    if (path == "-")
        return "motif";
    std::filesystem::path name = std::filesystem::path(path).filename();
    // Besides ".gz" a single extension is removed, so "a.b.pfm" gives "a.b".
    if (name.extension() == ".gz")
        name = name.stem();
    const std::string stem = name.stem().string();
    return stem.empty() ? "motif" : stem;
}

// A HOMER motif's header: tab-separated consensus, name and a number (its detection
// threshold). Its rows of four probabilities would otherwise read as a JASPAR matrix, four
// positions wide, turned on its side.
bool IsHomerHeader(std::string_view header) {
    std::string_view rest = header.substr(1);
    for (int field = 0; field < 2; ++field) {
        const std::size_t tab = rest.find('\t');
        if (tab == std::string_view::npos)
            return false;
        rest.remove_prefix(tab + 1);
    }
    return MotifRows::IsNumber(Trim(rest.substr(0, rest.find('\t'))));
}

} // namespace

bool JasparMotifReader::Recognises(MotifFileLines& lines) {
    std::string_view first;
    if (!lines.Peek(0, first))
        return false;
    first = Trim(first);
    if (first.starts_with('>'))
        return true;
    RowText row;
    if (SplitRow(first, row) != RowShape::kRow)
        return false;
    // The first count is enough to tell the format; Read checks the rest.
    const std::vector<std::string_view> words = Words(row.counts);
    return !words.empty() && MotifRows::IsNumber(words.front());
}

bool JasparMotifReader::Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs) {
    std::optional<KnownMotif> open;
    bool sawHeader = false;
    // The rows of the open motif, by letter.
    std::array<std::vector<double>, 4> counts;
    std::array<long, 4> rowLine{};
    int rows = 0;
    bool lettered = false;

    auto close = [&]() {
        if (!open)
            return true;
        if (rows < 4)
            return lines.Fail(open->line, "the motif " + open->id + " has " + std::to_string(rows) +
                                              " rows; a JASPAR matrix has four: A, C, G and T.");
        const std::size_t width = counts[0].size();
        MotifRows::Rows positions(width);
        for (std::size_t i = 0; i < width; ++i)
            for (int c = 0; c < 4; ++c)
                positions[i][c] = counts[c][i];
        const long firstRow =
            std::min(std::min(rowLine[0], rowLine[1]), std::min(rowLine[2], rowLine[3]));
        if (!MotifRows::Normalise(lines, positions, std::vector<long>(width, firstRow), true,
                                  MotifRows::Given::kCountsOrProbabilities, open->sites))
            return false;
        open->probabilities = std::move(positions);
        motifs.push_back(std::move(*open));
        open.reset();
        for (auto& row : counts)
            row.clear();
        rows = 0;
        return true;
    };

    while (lines.Next()) {
        const std::string_view text = Trim(lines.Text());
        if (text.empty())
            continue;
        if (text.starts_with('>')) {
            if (!close())
                return false;
            if (IsHomerHeader(text))
                return MotifRows::FailOtherFormat(lines, "JASPAR");
            sawHeader = true;
            const std::string_view header = Trim(text.substr(1));
            const std::vector<std::string_view> words = Words(header);
            if (words.empty())
                return lines.Fail("the header line names no motif.");
            open.emplace();
            open->id = std::string(words.front());
            const std::string_view name = Trim(header.substr(words.front().size()));
            open->name = std::string(name.empty() ? words.front() : name);
            open->line = lines.Number();
            continue;
        }
        if (!open) {
            if (sawHeader || !motifs.empty())
                return lines.Fail("a row outside any motif.");
            // One matrix without a header: the motif is named after the file.
            open.emplace();
            open->id = open->name = IdOfFile(lines.Path());
            open->line = lines.Number();
        }
        if (rows == 4)
            return lines.Fail("a fifth row; a JASPAR matrix has four rows (A, C, G, T), and "
                              "the next motif starts with a '>' header line.");
        RowText row;
        if (SplitRow(text, row) != RowShape::kRow)
            return lines.Fail("a '[' without its ']', or the reverse.");
        if (rows == 0)
            lettered = row.letter != 0;
        else if (lettered != (row.letter != 0))
            return lines.Fail("rows with and without a leading letter in one matrix.");
        const int index = lettered ? LetterIndex(row.letter) : rows;
        if (index < 0)
            return lines.Fail(std::string("a row of the letter ") + row.letter +
                              "; only DNA motifs (rows A, C, G, T) are read.");
        if (!counts[index].empty())
            return lines.Fail(std::string("a second row of the letter ") + row.letter + ".");
        const std::vector<std::string_view> words = Words(row.counts);
        if (words.empty())
            return lines.Fail("the row has no counts.");
        if (rows > 0) {
            const std::size_t width =
                std::max({counts[0].size(), counts[1].size(), counts[2].size(), counts[3].size()});
            if (words.size() != width)
                return lines.Fail(std::to_string(words.size()) +
                                  " counts where the rows before "
                                  "have " +
                                  std::to_string(width) + ".");
        }
        if (!MotifRows::CheckWidth(lines, lines.Number(), words.size()))
            return false;
        counts[index].resize(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            if (!MotifRows::ReadEntry(lines, lines.Number(), words[i], counts[index][i]))
                return false;
        rowLine[index] = lines.Number();
        ++rows;
    }
    return !lines.Failed() && close();
}
