/*
 * Turns a Shard into line-based text and back, refusing input whose layout or figures do not fit.
 * Write emits a header, one block per candidate and a closing line; Read walks the same order, so
 * a change to one needs the matching change in the other. Reading goes through one Reader, which
 * keeps the position for messages, and one word stream refilled at each line. The first failure
 * ends Read with nothing, so a caller never gets a partly filled shard.
 */
#include "ShardFile.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr const char* kMagic = "#Veldarine discovery shard 1";
constexpr const char* kEnd = "#end";

// Hexadecimal notation loses no bits: 0.5 can come out as 0x1p-1, and strtod in ReadDouble turns
// that back into the same double, where a rounded decimal might not.
std::string Exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

void WriteRows(std::ostream& out, const char* name, const ProbabilityRows& rows) {
    out << name << " " << rows.size() << "\n";
    for (const auto& row : rows)
        out << Exact(row[0]) << " " << Exact(row[1]) << " " << Exact(row[2]) << " " << Exact(row[3])
            << "\n";
}

// Reads the words of a file line by line, knowing where it is for the messages.
class Reader {
  public:
    Reader(std::istream& in, const std::string& path) : _in(in), _path(path) {}

    bool Line(std::istringstream& words) {
        std::string line;
        if (!std::getline(_in, line))
            return Fail("the file ends too early");
        ++_number;
        // Reading the last word of a line can leave the end or failure flag set; without clearing
        // it, every extraction from the new line would fail.
        words.clear();
        words.str(line);
        return true;
    }
    // Consumes just the keyword, so the caller goes on extracting the values that follow it from
    // the same stream.
    bool Expect(std::istringstream& words, const char* key) {
        std::string word;
        if (!(words >> word) || word != key)
            return Fail(std::string("'") + key + "' expected");
        return true;
    }
    // The result is false on every call, which lets a check report and give up in one return
    // statement.
    bool Fail(const std::string& why) {
        std::cerr << "Error: " << _path << " is not a complete discovery shard (line " << _number
                  << ": " << why << ")." << std::endl;
        return false;
    }
    int Number() const { return _number; }

  private:
    std::istream& _in;
    // Held by reference, so the path and the stream must outlive the Reader.
    const std::string& _path;
    int _number = 0;
};

bool ReadDouble(std::istringstream& words, double& value) {
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    // The whole word has to be a number: for 0.5x, strtod stops at the x and the word is refused.
    // A figure too large for a double becomes infinity and fails the finite test.
    value = std::strtod(word.c_str(), &end);
    // A shard only ever holds finite figures: NaN or infinity is a damaged or forged file.
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

// How far a matrix row may sum from 1: the rows are written exactly, so only rounding of the
// computation that made them.
constexpr double kRowSumTolerance = 1e-9;

// Rows of four numbers after `name`: probabilities summing to 1, or (counts) numbers of at
// least 0.
bool ReadRows(Reader& reader, const char* name, bool probabilities, ProbabilityRows& rows) {
    std::istringstream words;
    if (!reader.Line(words) || !reader.Expect(words, name))
        return false;
    std::size_t count = 0;
    // Checked before the rows are allocated, so a damaged count cannot ask for huge memory. A
    // count of -1 wraps to a very large unsigned value and is refused here too.
    if (!(words >> count) || count > 10000)
        return reader.Fail(std::string("a row count after '") + name + "'");
    rows.assign(count, {0.0, 0.0, 0.0, 0.0});
    for (auto& row : rows) {
        if (!reader.Line(words))
            return false;
        double sum = 0.0;
        for (double& value : row) {
            if (!ReadDouble(words, value))
                return reader.Fail("four finite numbers");
            if (value < 0.0 || (probabilities && value > 1.0))
                return reader.Fail(probabilities ? "probabilities between 0 and 1"
                                                 : "counts of at least 0");
            sum += value;
        }
        // Four times 0.25 passes; 0.3 0.3 0.3 0.2 sums to 1.1 and is refused. Rows of counts skip
        // this, as their sums may be anything.
        if (probabilities && std::fabs(sum - 1.0) > kRowSumTolerance)
            return reader.Fail("a row of probabilities summing to 1");
    }
    return true;
}

} // namespace

// The candidates must be exactly the restarts first to last in ascending order, because Read
// counts through that range and refuses any other number.
bool ShardFile::Write(const Shard& shard, std::ostream& out) {
    char fingerprint[32];
    // Zero-padded to the fixed width Read insists on: 255 is written as 00000000000000ff.
    std::snprintf(fingerprint, sizeof fingerprint, "%016" PRIx64, shard.fingerprint);
    out << kMagic << "\n";
    out << "input " << fingerprint << "\n";
    out << "restarts " << shard.restarts << " range " << shard.first << " " << shard.last << "\n";
    for (const RestartCandidate& c : shard.candidates) {
        out << "restart " << c.restart.number << " " << c.restart.seed << " "
            << c.restart.sequencesSearched << " " << (c.found ? 1 : 0) << " " << c.phaseShift << " "
            << c.refined.rounds << "\n";
        out << "refined " << Exact(c.refined.fraction) << " " << Exact(c.refined.logLikelihoodRatio)
            << " " << Exact(c.controlLogLikelihoodRatio) << " " << Exact(c.excess) << "\n";
        out << "sites " << c.restart.sites.size();
        for (const SiteLocation& site : c.restart.sites)
            out << " " << site.sequence << " " << (site.forward ? '+' : '-') << " " << site.start;
        out << "\n";
        WriteRows(out, "matrix", c.refined.probabilities);
        WriteRows(out, "counts", c.refined.counts);
    }
    out << kEnd << "\n";
    // Flushing first lets an error in writing buffered text show in the stream state returned
    // below.
    out.flush();
    return static_cast<bool>(out);
}

std::optional<Shard> ShardFile::Read(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "Error: unable to read the discovery shard " << path << "." << std::endl;
        return std::nullopt;
    }
    Reader reader(in, path);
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
    // Checking length and digits first keeps stoull from throwing: 16 hexadecimal digits are never
    // empty and always fit 64 bits.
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
    // Range 4 to 6 means three blocks numbered 4, 5 and 6. A gap, a duplicate or a swapped block
    // fails the number comparison, so candidates[k] is restart first + k.
    for (int number = shard.first; number <= shard.last; ++number) {
        RestartCandidate c;
        int found = 0;
        if (!reader.Line(words) || !reader.Expect(words, "restart") ||
            !(words >> c.restart.number >> c.restart.seed >> c.restart.sequencesSearched >> found >>
              c.phaseShift >> c.refined.rounds) ||
            c.restart.number != number) {
            reader.Fail("restart " + std::to_string(number));
            return std::nullopt;
        }
        c.found = found != 0;
        if (!reader.Line(words) || !reader.Expect(words, "refined") ||
            !ReadDouble(words, c.refined.fraction) ||
            !ReadDouble(words, c.refined.logLikelihoodRatio) ||
            !ReadDouble(words, c.controlLogLikelihoodRatio) || !ReadDouble(words, c.excess) ||
            c.refined.fraction < 0.0 || c.refined.fraction > 1.0) {
            reader.Fail("four finite numbers after 'refined', the first between 0 and 1");
            return std::nullopt;
        }
        std::size_t sites = 0;
        if (!reader.Line(words) || !reader.Expect(words, "sites") || !(words >> sites)) {
            reader.Fail("a site count");
            return std::nullopt;
        }
        // Sites are appended as they are read, not reserved from the count, so a count larger than
        // the line holds fails at the first missing triple.
        for (std::size_t k = 0; k < sites; ++k) {
            SiteLocation site;
            char strand = 0;
            if (!(words >> site.sequence >> strand >> site.start) ||
                (strand != '+' && strand != '-')) {
                reader.Fail("sequence, strand and start of every site");
                return std::nullopt;
            }
            site.forward = strand == '+';
            c.restart.sites.push_back(site);
        }
        // ReadRows has already printed the reason when it fails, so nothing is added here.
        if (!ReadRows(reader, "matrix", true, c.refined.probabilities) ||
            !ReadRows(reader, "counts", false, c.refined.counts))
            return std::nullopt;
        shard.candidates.push_back(std::move(c));
    }
    if (!std::getline(in, line) || line != kEnd) {
        reader.Fail("the closing line is missing: the file was cut short");
        return std::nullopt;
    }
    return shard;
}
