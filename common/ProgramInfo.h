#pragma once

#include <string>

// Release and contact shown by the usage and version texts of both programs.
constexpr const char* kVersion = "3.2";
constexpr const char* kContact = "Questions and Remarks: <veldarine-support@example.org>";

// The version banner of a program on standard output: an empty line, the banner line, the
// version, the contact line and an empty line.
void PrintVersionBanner(const std::string& program);
// The closing lines of both usage texts: an empty line, the version, the contact line and an
// empty line.
void PrintUsageClosing();

// True when both paths name one file: the same text, the same path once made absolute and
// resolved (symbolic links, "..", "./"), or, for existing files, the same device and inode
// (hard links). Used to refuse an output that would overwrite an input.
bool SameFile(const std::string& a, const std::string& b);
