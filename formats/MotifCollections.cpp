#include "MotifCollections.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

const MotifCollection kCollections[] = {
    {"jaspar2024-vertebrates", "jaspar2024/JASPAR2024_CORE_vertebrates_non-redundant.transfac",
     "JASPAR 2024 CORE vertebrates, non-redundant"},
    {"jaspar2024-plants", "jaspar2024/JASPAR2024_CORE_plants_non-redundant.transfac",
     "JASPAR 2024 CORE plants, non-redundant"},
    {"jaspar2024-insects", "jaspar2024/JASPAR2024_CORE_insects_non-redundant.transfac",
     "JASPAR 2024 CORE insects, non-redundant"},
    {"jaspar2024-fungi", "jaspar2024/JASPAR2024_CORE_fungi_non-redundant.transfac",
     "JASPAR 2024 CORE fungi, non-redundant"},
    {"jaspar2024-nematodes", "jaspar2024/JASPAR2024_CORE_nematodes_non-redundant.transfac",
     "JASPAR 2024 CORE nematodes, non-redundant"},
    {"jaspar2024-urochordates", "jaspar2024/JASPAR2024_CORE_urochordates_non-redundant.transfac",
     "JASPAR 2024 CORE urochordates, non-redundant"},
};

// share/veldarine/motifs beside the running program's folder; empty when the program's own
// path cannot be read.
std::filesystem::path CollectionsFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    return program.parent_path().parent_path() / "share" / "veldarine" / "motifs";
}

} // namespace

std::span<const MotifCollection> MotifCollections() {
    return kCollections;
}

std::optional<std::string> MotifCollectionPath(const std::string& name) {
    for (const MotifCollection& collection : kCollections) {
        if (name != collection.name)
            continue;
        const std::filesystem::path folder = CollectionsFolder();
        if (folder.empty())
            return std::nullopt;
        return (folder / collection.file).string();
    }
    return std::nullopt;
}

std::string ResolveMotifSource(const std::string& path) {
    std::error_code error;
    if (path == "-" || std::filesystem::exists(path, error))
        return path;
    return MotifCollectionPath(path).value_or(path);
}
