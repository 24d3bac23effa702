#pragma once

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Outcome of running a program to completion.
struct RunResult {
    int status = -1; // exit status, or -1 when killed by a signal
    int signal = 0;  // terminating signal, 0 when it exited
    std::string out; // standard output
    std::string err; // standard error
};

// Runs program with the given arguments (no shell), standard input from /dev/null,
// capturing both output streams.
RunResult Run(const std::string& program, const std::vector<std::string>& args);

std::string Dunsoral();
std::string Plovane();
// Path of a file of the source tree, e.g. "examples/crp0.fa".
std::string SourcePath(const std::string& relative);

std::string ReadFile(const std::filesystem::path& path);
// gzip-compressed bytes of a text, in one member.
std::string Gzip(const std::string& text);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The tab-separated fields of a line (of a result file, GFF3, BED or a table).
std::vector<std::string> Fields(const std::string& line);
// The path of a program on PATH; empty when it is not installed (tests that hand their files
// to an independent tool skip that check then).
std::string ProgramPath(const std::string& program);
// The reverse complement of letters (A, C, G, T in either case, N), case kept.
std::string ReverseComplement(const std::string& letters);

// A fresh folder removed when the object goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::string File(const std::string& name) const { return (_path / name).string(); }

  private:
    std::filesystem::path _path;
};

// Captures what a piece of code writes to std::cerr (and, optionally, std::cout).
class CaptureStream {
  public:
    explicit CaptureStream(std::ostream& stream);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;
    std::string Text() const;

  private:
    std::ostream& _stream;
    std::streambuf* _saved;
    std::ostringstream _buffer;
};

} // namespace testsupport
