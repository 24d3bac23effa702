#include "MotifFileReader.h"

#include <map>

#include "HomerMotifReader.h"
#include "JasparMotifReader.h"
#include "Log.h"
#include "MemeMotifReader.h"
#include "MotifCollections.h"
#include "MotifFileLines.h"
#include "MotifRows.h"
#include "TransfacMotifReader.h"

namespace {

// recognises must only peek: a line it consumed would be lost to the next candidate and to read.
struct MotifFormat {
    const char* name;
    bool (*recognises)(MotifFileLines&);
    bool (*read)(MotifFileLines&, std::vector<KnownMotif>&);
};

// Tried in this order on the first line that is not blank. JASPAR comes after HOMER: both
// start a motif with a '>' line, and HOMER takes those whose rows are four probabilities.
constexpr MotifFormat kFormats[] = {
    {"MEME", MemeMotifReader::Recognises, MemeMotifReader::Read},
    {"MEME", MemeMotifReader::RecognisesBannerText, MemeMotifReader::ReadBannerText},
    {"TRANSFAC", TransfacMotifReader::Recognises, TransfacMotifReader::Read},
    {"HOMER", HomerMotifReader::Recognises, HomerMotifReader::Read},
    {"JASPAR", JasparMotifReader::Recognises, JasparMotifReader::Read},
};

// How much of an unrecognised first line the message shows.
constexpr std::size_t kShownBytes = 60;

// Maps each id to the index of its first motif and overwrites that with -1 once the id has been
// counted. For the ids A, B, A, A, B, the third motif counts A and supplies the two lines shown,
// the fourth is ignored and the fifth raises shared to 2, so the message adds "and 1 other id
// does".
void WarnOfSharedIds(const std::string& file, const std::vector<KnownMotif>& motifs) {
    std::map<std::string, int> firstOfId; // id -> index of its first motif
    int shared = 0;
    const KnownMotif* first = nullptr;
    const KnownMotif* second = nullptr;
    for (std::size_t i = 0; i < motifs.size(); ++i) {
        const auto [at, inserted] = firstOfId.emplace(motifs[i].id, static_cast<int>(i));
        if (inserted)
            continue;
        // Counted once per id, however often it recurs.
        if (at->second >= 0) {
            if (++shared == 1) {
                first = &motifs[at->second];
                second = &motifs[i];
            }
            at->second = -1;
        }
    }
    if (shared == 0)
        return;
    Log::Errors() << "Warning: " << file << ": the id " << first->id
                  << " names more than one motif (lines " << first->line << " and " << second->line
                  << ")";
    if (shared > 1)
        Log::Errors() << ", and " << shared - 1
                      << (shared == 2 ? " other id does" : " other ids do");
    Log::Errors() << "; all are kept, told apart by their lines." << std::endl;
}

} // namespace

std::optional<std::vector<KnownMotif>> MotifFileReader::Read(const std::string& path,
                                                             std::string* format) {
    MotifFileLines lines(ResolveMotifSource(path));
    if (!lines.IsOpen())
        return std::nullopt;
    bool any = false;
    while (lines.Next())
        if (!MotifRows::Trim(lines.Text()).empty()) {
            any = true;
            lines.Unread();
            break;
        }
    if (lines.Failed())
        return std::nullopt;
    if (!any) {
        lines.FailFile("the file holds no motif (it is empty).");
        return std::nullopt;
    }
    const MotifFormat* chosen = nullptr;
    for (const MotifFormat& candidate : kFormats)
        if (candidate.recognises(lines)) {
            chosen = &candidate;
            break;
        }
    if (lines.Failed())
        return std::nullopt;
    if (chosen == nullptr) {
        lines.Next();
        std::string shown(MotifRows::Trim(lines.Text()).substr(0, kShownBytes));
        lines.Fail("not a motif file of a format read here (MEME minimal text, JASPAR, "
                   "TRANSFAC or HOMER); the line reads: " +
                   shown + (shown.size() < MotifRows::Trim(lines.Text()).size() ? "..." : ""));
        return std::nullopt;
    }
    std::vector<KnownMotif> motifs;
    if (!chosen->read(lines, motifs) || lines.Failed())
        return std::nullopt;
    if (motifs.empty()) {
        lines.FailFile(std::string("the file holds no motif (read as ") + chosen->name + ").");
        return std::nullopt;
    }
    for (KnownMotif& motif : motifs)
        motif.file = lines.Name();
    WarnOfSharedIds(lines.Name(), motifs);
    if (format != nullptr)
        *format = chosen->name;
    return motifs;
}
