#include "GenomeFasta.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <htslib/bgzf.h>
#include <htslib/faidx.h>
#include <htslib/hts_log.h>

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// htslib writes its own messages to standard error; the program speaks with one voice, so
// they are held back while it works and its failures are told in our words.
class QuietHtslib {
  public:
    QuietHtslib() : _level(hts_get_log_level()) { hts_set_log_level(HTS_LOG_OFF); }
    ~QuietHtslib() { hts_set_log_level(_level); }
    QuietHtslib(const QuietHtslib&) = delete;
    QuietHtslib& operator=(const QuietHtslib&) = delete;

  private:
    htsLogLevel _level;
};

// Why a file cannot be written there, or empty when it can: a file is made and removed at
// once (the index is made only where none exists, so nothing is lost). Asking the system
// beats access(2), which says yes to root on a read-only file system.
std::string WhyNotWritable(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (descriptor < 0)
        return SystemReason(errno);
    ::close(descriptor);
    ::unlink(path.c_str());
    return {};
}

// A record as an index lists it: name, length, then where its letters start in the file and
// how its lines are laid out (letters and bytes per line).
struct IndexRecord {
    Chromosome chromosome;
    long long offset = 0;
    long long lineLetters = 0;
    long long lineBytes = 0;
};

// The records of an index, from the file itself, as htslib gives lengths only as int.
std::optional<std::vector<IndexRecord>> IndexRecords(const std::string& indexPath) {
    std::ifstream input(indexPath);
    if (!input)
        return std::nullopt;
    std::vector<IndexRecord> records;
    std::string line;
    while (std::getline(input, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            return std::nullopt;
        long long numbers[4] = {};
        const char* at = line.c_str() + tab + 1;
        for (long long& number : numbers) {
            char* end = nullptr;
            number = std::strtoll(at, &end, 10);
            if (end == at || number < 0 || (*end != '\t' && *end != '\0'))
                return std::nullopt;
            at = *end == '\t' ? end + 1 : end;
        }
        IndexRecord record;
        record.chromosome = {line.substr(0, tab), numbers[0]};
        record.offset = numbers[1];
        record.lineLetters = numbers[2];
        record.lineBytes = numbers[3];
        records.push_back(std::move(record));
    }
    return records;
}

// Why an index does not describe this uncompressed genome, or empty when it does. An index
// left from an earlier version of the file (edited, regenerated, or another assembly under
// the same name) would hand out the letters of wrong places without a word, so every record
// is checked where the index puts it: its header line ('>' and its name) ends right before
// its letters, and its letters end within the file.
std::string IndexMismatch(const std::string& path, const std::vector<IndexRecord>& records) {
    struct stat info {};
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return "it cannot be read: " + SystemReason(errno);
    }
    const long long size = static_cast<long long>(info.st_size);
    // Only the end of each header line is read (one small read per record, so that an
    // assembly of many thousand contigs opens at once); a header with a description longer
    // than this is checked for its line end only.
    constexpr long long kHeaderBytesRead = 256;
    std::string before;
    std::string why;
    for (const IndexRecord& record : records) {
        const std::string& name = record.chromosome.name;
        const long long length = record.chromosome.length;
        bool fits = record.lineLetters > 0 && record.lineBytes >= record.lineLetters;
        if (fits) {
            const long long lines = length / record.lineLetters;
            const long long rest = length % record.lineLetters;
            fits = record.offset + lines * record.lineBytes + rest <= size &&
                   record.offset >= static_cast<long long>(name.size()) + 2;
        }
        if (fits) {
            const long long back = std::min(record.offset, kHeaderBytesRead);
            before.assign(static_cast<std::size_t>(back), '\0');
            fits = ::pread(descriptor, before.data(), static_cast<std::size_t>(back),
                           static_cast<off_t>(record.offset - back)) == back &&
                   before.back() == '\n';
            const std::size_t lineEnd = before.size() - 1;
            const std::size_t newline =
                lineEnd == 0 ? std::string::npos : before.find_last_of('\n', lineEnd - 1);
            const bool wholeHeader = newline != std::string::npos || back == record.offset;
            if (fits && wholeHeader) {
                const std::size_t header = newline == std::string::npos ? 0 : newline + 1;
                const std::string_view line(before.data() + header, lineEnd - header);
                const std::string_view title = line.substr(0, line.find_first_of(" \t\r"));
                fits =
                    title.size() == name.size() + 1 && title[0] == '>' && title.substr(1) == name;
            }
        }
        if (!fits) {
            why = "its index lists " + name +
                  " where the genome does not hold it (the index was made for another version "
                  "of the file); remove the index to have it made again";
            break;
        }
    }
    ::close(descriptor);
    return why;
}

std::array<char, 256> ComplementTable() {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<char>(c);
    const char* pairs[] = {"AT", "CG", "RY", "KM", "BV", "DH"};
    for (const char* pair : pairs)
        for (int lower = 0; lower < 2; ++lower) {
            const int offset = lower ? 'a' - 'A' : 0;
            const char x = static_cast<char>(pair[0] + offset);
            const char y = static_cast<char>(pair[1] + offset);
            table[static_cast<unsigned char>(x)] = y;
            table[static_cast<unsigned char>(y)] = x;
        }
    table['U'] = 'A';
    table['u'] = 'a';
    return table;
}

Diagnostic Refusal(const std::string& path, const std::string& why) {
    return {Level::Error, "cannot read genome " + path, why};
}

} // namespace

void ReverseComplement(std::string& letters) {
    static const std::array<char, 256> complement = ComplementTable();
    std::size_t i = 0;
    std::size_t j = letters.size();
    while (i < j) {
        --j;
        const char left = complement[static_cast<unsigned char>(letters[i])];
        letters[i] = complement[static_cast<unsigned char>(letters[j])];
        letters[j] = left;
        ++i;
    }
}

void GenomeFasta::CloseIndex::operator()(faidx_t* index) const {
    fai_destroy(index);
}

GenomeFasta::~GenomeFasta() = default;

GenomeFasta::Opening GenomeFasta::Open(const std::string& path, const std::string& indexPath) {
    Opening opening;
    QuietHtslib quiet;
    int compression = 0;
    {
        BGZF* file = bgzf_open(path.c_str(), "r");
        if (file == nullptr) {
            opening.refused = Refusal(path, SystemReason(errno ? errno : ENOENT));
            return opening;
        }
        compression = bgzf_compression(file);
        bgzf_close(file);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        opening.refused = Refusal(path, "the file is empty");
        return opening;
    }
    if (compression == 1) {
        opening.refused =
            Refusal(path, "it is compressed with plain gzip, which cannot be read at a position; "
                          "compress it with bgzip (BGZF blocks) or give it uncompressed");
        return opening;
    }
    auto genome = std::make_unique<GenomeFasta>(OpenKey{});
    genome->_path = path;
    genome->_indexPath = indexPath.empty() ? path + ".fai" : indexPath;
    const std::string gziPath = path + ".gzi";
    const bool bgzip = compression == 2;
    if (!Exists(genome->_indexPath) || (bgzip && !Exists(gziPath))) {
        std::vector<std::string> made{genome->_indexPath};
        if (bgzip)
            made.push_back(gziPath);
        for (const std::string& file : made) {
            if (Exists(file))
                continue;
            const std::string why = WhyNotWritable(file);
            if (!why.empty()) {
                opening.refused = {Level::Error, "cannot index genome " + path,
                                   "cannot write its index " + file + ": " + why +
                                       "; copy the genome where it can be written, or index "
                                       "it there beforehand"};
                return opening;
            }
        }
        // Built under temporary names and moved into place whole, so that a failure or a
        // second process indexing the same genome never leaves a half-written index, and an
        // index that was there is never removed.
        const std::string suffix = ".part-" + std::to_string(::getpid());
        const std::string indexPart = genome->_indexPath + suffix;
        const std::string gziPart = gziPath + suffix;
        const bool built =
            fai_build3(path.c_str(), indexPart.c_str(), bgzip ? gziPart.c_str() : nullptr) == 0;
        const bool placed =
            built &&
            (!bgzip || Exists(gziPath) || ::rename(gziPart.c_str(), gziPath.c_str()) == 0) &&
            (Exists(genome->_indexPath) ||
             ::rename(indexPart.c_str(), genome->_indexPath.c_str()) == 0);
        ::unlink(indexPart.c_str());
        ::unlink(gziPart.c_str());
        if (!built) {
            opening.refused = {Level::Error, "cannot index genome " + path,
                               "it is not a FASTA file whose records each have lines of one "
                               "length (the last shorter), as an index needs"};
            return opening;
        }
        if (!placed) {
            opening.refused = {Level::Error, "cannot index genome " + path,
                               "cannot move its index into place: " + SystemReason(errno)};
            return opening;
        }
        genome->_indexMade = true;
    }
    genome->_index.reset(
        fai_load3(path.c_str(), genome->_indexPath.c_str(), bgzip ? gziPath.c_str() : nullptr, 0));
    std::optional<std::vector<IndexRecord>> records = IndexRecords(genome->_indexPath);
    if (!genome->_index || !records) {
        opening.refused = Refusal(path, "its index " + genome->_indexPath +
                                            " cannot be read; remove it to have it made again");
        return opening;
    }
    if (records->empty()) {
        opening.refused = Refusal(path, "it holds no sequence");
        return opening;
    }
    // The offsets of a bgzip file's index count uncompressed bytes, checked only by reading
    // through the blocks; a plain file is checked record by record.
    if (!bgzip) {
        const std::string mismatch = IndexMismatch(path, *records);
        if (!mismatch.empty()) {
            opening.refused = Refusal(path, mismatch);
            return opening;
        }
    }
    for (IndexRecord& record : *records)
        genome->_chromosomes.push_back(std::move(record.chromosome));
    opening.genome = std::move(genome);
    return opening;
}

std::unordered_map<std::string, long long> GenomeFasta::Lengths() const {
    std::unordered_map<std::string, long long> lengths;
    lengths.reserve(_chromosomes.size());
    for (const Chromosome& chromosome : _chromosomes)
        lengths.emplace(chromosome.name, chromosome.length);
    return lengths;
}

Status GenomeFasta::Letters(const GenomeWindow& window, std::string& letters) const {
    letters.clear();
    if (window.start < 0 || window.end <= window.start)
        return Diagnostic{Level::Error, "cannot read " + window.Name() + " from " + _path,
                          "the window is empty"};
    hts_pos_t length = 0;
    char* fetched = nullptr;
    {
        QuietHtslib quiet;
        fetched = faidx_fetch_seq64(_index.get(), window.chromosome.c_str(), window.start,
                                    window.end - 1, &length);
    }
    if (fetched == nullptr || length != window.end - window.start) {
        std::free(fetched);
        return Diagnostic{Level::Error, "cannot read " + window.Name() + " from " + _path,
                          length == -2 ? "the genome holds no such chromosome"
                                       : "the window leaves its chromosome, or the read failed"};
    }
    letters.assign(fetched, static_cast<std::size_t>(length));
    std::free(fetched);
    if (window.reverse)
        ReverseComplement(letters);
    return std::nullopt;
}

std::vector<std::size_t> GenomeFasta::GenomeOrder(const std::vector<GenomeWindow>& windows) const {
    std::unordered_map<std::string, std::size_t> record;
    for (std::size_t k = 0; k < _chromosomes.size(); ++k)
        record.emplace(_chromosomes[k].name, k);
    std::vector<std::pair<std::size_t, long long>> places(windows.size());
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const auto found = record.find(windows[k].chromosome);
        places[k] = {found == record.end() ? _chromosomes.size() : found->second, windows[k].start};
    }
    std::vector<std::size_t> order(windows.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    return order;
}

Status GenomeFasta::Sequences(const std::vector<GenomeWindow>& windows,
                              std::vector<std::unique_ptr<SequenceObject>>& sequences) const {
    sequences.clear();
    std::vector<std::unique_ptr<SequenceObject>> cut(windows.size());
    std::string letters;
    for (const std::size_t k : GenomeOrder(windows)) {
        const GenomeWindow& window = windows[k];
        if (window.Length() > SequenceObject::kMaxLength)
            return Diagnostic{Level::Error, "cannot read " + window.Name() + " from " + _path,
                              "the window is longer than a search can index"};
        if (Status failed = Letters(window, letters))
            return failed;
        cut[k] = std::make_unique<SequenceObject>(letters);
        cut[k]->SetID(window.Name());
    }
    sequences = std::move(cut);
    return std::nullopt;
}
