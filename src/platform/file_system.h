// File system operations the library needs, behind one interface.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace logmgr {
namespace platform {

// The separator joined between a directory and a file name.
extern const char kPathSeparator[];

// What ends a line in a text file: "\n", or "\r\n" on Windows.
extern const char kLineEnd[];

// directory + separator + name, taken unchanged (a trailing separator in the
// directory yields two in a row).
std::string joinPath(const std::string& directory, const std::string& name);

bool fileExists(const std::string& path);
// Creates one directory level; its parent must exist.
bool makeDirectory(const std::string& path);
// Copies src to dst, replacing dst; false on any failure (dst is then not
// left half-written under its own name). src may be held open by others,
// for writing too.
bool copyFile(const std::string& src, const std::string& dst);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
// Renames `from` to `to` only if nothing is named `to`: false, and nothing
// moved, when something is, or when the rename is impossible (on Windows, a
// handle holds `from` without sharing deletion).
bool renameNoReplace(const std::string& from, const std::string& to);
// Creates the file empty, replacing any file of that name.
bool createEmptyFile(const std::string& path);

// The file's creation time in seconds since the epoch: the value the library
// recorded with writeCreationTime if there is one, else what the file system
// knows (birth time, or the modification time where no birth time is kept).
// False when the file does not exist.
bool readCreationTime(const std::string& path, long long& seconds);
// Records the creation time with the file; false when the file system
// refuses (the caller then keeps the value itself).
bool writeCreationTime(const std::string& path, long long seconds);

// The names of the entries of a directory ("." and ".." left out); false
// when it cannot be read.
bool listDirectory(const std::string& directory, std::vector<std::string>& names);

// A file held open for appending: every write lands at its current end, also
// when someone else has cut or extended it.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the file, creating it if absent; closes any file held before.
    bool open(const std::string& path);
    bool isOpen() const { return handle >= 0; }
    // The system's handle of the file held (a descriptor on Linux, a HANDLE
    // on Windows), -1 when none is.
    std::intptr_t nativeHandle() const { return handle; }
    void close();
    // Writes the whole buffer unless the file system refuses; the number of
    // bytes that reached the file.
    std::size_t append(const char* data, std::size_t size);
    // Cuts the last `bytes` bytes off the end of the file held open. With 0
    // it changes nothing and tells whether the file may be cut at all.
    bool shrink(std::size_t bytes);
    // Empties the file held open, in place.
    bool truncate();
    // True when `path` still names the file held open (not removed, renamed
    // away or replaced since it was opened).
    bool isAt(const std::string& path) const;

    // How many bytes of the last append() reached the file, told from the
    // file's size, for a write whose thread was ended before it could say;
    // -1 where this system does not keep what is needed (Linux, where no
    // thread is ended under a running process).
    long long landedOfLastAppend() const;

private:
    std::intptr_t handle = -1;
    // The file's size as the last append() began (Windows).
    long long sizeBeforeAppend = -1;
};

}  // namespace platform
}  // namespace logmgr
