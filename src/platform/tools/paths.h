// File-system questions the tools ask, with the system's own path rules
// (separators, roots, access checks). Joining paths and asking whether one
// exists are the library's own calls (platform/file_system.h).
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <string>

namespace logmgr {
namespace platform {
namespace tools {

bool isPathSeparator(char c);
// How many leading characters name the root a path starts from ("/", or on
// Windows "C:\", "\" or "\\server\share\"); 0 for a relative path.
std::size_t rootLength(const std::string& path);

// The path made absolute against the current directory; unchanged when it
// already is, or when the current directory cannot be read.
std::string absolutePath(const std::string& path);

bool isDirectory(const std::string& path);
// True when this process may create files in the directory.
bool isWritableDirectory(const std::string& path);
// True for a regular file this process may write to.
bool isWritableFile(const std::string& path);

// Creates one directory level (its parent must exist); true also when a
// directory of that name exists already. On failure `error` says why.
bool makeDirectory(const std::string& path, std::string& error);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
