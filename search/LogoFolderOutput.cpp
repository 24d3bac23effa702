#include "LogoFolderOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "Diagnostic.h"
#include "Log.h"
#include "LogoWriter.h"
#include "OutputFile.h"

namespace {

// The path without the separators that may end it ("logos/" is the folder "logos").
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Takes a whole number written as the motif identifiers write it (no sign, no leading zero)
// off the front of text; false when there is none.
bool TakeNumber(std::string_view& text) {
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return false;
    std::size_t length = 1;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9')
        ++length;
    text.remove_prefix(length);
    return true;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

} // namespace

bool LogoFolderOutput::IsLogoFileName(const std::string& name) {
    // box_<run>_<motif>_<consensus>, <consensus> in the letters of a matrix's consensus, then
    // ".svg" or "_rc.svg". The consensus letters need no change to be a file name, so the
    // file's stem is the identifier itself.
    std::string_view text(name);
    if (!text.ends_with(".svg"))
        return false;
    text.remove_suffix(4);
    if (text.ends_with("_rc"))
        text.remove_suffix(3);
    if (!TakePrefix(text, "box_") || !TakeNumber(text) || !TakePrefix(text, "_") ||
        !TakeNumber(text) || !TakePrefix(text, "_") || text.empty())
        return false;
    return text.find_first_not_of("ACGTmrwsykn.") == std::string_view::npos;
}

LogoFolderOutput::~LogoFolderOutput() {
    if (_made && !_kept)
        rmdir(_folder.c_str()); // only when still empty
}

bool LogoFolderOutput::Open() {
    struct stat status {};
    if (stat(_folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            Report(Level::Error, "the logo folder (--logo) " + _folder +
                                     " is not a folder; give the path of a folder, or of one to "
                                     "be made");
            return false;
        }
    } else if (mkdir(_folder.c_str(), 0777) == 0) {
        _made = true;
    } else {
        const int error = errno;
        const std::string parent =
            std::filesystem::path(WithoutTrailingSeparators(_folder)).parent_path().string();
        const std::string what = "cannot make the logo folder (--logo) " + _folder;
        if (error == ENOENT && !parent.empty())
            Report(Level::Error, what,
                   "the folder " + parent + " does not exist; make it first or correct the path");
        else
            Report(Level::Error, what, SystemReason(error));
        return false;
    }
    // A folder may exist and still take no file (no permission, a read-only file system).
    std::string probe = (std::filesystem::path(_folder) / ".logo-probe-XXXXXX").string();
    const int descriptor = mkstemp(probe.data());
    if (descriptor < 0) {
        Report(Level::Error, "cannot write in the logo folder (--logo) " + _folder,
               SystemReason(errno));
        return false;
    }
    close(descriptor);
    unlink(probe.c_str());
    return true;
}

bool LogoFolderOutput::Finish(const SearchReport& report) {
    const LogoWriter logos(LogoWriter::Reference::Background, report.backgroundFrequencies);
    const std::filesystem::path folder(_folder);
    // Every logo written before any is moved into place: a full disk is found while the
    // folder still holds only what it held.
    std::vector<std::unique_ptr<OutputFile>> files;
    std::set<std::string> names;
    for (const SearchReport::Motif& motif : report.motifs) {
        for (bool reverse : {false, true}) {
            const std::string name = LogoWriter::FileName(motif.id, reverse);
            names.insert(name);
            files.push_back(std::make_unique<OutputFile>((folder / name).string()));
            const OutputFile& file = *files.back();
            bool written;
            {
                std::ofstream out(file.WritePath(), std::ios::binary | std::ios::trunc);
                written = out && logos.Write(motif, reverse, out);
                out.close();
                written = written && !out.fail();
            }
            if (!written) {
                Report(Level::Error,
                       "writing the logo " + file.Path() +
                           " failed; no logo of this search was moved into place" +
                           (_made ? "" : ", the files in " + _folder + " were left as they were"));
                return false;
            }
        }
    }
    _kept = true;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k]->Commit()) {
            Report(Level::Error, "writing the logos to " + _folder + " failed",
                   std::to_string(k) + " of " + std::to_string(files.size()) +
                       " were moved into place; the other files there were left as they were");
            return false;
        }
    }

    // The logos of motifs this search did not report, left by an earlier search. Listed
    // first, removed after: a folder is not changed while it is read.
    std::vector<std::filesystem::path> earlier;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (names.count(name) == 0 && IsLogoFileName(name) &&
            entry->symlink_status(error).type() == std::filesystem::file_type::regular)
            earlier.push_back(entry->path());
    }
    if (error) {
        Report(Level::Warning,
               "cannot read the logo folder " + _folder +
                   " to remove the logos of an earlier search",
               SystemReason(error.value()));
        return true;
    }
    int removed = 0;
    for (const std::filesystem::path& path : earlier) {
        if (std::filesystem::remove(path, error)) {
            ++removed;
        } else if (error) {
            Report(Level::Warning,
                   "cannot remove " + path.string() +
                       ", the logo of a motif this search did not report",
                   SystemReason(error.value()));
        }
    }
    if (removed > 0)
        Log::Stream() << "Removed " << removed << " logo file" << (removed == 1 ? "" : "s")
                      << " of motifs this search did not report from " << _folder
                      << " (left by an earlier search)." << std::endl;
    return true;
}
