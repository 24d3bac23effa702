#include "MemeMotifReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FormatText.h"
#include "MotifRows.h"

using MotifRows::Trim;
using MotifRows::Words;

namespace {

constexpr std::string_view kVersion = "MEME version";
constexpr std::string_view kProbabilityMatrix = "letter-probability matrix";
constexpr std::string_view kLogOddsMatrix = "log-odds matrix";

// A motif file whose motifs follow a banner of asterisks and other text starts with a line
// of asterisks; its version line comes within this many lines, before any motif.
constexpr std::size_t kBannerLookahead = 200;
constexpr std::size_t kShortestBanner = 10;

bool IsBanner(std::string_view text) {
    return text.size() >= kShortestBanner && text.find_first_not_of('*') == std::string_view::npos;
}

// A line that only a motif of another format holds: a '>' header (JASPAR, HOMER), a
// bracketed row of counts ("A [ 4 19 0 ]"), the P0 line of a TRANSFAC matrix. A motif file
// of these formats run together after MEME motifs would otherwise lose its other motifs
// without a word.
bool StartsOtherFormat(std::string_view text) {
    if (text.starts_with('>'))
        return true;
    const std::vector<std::string_view> words = Words(text);
    if ((words.front() == "P0" || words.front() == "PO") && words.size() == 5)
        return true;
    if (words.front().size() == 1 &&
        std::string_view("ACGTacgt").find(words.front()[0]) != std::string_view::npos) {
        const std::string_view rest = Trim(text.substr(1));
        return rest.starts_with('[') || rest.starts_with(":[") || rest.starts_with(": [");
    }
    return false;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The figures of a matrix line: "letter-probability matrix: alength= 4 w= 19 nsites= 17
// E= 0" (a blank after '=' or not).
struct MatrixFigures {
    // A figure the line does not give stays empty, which is distinct from a given 0.
    std::optional<double> alength;
    std::optional<double> width;
    std::optional<double> sites;
};

bool ReadFigures(const MotifFileLines& lines, std::string_view text, MatrixFigures& figures) {
    const std::size_t colon = text.find(':');
    std::string spaced;
    for (char c : colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1)) {
        spaced += c;
        if (c == '=')
            spaced += ' ';
    }
    const std::vector<std::string_view> words = Words(spaced);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (!words[i].ends_with('=') || words[i + 1].ends_with('='))
            continue;
        const std::string_view key = words[i].substr(0, words[i].size() - 1);
        std::optional<double>* figure = key == "alength"  ? &figures.alength
                                        : key == "w"      ? &figures.width
                                        : key == "nsites" ? &figures.sites
                                                          : nullptr;
        if (figure == nullptr)
            continue; // E=, n=, bayes=: not needed
        double value = 0.0;
        if (!MotifRows::ReadEntry(lines, lines.Number(), words[i + 1], value))
            return false;
        *figure = value;
    }
    if (figures.alength && *figures.alength != 4.0)
        return lines.Fail("alength= " + FormatText::Number(*figures.alength) +
                          ": only DNA motifs (4 letters, A C G T) are read.");
    if (figures.width && (*figures.width < 1.0 || *figures.width != std::floor(*figures.width)))
        return lines.Fail("w= " + FormatText::Number(*figures.width) +
                          " is not a width (a whole number of at least 1).");
    if (figures.width && *figures.width > static_cast<double>(MotifRows::kWidestMotif))
        return lines.Fail("w= " + FormatText::Number(*figures.width) +
                          " is wider than the widest motif read (" +
                          std::to_string(MotifRows::kWidestMotif) + " positions).");
    return true;
}

// "ALPHABET= ACGT".
bool CheckAlphabetLine(const MotifFileLines& lines, std::string_view text) {
    std::string letters;
    // Blanks and case do not matter, so "a c g t" passes, but the order does: the columns are read
    // as A, C, G, T, and "TGCA" is refused.
    for (char c : text.substr(text.find('=') + 1))
        if (c != ' ' && c != '\t')
            letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (letters != "ACGT")
        return lines.Fail("the alphabet is \"" + letters +
                          "\"; only DNA motifs (ALPHABET= ACGT) are read.");
    return true;
}

// An alphabet section, from its "ALPHABET" line to "END ALPHABET": each core letter starts a
// line ("A "Adenine" CC0000 ~ T "Thymine" 008000" defines A and its complement T); lines
// with '=' define ambiguity codes ("N "Any base" = ACGT"). The core letters must be A, C, G
// and T; the columns are then in that order, as in every DNA motif file.
bool CheckAlphabetSection(MotifFileLines& lines) {
    // Kept because faults of the section are reported at its opening line, not at the line where
    // reading stopped.
    const long start = lines.Number();
    std::string core;
    while (lines.Next()) {
        const std::string_view text = Trim(lines.Text());
        if (Upper(text).starts_with("END ALPHABET")) {
            // Complement pairs bring the letters in the order of the file: "A ~ T" and then "C ~
            // G" give "ATCG". Sorting makes the order irrelevant, while a missing, extra or
            // repeated letter still differs from "ACGT".
            std::string sorted = core;
            std::sort(sorted.begin(), sorted.end());
            if (sorted != "ACGT")
                return lines.Fail(start, "the alphabet section defines the letters \"" + core +
                                             "\"; only DNA motifs (A, C, G, T) are read.");
            return true;
        }
        const std::vector<std::string_view> words = Words(text);
        const bool ambiguity = std::any_of(words.begin(), words.end(), [](std::string_view word) {
            return word.starts_with('=');
        });
        // Names and codes that do not define a single core letter are passed over, as are blank
        // lines.
        if (words.empty() || words.front().size() != 1 || ambiguity)
            continue;
        core += static_cast<char>(std::toupper(static_cast<unsigned char>(words.front()[0])));
        // The complement is the one-letter word right after '~'; the search starts past the first
        // word, which was added above.
        for (std::size_t i = 1; i + 1 < words.size(); ++i)
            if (words[i] == "~" && words[i + 1].size() == 1)
                core +=
                    static_cast<char>(std::toupper(static_cast<unsigned char>(words[i + 1][0])));
    }
    // When reading itself failed, false is returned without a second message about the missing end
    // line.
    return !lines.Failed() &&
           lines.Fail(start, "the alphabet section has no \"END ALPHABET\" line.");
}

// The rows after a matrix line: `width` of them, or when the width is not given, up to the
// first line that is not numbers.
bool ReadRows(MotifFileLines& lines, long matrixLine, std::optional<double> width,
              MotifRows::Rows& rows, std::vector<long>& rowLines) {
    const std::size_t declared = width ? static_cast<std::size_t>(*width) : 0;
    auto shortOf = [&](long line) {
        return lines.Fail(line, "the matrix of line " + std::to_string(matrixLine) +
                                    " declares w= " + std::to_string(declared) + ", but " +
                                    std::to_string(rows.size()) +
                                    (rows.size() == 1 ? " row follows it." : " rows follow it."));
    };
    while (!width || rows.size() < declared) {
        if (!lines.Next()) {
            if (lines.Failed())
                return false;
            if (width)
                return shortOf(lines.Number());
            break;
        }
        const std::string_view text = Trim(lines.Text());
        if (text.empty() && width)
            continue;
        if (!MotifRows::IsNumberRow(text)) {
            if (width)
                return shortOf(lines.Number());
            lines.Unread();
            break;
        }
        if (!MotifRows::CheckWidth(lines, lines.Number(), rows.size() + 1) ||
            !MotifRows::ReadProbabilityRow(lines, text, "numbers", rows, rowLines))
            return false;
    }
    if (rows.empty())
        return lines.Fail(matrixLine, "the matrix has no rows.");
    return true;
}

// Passes over the rows of a log-odds matrix (any number per row).
bool SkipRows(MotifFileLines& lines, std::optional<double> width) {
    std::size_t skipped = 0;
    while (!width || skipped < static_cast<std::size_t>(*width)) {
        if (!lines.Next())
            return !lines.Failed();
        const std::string_view text = Trim(lines.Text());
        if (text.empty() && width)
            continue;
        if (!MotifRows::IsNumberRow(text)) {
            lines.Unread();
            return true;
        }
        ++skipped;
    }
    return true;
}

} // namespace

bool MemeMotifReader::Recognises(MotifFileLines& lines) {
    std::string_view first;
    return lines.Peek(0, first) && Trim(first).starts_with(kVersion);
}

bool MemeMotifReader::RecognisesBannerText(MotifFileLines& lines) {
    std::string_view text;
    if (!lines.Peek(0, text) || !IsBanner(Trim(text)))
        return false;
    for (std::size_t ahead = 1; ahead <= kBannerLookahead && lines.Peek(ahead, text); ++ahead) {
        text = Trim(text);
        if (text.starts_with(kVersion))
            return true;
        if (text.starts_with("MOTIF") || text.starts_with(kProbabilityMatrix))
            return false;
    }
    return false;
}

bool MemeMotifReader::Read(MotifFileLines& lines, std::vector<KnownMotif>& motifs) {
    return ReadMotifs(lines, motifs, false);
}

bool MemeMotifReader::ReadBannerText(MotifFileLines& lines, std::vector<KnownMotif>& motifs) {
    return ReadMotifs(lines, motifs, true);
}

bool MemeMotifReader::ReadMotifs(MotifFileLines& lines, std::vector<KnownMotif>& motifs,
                                 bool bannerText) {
    // The motif whose MOTIF line was read last, and whether its matrix has been read.
    std::optional<KnownMotif> open;
    // The last matrix read and the width it declared, for the message about a row too many.
    long matrixLine = 0;
    std::optional<double> matrixWidth;
    auto close = [&]() {
        if (!open)
            return true;
        if (open->probabilities.empty())
            return lines.Fail(open->line,
                              "the motif " + open->id + " has no letter-probability matrix.");
        motifs.push_back(std::move(*open));
        open.reset();
        return true;
    };
    while (lines.Next()) {
        const std::string_view text = Trim(lines.Text());
        if (text.empty())
            continue;
        const std::vector<std::string_view> words = Words(text);
        if (text.starts_with(kVersion)) {
            const std::string_view version = words.size() > 2 ? words[2] : std::string_view();
            if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])))
                return lines.Fail("the version line names no version number.");
            // Only the leading digits matter, and only whether they make 4 or more: no
            // conversion that a long run of digits could overflow.
            const std::size_t digits =
                std::min(version.find_first_not_of("0123456789"), version.size());
            const std::string_view number =
                version.substr(0, digits).substr(std::min(version.find_first_not_of('0'), digits));
            if (number.size() < 2 && (number.empty() || number[0] < '4'))
                return lines.Fail("MEME version " + std::string(version) +
                                  " files are not read: only version 4 and later.");
        } else if (text.starts_with("ALPHABET=")) {
            if (!CheckAlphabetLine(lines, text))
                return false;
        } else if (words.front() == "ALPHABET") {
            if (!CheckAlphabetSection(lines))
                return false;
        } else if (words.front() == "MOTIF") {
            if (!close())
                return false;
            if (words.size() < 2)
                return lines.Fail("the MOTIF line names no motif.");
            open.emplace();
            open->id = std::string(words[1]);
            open->name = std::string(words.size() > 2 ? words[2] : words[1]);
            open->line = lines.Number();
        } else if (text.starts_with(kProbabilityMatrix)) {
            if (!open)
                return lines.Fail("a letter-probability matrix before any MOTIF line.");
            if (!open->probabilities.empty())
                return lines.Fail("a second letter-probability matrix for the motif " + open->id +
                                  " (line " + std::to_string(open->line) + ").");
            MatrixFigures figures;
            if (!ReadFigures(lines, text, figures))
                return false;
            MotifRows::Rows rows;
            std::vector<long> rowLines;
            matrixLine = lines.Number();
            if (!ReadRows(lines, matrixLine, figures.width, rows, rowLines))
                return false;
            std::optional<double> unused;
            if (!MotifRows::Normalise(lines, rows, rowLines, false,
                                      MotifRows::Given::kProbabilities, unused))
                return false;
            matrixWidth = figures.width;
            open->probabilities = std::move(rows);
            open->sites = figures.sites;
        } else if (text.starts_with(kLogOddsMatrix)) {
            MatrixFigures figures;
            if (!ReadFigures(lines, text, figures) || !SkipRows(lines, figures.width))
                return false;
        } else if (!bannerText && StartsOtherFormat(text)) {
            return MotifRows::FailOtherFormat(lines, "MEME");
        } else if (!bannerText && MotifRows::IsNumberRow(text)) {
            std::string message = "a row of numbers outside any matrix";
            if (matrixWidth)
                message += " (the matrix of line " + std::to_string(matrixLine) +
                           " declares w= " + FormatText::Number(*matrixWidth) + ")";
            return lines.Fail(message + ".");
        }
        // Anything else (strands:, the background frequencies, URL, comments; in a text with
        // a banner its tables and diagrams, numbers included) is not needed.
    }
    return !lines.Failed() && close();
}
