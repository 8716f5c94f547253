/*
 * Sets or clears one inode flag by reading the file's flag word with FS_IOC_GETFLAGS, changing
 * only the requested bit and writing the whole word back with FS_IOC_SETFLAGS.
 */
#include "support/file_attributes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool setInodeFlag(const std::string& path, int flag, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Other flags already set on the file are kept; only `flag` is added or removed.
        flags = on ? (flags | flag) : (flags & ~flag);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool setImmutable(const std::string& path, bool on) {
    return setInodeFlag(path, FS_IMMUTABLE_FL, on);
}

bool setAppendOnly(const std::string& path, bool on) {
    return setInodeFlag(path, FS_APPEND_FL, on);
}

}  // namespace testsupport
