#pragma once

#include <optional>
#include <span>
#include <string>

// The motif collections shipped with the programs, named by a short name on the command line
// (--scan jaspar2024-vertebrates) instead of a path. They live in share/veldarine/motifs/
// beside the folder of the running program (bin/), where the build and `cmake --install` put
// them.
struct MotifCollection {
    const char* name;        // "jaspar2024-vertebrates"
    const char* file;        // relative to the collections' folder
    const char* description; // for the usage text and the README
};

std::span<const MotifCollection> MotifCollections();

// The path of the collection of this short name; absent when no collection has it.
std::optional<std::string> MotifCollectionPath(const std::string& name);

// What a motif file argument names: the path itself when it exists (a file of the user's is
// never hidden by a short name) or is standard input ("-"), else the collection of that
// name, else the path itself (whose reading then says why it cannot be opened).
std::string ResolveMotifSource(const std::string& path);
