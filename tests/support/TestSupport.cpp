#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

std::string Slurp(int fd) {
    std::string text;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

} // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args) {
    // Output goes to temporary files rather than pipes, so a chatty child never blocks.
    char outName[] = "/tmp/veldarine-out-XXXXXX";
    char errName[] = "/tmp/veldarine-err-XXXXXX";
    // mkstemp fills in the X's in place, so the names must be writable arrays; unlink needs the
    // finished names later.
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("cannot create capture files");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    std::vector<char*> argv;
    // posix_spawn wants non-const pointers. They point into program and args, which outlive the
    // call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    RunResult result;
    // This variant does not search PATH, so program must be a path. Failure comes back as the
    // return value.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);

    // The child's duplicated descriptors share their file offset with these, so after its output
    // the offset stands at the end and must be rewound before reading.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    result.out = Slurp(outFd);
    result.err = Slurp(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return result;
}

std::string Dunsoral() {
    return DUNSORAL_PATH;
}
std::string Plovane() {
    return PLOVANE_PATH;
}
std::string SourcePath(const std::string& relative) {
    return std::string(VELDARINE_SOURCE_DIR) + "/" + relative;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends and compressed bytes unchanged. A file that cannot be opened
    // yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veldarine-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    _path = pattern;
}

TempDir::~TempDir() {
    // The error-code overloads keep the destructor from throwing. Owner permissions are restored
    // first, so a folder a test made read-only can still be emptied.
    std::error_code ignored;
    std::filesystem::permissions(_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(_path, ignored);
}

CaptureStream::CaptureStream(std::ostream& stream) : _stream(stream), _saved(stream.rdbuf()) {
    _stream.rdbuf(_buffer.rdbuf());
}

CaptureStream::~CaptureStream() {
    // Runs before _buffer is destroyed, so the stream never points at a dead buffer.
    _stream.rdbuf(_saved);
}

std::string CaptureStream::Text() const {
    return _buffer.str();
}

} // namespace testsupport

std::string testsupport::Gzip(const std::string& text) {
    z_stream zs{};
    // Adding 16 to the 15 window bits selects a gzip wrapper instead of a zlib one.
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, text.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // The output was sized from deflateBound, so a single call must finish the stream.
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<std::string> testsupport::Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> testsupport::Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    // Empty fields between tabs are kept, but a trailing one is not: "a\t\tb" gives three fields,
    // "a\t" one.
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

std::string testsupport::ProgramPath(const std::string& program) {
    const RunResult found = Run("/bin/sh", {"-c", "command -v \"$0\"", program});
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

std::string testsupport::ReverseComplement(const std::string& letters) {
    std::string reversed(letters.rbegin(), letters.rend());
    const std::string from = "ACGTacgtNn";
    const std::string to = "TGCAtgcaNn";
    for (char& c : reversed)
        c = to[from.find(c)];
    return reversed;
}
