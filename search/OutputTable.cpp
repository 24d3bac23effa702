#include "OutputTable.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "BedWriter.h"
#include "Diagnostic.h"
#include "EnrichmentTableWriter.h"
#include "Gff3Writer.h"
#include "HomerMotifWriter.h"
#include "HtmlReportWriter.h"
#include "JasparWriter.h"
#include "LogoFolderOutput.h"
#include "LogoWriter.h"
#include "MatchTableWriter.h"
#include "MemeMotifWriter.h"
#include "ProgramInfo.h"
#include "TransfacWriter.h"

namespace {

bool WriteMeme(const SearchReport& report, std::ostream& out) {
    return MemeMotifWriter().Write(report, out);
}
bool WriteJaspar(const SearchReport& report, std::ostream& out) {
    return JasparWriter().Write(report, out);
}
bool WriteTransfac(const SearchReport& report, std::ostream& out) {
    return TransfacWriter().Write(report, out);
}
bool WriteHomer(const SearchReport& report, std::ostream& out) {
    return HomerMotifWriter().Write(report, out);
}
bool WriteMatches(const SearchReport& report, std::ostream& out) {
    return MatchTableWriter().Write(report, out);
}
bool WriteEnrichment(const SearchReport& report, std::ostream& out) {
    return EnrichmentTableWriter().Write(report, out);
}
bool WriteGff3(const SearchReport& report, std::ostream& out) {
    return Gff3Writer().Write(report, out);
}
bool WriteBed(const SearchReport& report, std::ostream& out) {
    return BedWriter().Write(report, out);
}
void Gff3Begin(std::ostream& out) {
    Gff3Writer().WriteHeader(out);
}
bool Gff3Motif(const SearchReport& report, const SearchReport::Motif& motif, std::ostream& out) {
    return Gff3Writer().WriteMotif(report, motif, out);
}
bool BedMotif(const SearchReport& report, const SearchReport::Motif& motif, std::ostream& out) {
    return BedWriter().WriteMotif(report, motif, out);
}
// The report's logos are drawn against the background the motifs were searched with.
bool WriteHtml(const SearchReport& report, std::ostream& out) {
    const LogoWriter logos(LogoWriter::Reference::Background, report.backgroundFrequencies);
    return HtmlReportWriter(logos).Write(report, out);
}

using enum OutputUse;
using enum UsageSection;
using enum ReportReads;

// In the order messages check them and the usage text lists them.
const OutputRow kRows[] = {
    {'o',
     nullptr,
     "result file (-o)",
     Result,
     Results,
     "  -o <outFile>        Output file to write results (default stdout).",
     nullptr,
     EverySite,
     {}},
    {'m',
     nullptr,
     "matrix file (-m)",
     Matrix,
     Results,
     "  -m <matrixFile>     Output file to write retrieved motif models.",
     nullptr,
     EverySite,
     {}},
    {0,
     "meme",
     "MEME file (--meme)",
     Report,
     Formats,
     "  --meme, --jaspar, --transfac, --homer <file>   The motifs in that format.",
     WriteMeme,
     FirstSites,
     {}},
    {0, "jaspar", "JASPAR file (--jaspar)", Report, Formats, nullptr, WriteJaspar, FirstSites, {}},
    {0,
     "transfac",
     "TRANSFAC file (--transfac)",
     Report,
     Formats,
     nullptr,
     WriteTransfac,
     FirstSites,
     {}},
    {0, "homer", "HOMER file (--homer)", Report, Formats, nullptr, WriteHomer, EverySite, {}},
    {0,
     "gff3",
     "GFF3 file (--gff3)",
     Report,
     Formats,
     "  --gff3, --bed <file>  The sites, for genome browsers.",
     WriteGff3,
     MotifByMotif,
     {Gff3Begin, Gff3Motif}},
    {0,
     "bed",
     "BED file (--bed)",
     Report,
     Formats,
     nullptr,
     WriteBed,
     MotifByMotif,
     {nullptr, BedMotif}},
    {0,
     "html",
     "report (--html)",
     Report,
     Formats,
     "  --html <file>       A self-contained report; --logo <folder>: SVG logos.",
     WriteHtml,
     FirstSites,
     {}},
    {0, "logo", "logo folder (--logo)", Logos, Formats, nullptr, nullptr, EverySite, {}},
    {0,
     "matches",
     "table of matches (--matches)",
     Report,
     Formats,
     "  --compare <motifs>  Name each motif after the known motifs it resembles (a MEME,\n"
     "                      JASPAR, TRANSFAC or HOMER file; may be given again);\n"
     "                      --matches <file>: every match as a table.",
     WriteMatches,
     FirstSites,
     {}},
    {0,
     "enrichment",
     "enrichment table (--enrichment)",
     Report,
     Scanning,
     "  --enrichment <file> Every motif ranked by the enrichment of sequences with a site\n"
     "                      over the control (threshold chosen per motif), as a table.",
     WriteEnrichment,
     Ranking,
     {}},
    {0,
     "shard-out",
     "shard file (--shard-out)",
     Shard,
     Discovery,
     "  --restart-range A-B --shard-out <file>\n"
     "                      Run restarts A to B only and write them to a shard file.",
     nullptr,
     EverySite,
     {}},
};

// stat follows symbolic links, so a link to a device counts as one too. A path that does not exist
// yet gives false and is then compared like an ordinary file.
bool IsCharacterDevice(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// The path made absolute and without the separators that may end it, so that paths that
// do not exist yet still compare: "logos/" and "./logos" name what "logos" names.
std::string Resolved(std::string path) {
    // Stopping at one character keeps the root "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code error;
    // This puts the current directory in front of a relative path but leaves "." and ".." inside
    // it and follows no links; "./logos" in /work becomes "/work/./logos". If the current
    // directory cannot be read, the trimmed path is compared as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

bool SamePath(const std::string& a, const std::string& b) {
    return SameFile(Resolved(a), Resolved(b));
}

// A file that the logo folder's output would replace or remove: one in that folder under
// the name of a logo.
bool IsInLogoFolder(const std::string& file, const std::string& folder) {
    const std::filesystem::path path(file);
    if (!LogoFolderOutput::IsLogoFileName(path.filename().string()))
        return false;
    const std::string parent = path.parent_path().string();
    // A bare file name has an empty parent path, which means the current directory, hence the ".".
    return SamePath(parent.empty() ? "." : parent, folder);
}

} // namespace

std::span<const OutputRow> OutputRows() {
    return kRows;
}

const OutputRow* OutputRowOfShortOption(int letter) {
    // Rows with only a long option hold 0 as their letter. Without the test against 0, a letter of
    // 0 would match the MEME row, the first of them.
    for (const OutputRow& row : kRows)
        if (row.shortOption != 0 && row.shortOption == letter)
            return &row;
    return nullptr;
}

void PrintOutputUsage(UsageSection section, std::ostream& out) {
    for (const OutputRow& row : kRows)
        if (row.section == section && row.usage != nullptr)
            out << row.usage << std::endl;
}

// One empty slot for each row, sized from the table, so that a new row needs no change here.
OutputPaths::OutputPaths() : _paths(std::size(kRows)) {}

const std::optional<std::string>& OutputPaths::Of(OutputUse use) const {
    // Static because a reference to it is returned and must outlive the call. It serves only a use
    // that has no row; a row without a path returns its own empty slot.
    static const std::optional<std::string> kNone;
    for (const OutputRow& row : kRows)
        if (row.use == use)
            return (*this)[row];
    return kNone;
}

bool OutputsAreSeparate(const OutputPaths& paths, const std::vector<NamedFile>& inputs) {
    std::vector<NamedFile> outputs;
    std::optional<std::size_t> logoFolder;
    for (const OutputRow& row : kRows) {
        if (paths[row] && !IsCharacterDevice(*paths[row])) {
            if (row.use == OutputUse::Logos)
                logoFolder = outputs.size();
            outputs.push_back({*paths[row], row.role});
        }
    }
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const NamedFile& input : inputs) {
            if (SamePath(outputs[k].path, input.path)) {
                ::Report(Level::Error, "the " + outputs[k].role + " " + outputs[k].path +
                                           " is the same file as the " + input.role + " " +
                                           input.path + "; refusing to overwrite it");
                return false;
            }
        }
        for (std::size_t l = 0; l < k; ++l) {
            if (SamePath(outputs[k].path, outputs[l].path)) {
                ::Report(Level::Error, "the " + outputs[l].role + " " + outputs[l].path +
                                           " and the " + outputs[k].role + " " + outputs[k].path +
                                           " are the same file; give them different names");
                return false;
            }
        }
    }
    if (!logoFolder)
        return true;
    // The logos are written over the files of their names, and those of motifs not reported
    // are removed: no input and no other output may be one of them.
    const NamedFile& folder = outputs[*logoFolder];
    std::vector<NamedFile> others = inputs;
    for (std::size_t k = 0; k < outputs.size(); ++k)
        if (k != *logoFolder)
            others.push_back(outputs[k]);
    for (const NamedFile& other : others) {
        if (IsInLogoFolder(other.path, folder.path)) {
            ::Report(Level::Error, "the " + other.role + " " + other.path + " lies in the " +
                                       folder.role + " " + folder.path +
                                       " under the name of a logo, which the search replaces or "
                                       "removes; give it another name");
            return false;
        }
    }
    return true;
}
