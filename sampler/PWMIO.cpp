#include "PWMIO.h"
#include "Log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr int kRead = 0;
constexpr int kWrite = 1;
constexpr std::string_view kMagic = "#Veldarine";
// Every stored row is smoothed by this count per nucleotide when read back.
constexpr double kReadPseudoCount = 0.0001;
// Row storage grows with the rows actually present, so a width announced by the header is
// never trusted for an up-front allocation beyond this many rows.
constexpr int kRowReserveLimit = 4096;

// White space as the C library's scanf sees it in the "C" locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Lines that belong to a matrix header rather than to its rows.
bool IsKeyLine(const std::string& line) {
    return line.size() < 2 || line[0] == '#';
}

// Reads the next run of non-blank characters of text from pos into token; false when
// only blanks are left.
bool NextToken(std::string_view text, std::size_t& pos, std::string& token) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos == text.size())
        return false;
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    token.assign(text.substr(start, pos - start));
    return true;
}

// Splits a header line "KEY = VALUE" into its two tokens, the way scanf's "%s = %s" does:
// blanks around '=' are optional, but '=' glued to the key becomes part of the key token.
// Tokens may be of any length. True only when both tokens are there.
bool SplitKeyLine(const std::string& line, std::string& key, std::string& value) {
    // scanf sees the line as a C string: it ends at the first NUL byte.
    const std::string_view text(line.c_str());
    std::size_t pos = 0;
    if (!NextToken(text, pos, key))
        return false;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos == text.size() || text[pos] != '=')
        return false;
    ++pos;
    return NextToken(text, pos, value);
}

// The width as atoi reads it (leading blanks, sign, digits up to the first other
// character, 0 for a word); values beyond int saturate instead of wrapping.
int ParseWidth(const std::string& value) {
    const long long width = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
}

} // namespace

PWMIO::PWMIO(const std::string& path, int mode) {
    if (mode == kRead) {
        _writeOpen = false;
        _ifs.open(path);
        if (!_ifs.is_open()) {
            Log::Errors() << "--Error-- PMWIO(): Unable to open file: " << path << " for reading."
                          << std::endl;
            _readOpen = false;
            return;
        }
        std::getline(_ifs, _line);
        if (_line.compare(0, kMagic.size(), kMagic) == 0) {
            _readOpen = true;
        } else {
            Log::Errors() << "--Error-- PMWIO(): Uncorrect format of matrix file: " << path
                          << std::endl;
            _readOpen = false;
            _ifs.close();
        }
    } else if (mode == kWrite) {
        _readOpen = false;
        _ofs.open(path, std::ios::out | std::ios::trunc);
        if (!_ofs.is_open()) {
            Log::Errors() << "--Error-- PMWIO(): Unable to open file " << path << " for writing."
                          << std::endl;
            _writeOpen = false;
            return;
        }
        _writeOpen = true;
        _ofs << "#Veldarine Motif Model" << std::endl;
        _ofs << "#" << std::endl;
        _NoteWriteState();
    } else {
        Log::Errors() << "--Error-- PMWIO(): Uncorrect type to open file " << path
                      << " Use READ=0 || WRITE=1" << std::endl;
        _readOpen = false;
        _writeOpen = false;
    }
}

PWMIO::~PWMIO() {
    Close();
}

void PWMIO::_NoteWriteState() {
    if (_writeOpen && !_ofs.good())
        _writeFailed = true;
}

PWMIO& PWMIO::Close() {
    if (_ifs.is_open())
        _ifs.close();
    if (_ofs.is_open()) {
        _NoteWriteState();
        _ofs.close();
        if (_ofs.fail())
            _writeFailed = true;
    }
    _readOpen = false;
    _writeOpen = false;
    return *this;
}

int PWMIO::WriteMatrix(PWM& matrix) {
    if (!_writeOpen || _ofs.fail()) {
        Log::Errors() << "--Error-- PWMIO::WriteMatrix(): File not open for writing" << std::endl;
        return -1;
    }
    const int W = matrix.Length();
    const std::string* id = matrix.GetID();
    _ofs << "#ID = " << (id != nullptr ? *id : std::string("box")) << std::endl;
    _ofs << "#Score = " << matrix.Score() << std::endl;
    _ofs << "#W = " << W << std::endl;
    _ofs << "#Consensus = " << matrix.GetConsensus() << std::endl;
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < 4; ++j)
            _ofs << matrix.GetValueAt(i, j) << "\t";
        _ofs << std::endl;
    }
    _ofs << std::endl;
    _NoteWriteState();
    return 1;
}

// Reads one matrix: header key lines in any order (the last of each kind wins), then one
// row line per position. Running out of file inside a matrix drops it and exhausts the
// reader. On return _line holds the first line after the rows.
std::unique_ptr<PWM> PWMIO::ReadMatrix() {
    if (!_readOpen || _ifs.fail() || _ifs.eof()) {
        _readOpen = false;
        return nullptr;
    }

    int W = 0;
    bool widthSeen = false;
    std::optional<std::string> id;
    std::optional<std::string> consensus;
    double score = 0;
    const std::array<double, 4> pseudoCounts = {kReadPseudoCount, kReadPseudoCount,
                                                kReadPseudoCount, kReadPseudoCount};

    // Any stream trouble counts as the end of the file, so a read error cannot loop forever.
    const auto atEnd = [this] { return !_ifs.good(); };

    std::string key;
    std::string value;
    while (IsKeyLine(_line)) {
        if (SplitKeyLine(_line, key, value)) {
            if (key == "#ID") {
                id = value;
            } else if (key == "#Consensus") {
                consensus = value;
            } else if (key == "#W") {
                W = ParseWidth(value);
                widthSeen = W >= 1;
            } else if (key == "#Score") {
                score = std::strtod(value.c_str(), nullptr);
            }
        }
        if (atEnd()) {
            _readOpen = false;
            widthSeen = false;
            break;
        }
        std::getline(_ifs, _line);
    }

    ValueRows rows;
    if (widthSeen) {
        rows.reserve(static_cast<std::size_t>(std::min(W, kRowReserveLimit)));
        for (int i = 0; i < W; ++i) {
            float a, c, g, t;
            if (std::sscanf(_line.c_str(), "%f%f%f%f", &a, &c, &g, &t) == 4) {
                rows.push_back({a, c, g, t});
            } else {
                Log::Errors() << "--Warning-- PWMIO::ReadMatrix(): line is not as expected: "
                              << _line << std::endl;
                // An unreadable position carries no information: after smoothing by the
                // pseudo-counts it becomes uniform.
                rows.push_back({0.0, 0.0, 0.0, 0.0});
            }
            if (atEnd()) {
                _readOpen = false;
                widthSeen = false;
                break;
            }
            std::getline(_ifs, _line);
        }
    }

    if (!id)
        id = "unknown";
    if (!widthSeen)
        return nullptr;
    auto matrix = std::make_unique<PWM>(W, rows, pseudoCounts);
    matrix->SetID(*id);
    if (consensus)
        matrix->SetConsensus(*consensus);
    matrix->SetScore(score);
    return matrix;
}
