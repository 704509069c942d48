/*
 * Replaces files whole and reads them back. A write goes to a temporary file beside the target, is
 * flushed to disk and only then renamed over it, so a reader finds either the old content or the
 * new.
 */
#include "engine/store/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
bool g_failBeforeRename = false;

// Reads errno, so it must be called before any close or unlink, which could overwrite it.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}
}  // namespace

void FailNextAtomicWriteBeforeRename() { g_failBeforeRename = true; }

bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    std::error_code ec;
    // An error here is not reported by itself; the open below then fails and gives the reason.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Being in the same folder keeps the rename within one file system, which an atomic
    // replacement needs.
    const std::filesystem::path tmp = file.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create " + tmp.string());
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            bool r = Fail(error, "cannot write " + tmp.string());
            ::close(fd);
            ::unlink(tmp.c_str());
            return r;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // Must come before the rename, or a power cut could leave the new name on unwritten data.
    if (::fsync(fd) != 0) {
        bool r = Fail(error, "cannot flush " + tmp.string());
        ::close(fd);
        ::unlink(tmp.c_str());
        return r;
    }
    ::close(fd);
    if (g_failBeforeRename) {
        g_failBeforeRename = false;
        // No system call failed here, so Fail needs an errno to describe. The temporary file
        // stays, as after a crash; the next write truncates it.
        errno = EIO;
        return Fail(error, "simulated failure before renaming " + tmp.string());
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        bool r = Fail(error, "cannot replace " + file.string());
        ::unlink(tmp.c_str());
        return r;
    }
    // Flush the folder too, so the rename itself survives a power cut.
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
