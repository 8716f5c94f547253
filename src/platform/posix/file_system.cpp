/*
 * POSIX file operations that return true on success and leave errno for lastErrorNumber() to read.
 * copyFile streams into a temporary sibling and renames it into place, and shrinkFile cuts bytes
 * off a file's end.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/fd_io.h"

namespace logmgr {
namespace platform {

const char kPathSeparator[] = "/";

std::string joinPath(const std::string& directory, const std::string& name) {
    // No separator is collapsed: "/a/" and "b" give "/a//b".
    return directory + kPathSeparator + name;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A path that already exists fails with EEXIST.
bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

namespace {

bool copyContent(int in, int out) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Each chunk of up to 64 KiB goes to writeAll before the next read, and a read of 0 ends
        // the copy.
        if (!writeAll(out, buffer, static_cast<size_t>(n))) return false;
    }
}

}  // namespace

bool copyFile(const std::string& src, const std::string& dst) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Copy into a temporary name and rename it over dst, so a failed copy
    // never leaves a truncated file under the backup's name.
    std::string temporary = dst + ".tmp";
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyContent(in, out);
    // fsync and close are called before `&& ok`, so they run even after a failed copy and the
    // descriptor is always closed; syncing first puts the data on disk before the rename makes it
    // visible as dst.
    ok = (::fsync(out) == 0) && ok;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (ok) ok = ::rename(temporary.c_str(), dst.c_str()) == 0;
    // Also removes the temporary when the rename itself failed.
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool renameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool createEmptyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool shrinkFile(const std::string& path, long long bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool ok = ::fstat(fd, &status) == 0 && bytes >= 0 && bytes <= status.st_size;
    // Keeps all but the last `bytes`: a 100-byte file with bytes 30 becomes 70 bytes long.
    // Negative or larger counts fail and leave the file as it was.
    if (ok) ok = ::ftruncate(fd, status.st_size - static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    return ok;
}

int lastErrorNumber() { return errno; }

}  // namespace platform
}  // namespace logmgr
