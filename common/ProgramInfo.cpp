/*
 * Prints the version and contact texts on standard output, and decides whether two paths lead to
 * one file, asking the file system only when their texts differ.
 */
#include "ProgramInfo.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <system_error>

void PrintVersionBanner(const std::string& program) {
    std::cout << std::endl;
    std::cout << "Veldarine -- " << program << " (stand-alone edition)" << std::endl;
    std::cout << "  Version " << kVersion << std::endl;
    std::cout << kContact << std::endl;
    std::cout << std::endl;
}

void PrintUsageClosing() {
    std::cout << std::endl;
    std::cout << "Version " << kVersion << std::endl;
    std::cout << kContact << std::endl;
    std::cout << std::endl;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    // With error codes weakly_canonical reports a failure instead of throwing it; the inode check
    // then decides.
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path resolvedA = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path resolvedB = std::filesystem::weakly_canonical(b, errorB);
    if (!errorA && !errorB && resolvedA == resolvedB)
        return true;
    // Hard links keep distinct canonical paths. Inode numbers repeat across devices, so both must
    // match; a path that stat cannot reach counts as different.
    struct stat statA {};
    struct stat statB {};
    return stat(a.c_str(), &statA) == 0 && stat(b.c_str(), &statB) == 0 &&
           statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}
