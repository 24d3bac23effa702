#include "ProgramInfo.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path resolvedA = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path resolvedB = std::filesystem::weakly_canonical(b, errorB);
    if (!errorA && !errorB && resolvedA == resolvedB)
        return true;
    struct stat statA {};
    struct stat statB {};
    return stat(a.c_str(), &statA) == 0 && stat(b.c_str(), &statB) == 0 &&
           statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}
