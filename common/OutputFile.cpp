#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>

namespace {

// Temporary files to remove if a signal ends the program: fixed storage, so that the
// handler touches nothing but async-signal-safe calls. Room for a logo folder of a hundred
// motifs (two files each) beside the other outputs; a file past that is still removed when
// its object goes, only not on a signal. Pages never written cost no memory.
constexpr int kSlots = 256;
constexpr int kPathLength = 4096;
char pendingPaths[kSlots][kPathLength];
volatile std::sig_atomic_t pendingUsed[kSlots];
std::mutex slotsMutex;

extern "C" void RemovePendingAndResignal(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i])
            unlink(pendingPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Every signal whose default action ends the program while a file may be pending: an
// interruption (SIGINT, SIGTERM, SIGHUP, SIGQUIT), a reader of the log or the output that
// went away (SIGPIPE, as in "... 2>&1 | head -1"), a file size limit (SIGXFSZ). A signal the
// program was started with ignored stays ignored (nohup, "trap '' PIPE"): its writes then
// fail and are reported like any other failed write.
void InstallHandlersOnce() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = RemovePendingAndResignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
            struct sigaction inherited {};
            if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
                continue;
            sigaction(signal, &action, nullptr);
        }
    });
}

int Register(const std::string& path) {
    if (path.size() + 1 > static_cast<std::size_t>(kPathLength))
        return -1;
    std::lock_guard<std::mutex> lock(slotsMutex);
    for (int i = 0; i < kSlots; ++i) {
        if (!pendingUsed[i]) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void Unregister(int slot) {
    if (slot < 0)
        return;
    std::lock_guard<std::mutex> lock(slotsMutex);
    pendingUsed[slot] = 0;
}

} // namespace

OutputFile::OutputFile(std::string path) : _path(std::move(path)) {
    struct stat status {};
    if (stat(_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return; // a device, a pipe, a folder: written (or refused) directly
    const std::size_t slash = _path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : _path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? _path : _path.substr(slash + 1);
    std::string pattern =
        (slash == std::string::npos ? std::string() : folder) + "." + name + ".part-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return;
    // A finished file gets the permissions a plain new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    close(descriptor);
    _temporary = pattern;
    InstallHandlersOnce();
    _slot = Register(_temporary);
}

OutputFile::~OutputFile() {
    if (!_temporary.empty() && !_committed)
        unlink(_temporary.c_str());
    Unregister(_slot);
}

std::string OutputFile::LeftBehind() const {
    if (_temporary.empty())
        return "it is incomplete";
    struct stat status {};
    if (stat(_path.c_str(), &status) == 0)
        return "an earlier file of that name was left as it was";
    return "no file was left there";
}

bool OutputFile::Commit() {
    if (_temporary.empty() || _committed)
        return true;
    if (std::rename(_temporary.c_str(), _path.c_str()) != 0) {
        std::cerr << "Error: could not move the finished " << _path << " into place ("
                  << std::strerror(errno) << ")." << std::endl;
        return false;
    }
    _committed = true;
    Unregister(_slot);
    _slot = -1;
    return true;
}
