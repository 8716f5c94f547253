// Linux keeps no settable creation time, so the library records its own in an
// extended attribute and falls back to what the kernel knows.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/file_system.h"

namespace logmgr {
namespace platform {

namespace {

const char kCreationAttribute[] = "user.logmgr.created";

// The recorded value, if the attribute is present and holds a decimal number.
bool readCreationAttribute(const std::string& path, long long& seconds) {
    char value[32];
    ssize_t size = ::getxattr(path.c_str(), kCreationAttribute, value, sizeof value - 1);
    if (size <= 0) return false;
    value[size] = '\0';
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(value, &end, 10);
    if (errno != 0 || end == value || *end != '\0') return false;
    seconds = parsed;
    return true;
}

// Birth time where the file system keeps one, else the modification time.
bool readKernelTimes(const std::string& path, long long& seconds) {
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) == 0) {
        if ((status.stx_mask & STATX_BTIME) && status.stx_btime.tv_sec != 0) {
            seconds = status.stx_btime.tv_sec;
            return true;
        }
        seconds = status.stx_mtime.tv_sec;
        return true;
    }
    if (errno != ENOSYS) return false;
    struct stat plain;
    if (::stat(path.c_str(), &plain) != 0) return false;
    seconds = plain.st_mtime;
    return true;
}

}  // namespace

bool readCreationTime(const std::string& path, long long& seconds) {
    if (readCreationAttribute(path, seconds)) return true;
    return readKernelTimes(path, seconds);
}

bool writeCreationTime(const std::string& path, long long seconds) {
    std::string value = std::to_string(seconds);
    return ::setxattr(path.c_str(), kCreationAttribute, value.data(), value.size(), 0) == 0;
}

}  // namespace platform
}  // namespace logmgr
