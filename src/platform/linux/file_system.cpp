/*
 * POSIX versions of the library's file helpers and its append-only file handle. copyFile writes a
 * temporary sibling and renames it into place, and renameNoReplace prefers the kernel's atomic
 * no-replace rename. AppendFile owns one descriptor opened with O_APPEND; shrink, truncate and
 * isAt act on that descriptor and return false once it is closed.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/fd_io.h"

namespace logmgr {
namespace platform {

const char kLineEnd[] = "\n";
const char kPathSeparator[] = "/";

// No separator check is made, so a directory ending in '/' yields a doubled slash: "logs/" and "a"
// give "logs//a".
std::string joinPath(const std::string& directory, const std::string& name) {
    return directory + kPathSeparator + name;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Mode 0777 is narrowed by the process umask; an existing directory makes mkdir fail, so this
// returns false.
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
    // fsync runs before the rename so the renamed file's contents are on disk; a failed fsync or
    // close fails the copy, but each step still runs.
    ok = (::fsync(out) == 0) && ok;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (ok) ok = ::rename(temporary.c_str(), dst.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool renameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: only this process renames its files.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return !fileExists(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool createEmptyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

// Appends to names without clearing it first; entries come in readdir order, and a readdir error
// just ends the listing with true.
bool listDirectory(const std::string& directory, std::vector<std::string>& names) {
    DIR* stream = ::opendir(directory.c_str());
    if (!stream) return false;
    while (const dirent* entry = ::readdir(stream)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    return true;
}

AppendFile::~AppendFile() { close(); }

// Any previous descriptor is closed first, so a failed open leaves the object closed.
bool AppendFile::open(const std::string& path) {
    close();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle = fd;
    return true;
}

void AppendFile::close() {
    if (handle < 0) return;
    ::close(static_cast<int>(handle));
    handle = -1;
}

// Always -1: this back-end does not report where the last append landed.
long long AppendFile::landedOfLastAppend() const { return -1; }

// Returns the bytes written; a short count means a write failed or wrote nothing, or the file was
// closed.
std::size_t AppendFile::append(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size && handle >= 0) {
        ssize_t n = ::write(static_cast<int>(handle), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool AppendFile::shrink(std::size_t bytes) {
    if (handle < 0) return false;
    int fd = static_cast<int>(handle);
    struct stat status;
    // Removing more bytes than the file holds fails; shrinking a 100-byte file by 30 truncates it
    // to 70.
    if (::fstat(fd, &status) != 0 || static_cast<off_t>(bytes) > status.st_size) return false;
    return ::ftruncate(fd, status.st_size - static_cast<off_t>(bytes)) == 0;
}

bool AppendFile::truncate() { return handle >= 0 && ::ftruncate(static_cast<int>(handle), 0) == 0; }

bool AppendFile::isAt(const std::string& path) const {
    struct stat held;
    struct stat named;
    if (handle < 0 || ::fstat(static_cast<int>(handle), &held) != 0) return false;
    if (::stat(path.c_str(), &named) != 0) return false;
    // Same device and inode means the descriptor still refers to the file at path, so false tells
    // that the path was renamed, removed or replaced.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace platform
}  // namespace logmgr
