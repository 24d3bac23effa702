#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace fuzzsupport {

// A per-process folder for the files a target hands to the code under test. It is removed,
// with everything the programs wrote into it, when the process ends normally (libFuzzer
// ends with exit() after its runs or its time); a crash leaves it for inspection.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veldarine-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("veldarine fuzz target: cannot create a scratch folder");
            std::abort();
        }
        _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return _path; }

  private:
    std::string _path;
};

inline const std::string& ScratchDir() {
    static const ScratchFolder folder;
    return folder.Path();
}

inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Runs work with the scratch folder as the working folder, so that relative names the
// input makes up land there; the libFuzzer driver's own folder is restored afterwards (it
// reads its corpus by relative paths).
template <typename Work> void InScratchDir(Work work) {
    static char original[4096];
    if (getcwd(original, sizeof original) == nullptr || chdir(ScratchDir().c_str()) != 0)
        return;
    work();
    if (chdir(original) != 0)
        std::abort();
}

// Silences the programs' own chatter on the C++ streams; libFuzzer and the sanitizers
// report through their own channels. Standard input is made empty as well: a command line
// may name it ("-f -"), and a fuzzer started from a terminal or a pipe must not wait on it.
inline void MuteStreams() {
    static std::ofstream sink("/dev/null");
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    static const bool detached = [] {
        const int empty = open("/dev/null", O_RDONLY);
        const bool done = empty >= 0 && dup2(empty, STDIN_FILENO) == STDIN_FILENO;
        if (empty > STDIN_FILENO)
            close(empty);
        return done;
    }();
    (void)detached;
}

} // namespace fuzzsupport
