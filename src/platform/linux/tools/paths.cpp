/*
 * Linux path helpers: building an absolute path from the working directory, and stat/access checks
 * on directories and files.
 */
#include "platform/tools/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace logmgr {
namespace platform {
namespace tools {

bool isPathSeparator(char c) { return c == '/'; }

// A root is a leading '/', so "/var" gives 1 and "var" gives 0.
std::size_t rootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return path;
    std::string cwd(buffer);
    if (path.empty() || path == ".") return cwd;
    // Avoids a doubled slash at the root: cwd "/" with "logs" gives "/logs", and cwd "/srv" gives
    // "/srv/logs". When getcwd fails, the path comes back unchanged.
    return (cwd == "/" ? std::string() : cwd) + "/" + path;
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isWritableDirectory(const std::string& path) {
    // Execute permission is needed too, since no entry can be made inside a directory without it.
    return isDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool isWritableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), W_OK) == 0;
}

bool makeDirectory(const std::string& path, std::string& error) {
    // Another process may have made it meanwhile.
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(path))) return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
