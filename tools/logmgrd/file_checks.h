// The few file-system questions logmgrd asks before and after start-up.
#pragma once

#include <string>

namespace logmgrd {

// The path made absolute against the current directory; unchanged when it
// already is, or when the current directory cannot be read.
std::string absolutePath(const std::string& path);

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// True when this process may create files in the directory.
bool isWritableDirectory(const std::string& path);
// True for a regular file this process may write to.
bool isWritableFile(const std::string& path);
// The directory part of a path ("." when it has none).
std::string parentOf(const std::string& path);

// Creates the directory with every missing parent, as mkdir -p does. False,
// with the reason in `error`, when it cannot.
bool makeDirectories(const std::string& path, std::string& error);

}  // namespace logmgrd
