#include "BackgroundIO.h"
#include "Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr const char* kMagic = "#Veldarine";
constexpr const char* kFirstLines = "#Veldarine Background Model v1.0\n#\n";

// Splits a line like the scan pattern "%s = %s": a key token, optional white space, '=',
// optional white space, a value token. Tokens are white-space-free runs of any length.
bool SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
    };
    auto token = [&](std::string& out) {
        const std::size_t begin = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        out.assign(line, begin, i - begin);
        return i > begin;
    };
    skip_space();
    if (!token(key))
        return false;
    skip_space();
    if (i >= line.size() || line[i] != '=')
        return false;
    ++i;
    skip_space();
    return token(value);
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Integer value of a token as atoi reads it, clamped to the int range.
int ParseInt(const std::string& token) {
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Frequencies and probabilities must be numbers from 0 to 1; anything else (not-a-number,
// infinities, negative values) would silently poison every score computed from the model.
bool IsProbability(float value) {
    return value >= 0.0f && value <= 1.0f;
}

void ReportNotAProbability(const std::string& line) {
    Log::Errors() << "--Error-- BackgroundIO::ReadBackgroundModel(): a value is not a probability "
                     "(a number from 0 to 1) in the line:\n  "
                  << line << std::endl;
}

// Everything after the first lines: the declarations, then the three tables in the default
// format of the stream (six significant digits), which is what a reader of the file gets.
void WriteModel(std::ostream& out, const BackgroundModel& model) {
    const int order = model.GetOrder();
    const int rowCount = BackgroundRowCount(order);
    out << "#Order = " << order << '\n';
    out << "#Organism = " << (model.GetOrganism() ? *model.GetOrganism() : "unknown") << '\n';
    out << "#Sequences = " << (model.GetFileName() ? *model.GetFileName() : "not_defined") << '\n';
    out << "#Path = \n#\n\n#snf\n";
    for (int c = 0; c < 4; ++c)
        out << model.GetSnfValueAt(c) << '\t';
    out << "\n\n#oligo frequency\n";
    for (int r = 0; r < rowCount; ++r)
        out << model.GetOligoFrequencyValueAt(r) << '\n';
    out << "\n#transition matrix\n";
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < 4; ++c)
            out << model.GetTransitionMatrixValueAt(r, c) << '\t';
        out << '\n';
    }
    out << '\n';
}

} // namespace

BackgroundIO::BackgroundIO(const std::string& path, int mode) {
    if (mode == 0) {
        _writeOpen = false;
        _ifs.open(path);
        if (!_ifs.is_open()) {
            Log::Errors() << "--Error-- BackgroundIO::BackgroundIO() unable to open file: " << path
                          << " for reading!" << std::endl;
            _readOpen = false;
            return;
        }
        _OpenForReading(path);
    } else if (mode == 1) {
        _readOpen = false;
        _ofs.open(path, std::ios::out | std::ios::trunc);
        if (!_ofs.is_open()) {
            Log::Errors() << "--Error-- BackgroundIO(): Unable to open file for writing: " << path
                          << std::endl;
            _writeOpen = false;
            return;
        }
        _writeOpen = true;
        _ofs << kFirstLines;
    } else {
        Log::Errors() << "--Error-- BackgroundIO(): Uncorrect type to open file " << path
                      << ".  Use READ=0 -- WRITE=1\n"
                      << std::endl;
        _readOpen = false;
        _writeOpen = false;
    }
}

BackgroundIO::BackgroundIO(FromText, std::string text) : _text(std::move(text)), _input(&_text) {
    _OpenForReading("(model text)");
}

void BackgroundIO::_OpenForReading(const std::string& name) {
    _ReadLine();
    // A folder opens like a file but every read of it fails: report it like a file
    // that cannot be opened rather than as a file of the wrong format.
    if (_input->bad()) {
        Log::Errors() << "--Error-- BackgroundIO::BackgroundIO() unable to open file: " << name
                      << " for reading!" << std::endl;
        _readOpen = false;
        _ifs.close();
        return;
    }
    if (_line.compare(0, 10, kMagic) == 0 && _line.size() >= 10) {
        _readOpen = true;
        return;
    }
    Log::Errors() << "--Error-- BackgroundIO(): Uncorrect format of input file: " << name
                  << std::endl;
    Log::Errors() << "--Error-- BackgroundIO(): First line reads: \n" << _line << std::endl;
    _readOpen = false;
    _ifs.close();
}

std::string BackgroundIO::ModelText(const BackgroundModel& model) {
    std::ostringstream text;
    text << kFirstLines;
    WriteModel(text, model);
    return std::move(text).str();
}

std::unique_ptr<BackgroundModel> BackgroundIO::ReadModelText(std::string text) {
    BackgroundIO reader(FromText{}, std::move(text));
    return reader.ReadBackgroundModel();
}

BackgroundIO::~BackgroundIO() {
    Close();
}

void BackgroundIO::Close() {
    if (_readOpen && _input == &_ifs && !_ifs.fail())
        _ifs.close();
    if (_writeOpen && !_ofs.fail())
        _ofs.close();
    _readOpen = false;
    _writeOpen = false;
}

bool BackgroundIO::_ReadLine() {
    ++_lineNumber;
    if (!std::getline(*_input, _line)) {
        _line.clear();
        return false;
    }
    return true;
}

namespace {

constexpr const char* kReader = "--Error-- BackgroundIO::ReadBackgroundModel(): ";
constexpr int kFirstCapacity = 1 << 12;
// How far a transition row may sum from 1: values rounded by hand to three decimals pass,
// a row that does not describe a distribution does not.
constexpr double kRowSumTolerance = 1e-3;

bool IsNumberLine(const std::string& line) {
    float number;
    return std::sscanf(line.c_str(), "%f", &number) == 1;
}

} // namespace

std::unique_ptr<BackgroundModel> BackgroundIO::ReadBackgroundModel() {
    if (!_readOpen || _input->fail()) {
        Log::Errors()
            << "--Error-- BackgroundIO::ReadMatrix: Trying to read from file which is not "
               "open for reading\n"
            << std::flush;
        return nullptr;
    }

    int order = 0;
    int rowCount = 0;
    bool ok = true;
    // The line on which the order was declared and each section began; 0: not seen. A
    // second declaration or section would silently replace what the first one said.
    int orderLine = 0;
    int snfLine = 0, oligoLine = 0, transitionLine = 0;
    std::optional<std::string> organism;
    std::array<double, 4> snf{};
    std::vector<double> oligo;
    std::vector<std::array<double, 4>> transition;
    std::string key, value;
    // A line read just past the end of a section, still to be handled as any other line.
    bool pending = false;

    // Starts a section on the current line; false (with a message) when it is a repeat.
    auto startSection = [&](const char* name, int& firstLine) {
        if (firstLine != 0) {
            Log::Errors() << kReader << "line " << _lineNumber << " repeats the \"" << name
                          << "\" section that began on line " << firstLine << "." << std::endl;
            return false;
        }
        firstLine = _lineNumber;
        return true;
    };
    // A row that ends the file without a line end may be a number cut short: the builder
    // ends every line, and the file with an empty line.
    auto rowCutShort = [&](const char* name) {
        if (!_input->eof())
            return false;
        Log::Errors() << kReader << "line " << _lineNumber << ", a row of the \"" << name
                      << "\" section, ends the file without a line end: the file is cut "
                         "short:\n  "
                      << _line << std::endl;
        return true;
    };
    // Where a row of the oligo or transition section is missing or malformed.
    auto reportRow = [&](const char* name, int row, int firstLine) {
        Log::Errors() << kReader << "line " << _lineNumber << " should be row " << row + 1
                      << " of the \"" << name << "\" section that began on line " << firstLine
                      << " (order " << order << " needs " << rowCount << " rows)." << std::endl;
    };
    // After the last row of a section: a further row means the tables belong to another
    // order than the one declared. Any other line is handled by the main loop. (A negative
    // order declares the empty model, whatever follows.)
    auto sectionEnds = [&](const char* name, int rows, int firstLine) {
        if (!_input->good() || order < 0)
            return true;
        _ReadLine();
        if (IsNumberLine(_line)) {
            Log::Errors() << kReader << "line " << _lineNumber << " is one row more than the "
                          << rows << " of the \"" << name << "\" section that began on line "
                          << firstLine << " (order " << order << "): the tables do not match "
                          << "the declared order:\n  " << _line << std::endl;
            return false;
        }
        pending = true;
        return true;
    };

    // good() rather than !eof(): a read error ends the loop as the end of the file does.
    while (ok && (pending || _input->good())) {
        if (!pending)
            _ReadLine();
        pending = false;
        if (!_line.empty() && SplitKeyValue(_line, key, value)) {
            if (key == "#Order") {
                // Refused at once, whatever follows.
                if (orderLine != 0) {
                    Log::Errors() << kReader << "line " << _lineNumber
                                  << " declares the order again (first declared on line "
                                  << orderLine << "):\n  " << _line << std::endl;
                    ok = false;
                    break;
                }
                order = ParseInt(value);
                if (order > kMaxBackgroundOrder) {
                    Log::Errors()
                        << "--Error-- BackgroundIO::ReadBackgroundModel(): the file declares "
                           "order "
                        << order << ", above the largest supported order " << kMaxBackgroundOrder
                        << "." << std::endl;
                    ok = false;
                    break;
                }
                orderLine = _lineNumber;
                rowCount = BackgroundRowCount(order);
            } else if (key == "#Organism") {
                organism = value;
            }
        }
        if (orderLine == 0)
            continue;
        if (StartsWith(_line, "#snf")) {
            if (!startSection("#snf", snfLine)) {
                ok = false;
                break;
            }
            _ReadLine();
            float a, c, g, t;
            if (std::sscanf(_line.c_str(), "%f%f%f%f", &a, &c, &g, &t) == 4) {
                if (rowCutShort("#snf")) {
                    ok = false;
                } else if (!(IsProbability(a) && IsProbability(c) && IsProbability(g) &&
                             IsProbability(t))) {
                    ReportNotAProbability(_line);
                    ok = false;
                } else if (const double sum = static_cast<double>(a) + c + g + t;
                           std::fabs(sum - 1.0) > kRowSumTolerance) {
                    // The letter frequencies score every window's first letters and are the
                    // pseudo-counts of discovery's matrices: they must be a distribution too.
                    Log::Errors() << kReader << "the #snf row on line " << _lineNumber
                                  << " sums to " << sum
                                  << ", not 1: it is not a probability distribution:\n  " << _line
                                  << std::endl;
                    ok = false;
                }
                snf = {a, c, g, t};
                ok = ok && sectionEnds("#snf", 1, snfLine);
            } else {
                Log::Errors()
                    << "--Error-- BackgroundIO::ReadBackgroundModel(): Uncorrect format of "
                       "the input file while trying to extract SNF line:\n  "
                    << _line << std::endl;
                ok = false;
            }
        } else if (StartsWith(_line, "#oligo")) {
            if (!startSection("#oligo", oligoLine)) {
                ok = false;
                break;
            }
            // The tables grow with the rows actually read: a file that declares a high order
            // and then breaks off costs no more memory than it holds rows. (Row counts and
            // the first capacity are powers of two, so the full table ends at its size.)
            oligo.clear();
            oligo.reserve(std::min(rowCount, kFirstCapacity));
            for (int i = 0; i < rowCount; ++i) {
                _ReadLine();
                float frequency;
                if (std::sscanf(_line.c_str(), "%f", &frequency) != 1) {
                    Log::Errors()
                        << "--Error-- BackgroundIO::ReadBackgroundModel(): Uncorrect format "
                           "of the input file while trying to extract oligo frequency "
                           "line:\n"
                        << _line << std::flush;
                    Log::Errors() << "\n";
                    reportRow("#oligo", i, oligoLine);
                    ok = false;
                    break;
                }
                if (rowCutShort("#oligo")) {
                    ok = false;
                    break;
                }
                if (!IsProbability(frequency)) {
                    ReportNotAProbability(_line);
                    ok = false;
                    break;
                }
                oligo.push_back(frequency);
            }
            ok = ok && sectionEnds("#oligo", rowCount, oligoLine);
        } else if (StartsWith(_line, "#transition")) {
            if (!startSection("#transition", transitionLine)) {
                ok = false;
                break;
            }
            transition.clear();
            transition.reserve(std::min(rowCount, kFirstCapacity));
            for (int i = 0; i < rowCount; ++i) {
                _ReadLine();
                float a, c, g, t;
                if (std::sscanf(_line.c_str(), "%f %f %f %f", &a, &c, &g, &t) != 4) {
                    Log::Errors()
                        << "Error\n BackgroundIO::ReadBackgroundModel: Uncorrect format of "
                           "the input file while trying to extract transition matrix "
                           "line:\n   "
                        << _line << std::endl;
                    reportRow("#transition", i, transitionLine);
                    ok = false;
                    break;
                }
                if (rowCutShort("#transition")) {
                    ok = false;
                    break;
                }
                if (!(IsProbability(a) && IsProbability(c) && IsProbability(g) &&
                      IsProbability(t))) {
                    ReportNotAProbability(_line);
                    ok = false;
                    break;
                }
                const double sum = static_cast<double>(a) + c + g + t;
                if (std::fabs(sum - 1.0) > kRowSumTolerance) {
                    Log::Errors() << kReader << "the transition row on line " << _lineNumber
                                  << " sums to " << sum
                                  << ", not 1: it is not a probability distribution:\n  " << _line
                                  << std::endl;
                    ok = false;
                    break;
                }
                transition.push_back({a, c, g, t});
            }
            ok = ok && sectionEnds("#transition", rowCount, transitionLine);
        }
    }

    if (!ok)
        return nullptr;
    if (orderLine == 0) {
        Log::Errors() << "--Error-- BackgroundIO::ReadBackgroundModel(): no \"#Order\" line in the "
                         "file."
                      << std::endl;
        return nullptr;
    }
    const bool snfSeen = snfLine != 0, oligoSeen = oligoLine != 0,
               transitionSeen = transitionLine != 0;
    // A model with a section missing would score with made-up numbers: refuse it. A negative
    // order declares the empty model, which has no sections to miss.
    if (order >= 0 && !(snfSeen && oligoSeen && transitionSeen)) {
        Log::Errors() << "--Error-- BackgroundIO::ReadBackgroundModel(): the file lacks the "
                      << (!snfSeen     ? "\"#snf\""
                          : !oligoSeen ? "\"#oligo\""
                                       : "\"#transition\"")
                      << " section." << std::endl;
        return nullptr;
    }
    auto model = std::make_unique<BackgroundModel>(order, transition, oligo, snf);
    if (organism)
        model->SetOrganism(*organism);
    return model;
}

int BackgroundIO::WriteBackgroundModel(const BackgroundModel& model) {
    if (_ofs.fail() || !_writeOpen) {
        Log::Errors() << "--Error-- BackgroundIO::WriteBackgroundModel(): unable to write to file."
                      << std::endl;
        return 0;
    }
    WriteModel(_ofs, model);
    _ofs.flush();
    return _ofs.good() ? 1 : 0;
}
