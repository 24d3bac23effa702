#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace fuzzsupport {

// A per-process scratch folder for the files a target hands to the code under test.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/veldarine-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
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
// report through their own channels.
inline void MuteStreams() {
    static std::ofstream sink("/dev/null");
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
}

} // namespace fuzzsupport
