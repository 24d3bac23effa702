#include "RestartCodec.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

constexpr const char* kJobMagic = "#Veldarine restart job 1";
constexpr const char* kResultMagic = "#Veldarine restart result 1";
constexpr const char* kEnd = "#end";

std::string Exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

std::string Hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

void WriteRows(std::ostream& out, const char* name, const ProbabilityRows& rows) {
    out << name << " " << rows.size() << "\n";
    for (const auto& row : rows)
        out << Exact(row[0]) << " " << Exact(row[1]) << " " << Exact(row[2]) << " " << Exact(row[3])
            << "\n";
}

bool ReadDouble(std::istringstream& words, double& value) {
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // Only finite figures are ever written: NaN or infinity is a damaged or forged text.
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

// How far a matrix row may sum from 1: the rows are written exactly, so only rounding of the
// computation that made them.
constexpr double kRowSumTolerance = 1e-9;

// Rows of four numbers after `name`: probabilities summing to 1, or (counts) numbers of at
// least 0.
bool ReadRows(RestartCodec::Reader& reader, const char* name, bool probabilities,
              ProbabilityRows& rows) {
    std::istringstream words;
    if (!reader.Line(words) || !reader.Expect(words, name))
        return false;
    std::size_t count = 0;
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
        if (probabilities && std::fabs(sum - 1.0) > kRowSumTolerance)
            return reader.Fail("a row of probabilities summing to 1");
    }
    return true;
}

// One line of text, whatever it held.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

bool ReadWord(RestartCodec::Reader& reader, std::string& word) {
    std::istringstream words;
    if (!reader.Line(words) || !reader.Expect(words, "word"))
        return false;
    if (!(words >> word))
        return reader.Fail("a word of the letters A, C, G, T and their IUPAC codes, or -");
    if (word == "-") {
        word.clear();
        return true;
    }
    if (word.find_first_not_of("ACGTMRSVWYHKDBN") != std::string::npos)
        return reader.Fail("a word of the letters A, C, G, T and their IUPAC codes, or -");
    return true;
}

bool ReadEnd(RestartCodec::Reader& reader) {
    std::string line;
    if (!std::getline(reader.In(), line) || line != kEnd)
        return reader.Fail("the closing line is missing: the text was cut short");
    return true;
}

// Decodes `text` with `read`, which starts after the first line, `magic`; the first failure
// says what was wrong.
template <typename Read>
Status Decode(const std::string& text, const char* magic, const char* what, Read&& read) {
    std::istringstream in(text);
    std::string firstFailure;
    RestartCodec::Reader reader(in, [&](int line, const std::string& why) {
        if (firstFailure.empty())
            firstFailure = "line " + std::to_string(line) + ": " + why;
    });
    std::string line;
    bool complete = false;
    if (!std::getline(in, line) || line != magic)
        reader.Fail(std::string("not ") + what + " of version 1");
    else
        complete = read(reader) && ReadEnd(reader);
    if (complete)
        return std::nullopt;
    return Diagnostic{Level::Error, std::string("cannot read ") + what, firstFailure};
}

} // namespace

bool RestartCodec::Reader::Line(std::istringstream& words) {
    std::string line;
    if (!std::getline(_in, line))
        return Fail("the file ends too early");
    ++_number;
    words.clear();
    words.str(line);
    return true;
}

bool RestartCodec::Reader::Expect(std::istringstream& words, const char* key) {
    std::string word;
    if (!(words >> word) || word != key)
        return Fail(std::string("'") + key + "' expected");
    return true;
}

bool RestartCodec::Reader::Fail(const std::string& why) {
    _failed(_number, why);
    return false;
}

void RestartCodec::WriteBlock(std::ostream& out, const RestartCandidate& c) {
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

bool RestartCodec::ReadBlock(Reader& reader, int number, RestartCandidate& c) {
    std::istringstream words;
    int found = 0;
    if (!reader.Line(words) || !reader.Expect(words, "restart") ||
        !(words >> c.restart.number >> c.restart.seed >> c.restart.sequencesSearched >> found >>
          c.phaseShift >> c.refined.rounds) ||
        c.restart.number != number)
        return reader.Fail("restart " + std::to_string(number));
    c.found = found != 0;
    if (!reader.Line(words) || !reader.Expect(words, "refined") ||
        !ReadDouble(words, c.refined.fraction) ||
        !ReadDouble(words, c.refined.logLikelihoodRatio) ||
        !ReadDouble(words, c.controlLogLikelihoodRatio) || !ReadDouble(words, c.excess) ||
        c.refined.fraction < 0.0 || c.refined.fraction > 1.0)
        return reader.Fail("four finite numbers after 'refined', the first between 0 and 1");
    std::size_t sites = 0;
    if (!reader.Line(words) || !reader.Expect(words, "sites") || !(words >> sites))
        return reader.Fail("a site count");
    for (std::size_t k = 0; k < sites; ++k) {
        SiteLocation site;
        char strand = 0;
        if (!(words >> site.sequence >> strand >> site.start) || (strand != '+' && strand != '-'))
            return reader.Fail("sequence, strand and start of every site");
        site.forward = strand == '+';
        c.restart.sites.push_back(site);
    }
    return ReadRows(reader, "matrix", true, c.refined.probabilities) &&
           ReadRows(reader, "counts", false, c.refined.counts);
}

std::string RestartCodec::EncodeJob(const RestartJob& job, std::uint64_t input) {
    std::ostringstream out;
    out << kJobMagic << "\n";
    out << "input " << Hex(input) << "\n";
    out << "job " << (job.kind == RestartJob::Kind::WordSeed ? "word" : "restart") << " "
        << job.motif << " " << job.search << " " << job.fold << " " << job.width << " "
        << job.restart << " " << job.seed << "\n";
    out << "word " << (job.word.empty() ? "-" : job.word) << "\n";
    WriteRows(out, "start", job.start);
    out << "closed " << job.ClosedSites().size();
    for (const SiteSpan& span : job.ClosedSites())
        out << " " << span.location.sequence << " " << (span.location.forward ? '+' : '-') << " "
            << span.location.start << " " << span.width;
    out << "\n" << kEnd << "\n";
    return out.str();
}

Status RestartCodec::DecodeJob(const std::string& text, RestartJob& job, std::uint64_t& input) {
    job = RestartJob{};
    return Decode(text, kJobMagic, "a restart job", [&](Reader& reader) {
        std::istringstream words;
        std::string hex;
        if (!reader.Line(words) || !reader.Expect(words, "input"))
            return false;
        if (!(words >> hex) || hex.size() != 16 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return reader.Fail("a fingerprint of 16 hexadecimal digits");
        input = std::stoull(hex, nullptr, 16);
        std::string kind;
        if (!reader.Line(words) || !reader.Expect(words, "job"))
            return false;
        if (!(words >> kind >> job.motif >> job.search >> job.fold >> job.width >> job.restart >>
              job.seed) ||
            (kind != "restart" && kind != "word") || job.motif < 1 || job.search < 0 ||
            job.fold < -1 || job.width < 1)
            return reader.Fail("the kind, motif, search, fold, width, restart and seed of a job");
        job.kind = kind == "word" ? RestartJob::Kind::WordSeed : RestartJob::Kind::Restart;
        if (!ReadWord(reader, job.word))
            return false;
        if (job.word.empty() != (job.kind == RestartJob::Kind::Restart))
            return reader.Fail("a word for a word seed, and none for a restart");
        if (!ReadRows(reader, "start", false, job.start))
            return false;
        std::size_t count = 0;
        if (!reader.Line(words) || !reader.Expect(words, "closed") || !(words >> count))
            return reader.Fail("a count of closed sites");
        auto closed = std::make_shared<std::vector<SiteSpan>>();
        for (std::size_t k = 0; k < count; ++k) {
            SiteSpan span;
            char strand = 0;
            if (!(words >> span.location.sequence >> strand >> span.location.start >> span.width) ||
                (strand != '+' && strand != '-'))
                return reader.Fail("sequence, strand, start and width of every closed site");
            span.location.forward = strand == '+';
            closed->push_back(span);
        }
        if (!closed->empty())
            job.closedSites = std::move(closed);
        return true;
    });
}

std::string RestartCodec::EncodeResult(const RestartCandidate& candidate) {
    std::ostringstream out;
    out << kResultMagic << "\n";
    WriteBlock(out, candidate);
    out << "word " << (candidate.seedWord.empty() ? "-" : candidate.seedWord) << "\n";
    out << "log " << candidate.restart.log.size() << "\n" << candidate.restart.log << "\n";
    out << kEnd << "\n";
    return out.str();
}

std::string RestartCodec::EncodeFailure(const Diagnostic& failure) {
    return std::string(kResultMagic) + "\nfailed " + OneLine(failure.what) + "\nwhy " +
           OneLine(failure.why) + "\n" + kEnd + "\n";
}

Status RestartCodec::DecodeResult(const std::string& text, const RestartJob& job,
                                  RestartCandidate& candidate) {
    candidate = RestartCandidate{};
    const std::string failed = std::string(kResultMagic) + "\nfailed ";
    if (text.compare(0, failed.size(), failed) == 0) {
        Diagnostic failure{Level::Error, "", ""};
        std::istringstream in(text.substr(failed.size()));
        std::string why;
        if (std::getline(in, failure.what) && std::getline(in, why) && why.rfind("why ", 0) == 0)
            failure.why = why.substr(4);
        return failure;
    }
    const bool seed = job.kind == RestartJob::Kind::WordSeed;
    return Decode(text, kResultMagic, "a restart result", [&](Reader& reader) {
        if (!ReadBlock(reader, seed ? 0 : job.restart, candidate) ||
            !ReadWord(reader, candidate.seedWord))
            return false;
        if (candidate.seedWord != (seed ? job.word : std::string()) ||
            (!seed && candidate.restart.seed != job.seed))
            return reader.Fail("the result of another job");
        std::istringstream words;
        std::size_t bytes = 0;
        if (!reader.Line(words) || !reader.Expect(words, "log") || !(words >> bytes) ||
            bytes > text.size())
            return reader.Fail("the size of the log");
        std::string& log = candidate.restart.log;
        log.resize(bytes);
        std::string rest;
        if (!reader.In().read(log.data(), static_cast<std::streamsize>(bytes)) ||
            !std::getline(reader.In(), rest) || !rest.empty())
            return reader.Fail("a log of the size given");
        return true;
    });
}
