// File system operations the library needs, behind one interface.
#pragma once

#include <string>

namespace logmgr {
namespace platform {

// The separator joined between a directory and a file name.
extern const char kPathSeparator[];

// directory + separator + name, taken unchanged (a trailing separator in the
// directory yields two in a row).
std::string joinPath(const std::string& directory, const std::string& name);

bool fileExists(const std::string& path);
// Creates one directory level; its parent must exist.
bool makeDirectory(const std::string& path);
// Copies src to dst, replacing dst; false on any failure (dst is then not
// left half-written under its own name).
bool copyFile(const std::string& src, const std::string& dst);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
// Creates the file empty, replacing any file of that name.
bool createEmptyFile(const std::string& path);
// Cuts the last `bytes` bytes off the end of the file.
bool shrinkFile(const std::string& path, long long bytes);

// The file's creation time in seconds since the epoch: the value the library
// recorded with writeCreationTime if there is one, else what the file system
// knows (birth time, or the modification time where no birth time is kept).
// False when the file does not exist.
bool readCreationTime(const std::string& path, long long& seconds);
// Records the creation time with the file; false when the file system
// refuses (the caller then keeps the value itself).
bool writeCreationTime(const std::string& path, long long seconds);

// The calling thread's last OS error number.
int lastErrorNumber();

}  // namespace platform
}  // namespace logmgr
