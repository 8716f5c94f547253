/*
 * parentOf finds a path's directory part without cutting into the platform's root. makeDirectories
 * uses it to create missing directories from the top down, as mkdir -p does, and stops at the
 * first one that cannot be made.
 */
#include "file_checks.h"

#include <algorithm>

namespace logmgrd {

namespace {

using logmgr::platform::tools::isPathSeparator;
using logmgr::platform::tools::rootLength;

// The scan runs from the end, and npos means the path has no separator at all.
std::string::size_type lastSeparator(const std::string& path) {
    for (std::string::size_type i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1])) return i - 1;
    return std::string::npos;
}

}  // namespace

std::string parentOf(const std::string& path) {
    std::string::size_type root = rootLength(path);
    std::string trimmed = path;
    // Trailing separators are dropped, but never below the root's length or one character. So
    // "/a/b/" is handled as "/a/b", while "/" stays "/".
    while (trimmed.size() > std::max<std::string::size_type>(root, 1) &&
           isPathSeparator(trimmed.back()))
        trimmed.pop_back();
    std::string::size_type slash = lastSeparator(trimmed);
    if (slash == std::string::npos) return root > 0 ? trimmed.substr(0, root) : ".";
    // When the last separator lies inside the root, the root itself is returned, so the parent of
    // a top-level entry is the root, not an empty string.
    return slash < root ? trimmed.substr(0, root) : trimmed.substr(0, slash);
}

bool makeDirectories(const std::string& path, std::string& error) {
    if (isDirectory(path)) return true;
    if (logmgr::platform::fileExists(path)) {
        error = path + " is not a directory";
        return false;
    }
    std::string parent = parentOf(path);
    // parent equals path for a root or ".", which ends the recursion; otherwise the parents are
    // created before this directory.
    if (parent != path && !makeDirectories(parent, error)) return false;
    std::string reason;
    if (logmgr::platform::tools::makeDirectory(path, reason)) return true;
    error = "cannot create " + path + ": " + reason;
    return false;
}

}  // namespace logmgrd
