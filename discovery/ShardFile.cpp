#include "ShardFile.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "RestartCodec.h"

namespace {

constexpr const char* kMagic = "#Veldarine discovery shard 1";
constexpr const char* kEnd = "#end";

} // namespace

bool ShardFile::Write(const Shard& shard, std::ostream& out) {
    char fingerprint[32];
    std::snprintf(fingerprint, sizeof fingerprint, "%016" PRIx64, shard.fingerprint);
    out << kMagic << "\n";
    out << "input " << fingerprint << "\n";
    out << "restarts " << shard.restarts << " range " << shard.first << " " << shard.last << "\n";
    for (const RestartCandidate& c : shard.candidates)
        RestartCodec::WriteBlock(out, c);
    out << kEnd << "\n";
    out.flush();
    return static_cast<bool>(out);
}

std::optional<Shard> ShardFile::Read(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "Error: unable to read the discovery shard " << path << "." << std::endl;
        return std::nullopt;
    }
    RestartCodec::Reader reader(in, [&path](int line, const std::string& why) {
        std::cerr << "Error: " << path << " is not a complete discovery shard (line " << line
                  << ": " << why << ")." << std::endl;
    });
    std::istringstream words;
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        reader.Fail("not a discovery shard of version 1");
        return std::nullopt;
    }
    Shard shard;
    if (!reader.Line(words) || !reader.Expect(words, "input"))
        return std::nullopt;
    std::string hex;
    if (!(words >> hex) || hex.size() != 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        reader.Fail("a fingerprint of 16 hexadecimal digits");
        return std::nullopt;
    }
    shard.fingerprint = std::stoull(hex, nullptr, 16);
    std::string word;
    if (!reader.Line(words) || !reader.Expect(words, "restarts") || !(words >> shard.restarts) ||
        !reader.Expect(words, "range") || !(words >> shard.first >> shard.last) ||
        shard.first < 1 || shard.last < shard.first || shard.last > shard.restarts ||
        shard.restarts > kMaxRestartsPerMotif) {
        reader.Fail("the number of restarts (at most " + std::to_string(kMaxRestartsPerMotif) +
                    ") and a range within it");
        return std::nullopt;
    }
    for (int number = shard.first; number <= shard.last; ++number) {
        RestartCandidate c;
        if (!RestartCodec::ReadBlock(reader, number, c))
            return std::nullopt;
        shard.candidates.push_back(std::move(c));
    }
    if (!std::getline(in, line) || line != kEnd) {
        reader.Fail("the closing line is missing: the file was cut short");
        return std::nullopt;
    }
    return shard;
}
