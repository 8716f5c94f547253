// Paths with Windows rules: '\' and '/' both separate, a root is a drive
// ("C:\"), the current drive's root ("\") or a share ("\\server\share\"),
// and access is checked by opening, since attributes say little about it.
#include "platform/tools/paths.h"

#include <windows.h>

#include <vector>

#include "error_text.h"
#include "platform/file_system.h"

namespace logmgr {
namespace platform {
namespace tools {

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool hasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// "\\server\share\": the two names after the leading pair of separators.
std::size_t shareRootLength(const std::string& path) {
    std::size_t end = 2;
    for (int names = 0; names < 2 && end < path.size(); ++names) {
        while (end < path.size() && !isPathSeparator(path[end])) ++end;
        if (end < path.size()) ++end;
    }
    return end;
}

bool attributesOf(const std::string& path, DWORD& attributes) {
    attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t rootLength(const std::string& path) {
    if (hasDrive(path)) return path.size() > 2 && isPathSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]))
        return shareRootLength(path);
    return !path.empty() && isPathSeparator(path[0]) ? 1 : 0;
}

// A path with a drive and its root, or a share, is kept as written; the
// system resolves the rest, drive-relative forms ("C:x", "\x") included.
std::string absolutePath(const std::string& path) {
    std::size_t root = rootLength(path);
    if ((hasDrive(path) && root == 3) || (root >= 2 && !hasDrive(path))) return path;
    std::string given = path.empty() ? "." : path;
    DWORD size = GetFullPathNameA(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::vector<char> buffer(size);
    DWORD length = GetFullPathNameA(given.c_str(), size, buffer.data(), nullptr);
    if (length == 0 || length >= size) return path;
    return std::string(buffer.data(), length);
}

bool isDirectory(const std::string& path) {
    DWORD attributes;
    return attributesOf(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The read-only attribute means nothing on a directory, and its access
// list is what counts: create a file there, which goes again on close.
bool isWritableDirectory(const std::string& path) {
    if (!isDirectory(path)) return false;
    std::string probe = logmgr::platform::joinPath(
        path, "logmgrd-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp");
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Opening for appending changes nothing in the file; sharing everything
// lets it succeed while the service holds the file open.
bool isWritableFile(const std::string& path) {
    DWORD attributes;
    if (!attributesOf(path, attributes)) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))
        return false;
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool makeDirectory(const std::string& path, std::string& error) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    DWORD code = GetLastError();
    // Another process may have made it meanwhile.
    if (code == ERROR_ALREADY_EXISTS && isDirectory(path)) return true;
    error = errorText(code);
    return false;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
