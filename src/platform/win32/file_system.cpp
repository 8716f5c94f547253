// Files through the Win32 API. Every handle shares reading, writing and
// deletion, so that a rollover can copy, rename and remove a file another
// handle still holds: Windows enforces share modes.
#include "platform/file_system.h"

#include <windows.h>

#include <cstdint>

namespace logmgr {
namespace platform {

const char kLineEnd[] = "\r\n";
const char kPathSeparator[] = "\\";

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE heldHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The identity of an open file: its volume and its index on that volume.
bool identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(file, &info) != 0;
}

}  // namespace

std::string joinPath(const std::string& directory, const std::string& name) {
    return directory + kPathSeparator + name;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

namespace {

bool copyContent(HANDLE in, HANDLE out) {
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &read, nullptr)) return false;
        if (read == 0) return true;
        DWORD written = 0;
        if (!WriteFile(out, buffer, read, &written, nullptr) || written != read) return false;
    }
}

}  // namespace

// Reads src through a handle that shares everything, so that a file held open
// for writing (the live file) can be copied; CopyFile's own sharing might
// refuse it. The copy goes to a temporary name first and is moved over dst,
// so a failed copy never leaves a truncated file under the backup's name.
bool copyFile(const std::string& src, const std::string& dst) {
    std::string temporary = dst + ".tmp";
    HANDLE in = CreateFileA(src.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    HANDLE out = CreateFileA(temporary.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return false;
    }
    bool ok = copyContent(in, out);
    ok = FlushFileBuffers(out) && ok;
    ok = CloseHandle(out) && ok;
    CloseHandle(in);
    if (ok)
        ok = MoveFileExA(temporary.c_str(), dst.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// Replaces an existing target, as rename does elsewhere (msvcrt's rename
// refuses to).
bool renameFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
bool renameNoReplace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

bool createEmptyFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    return CloseHandle(file) != 0;
}

bool listDirectory(const std::string& directory, std::vector<std::string>& names) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(joinPath(directory, "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return true;
}

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
    close();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void AppendFile::close() {
    if (handle < 0) return;
    CloseHandle(heldHandle(handle));
    handle = -1;
}

// Each write names the end of the file as its offset, so it lands there
// whatever another handle did to the file's length.
// The size before the write: what a process's end may need to tell, after
// the system ended the writing thread, how much of the write landed.
std::size_t AppendFile::append(const char* data, std::size_t size) {
    LARGE_INTEGER before;
    sizeBeforeAppend = GetFileSizeEx(heldHandle(handle), &before) ? before.QuadPart : -1;
    std::size_t done = 0;
    while (done < size && handle >= 0) {
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        std::size_t rest = size - done;
        DWORD chunk = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
        DWORD written = 0;
        if (!WriteFile(heldHandle(handle), data + done, chunk, &written, &atEnd) || written == 0)
            break;
        done += written;
    }
    return done;
}

long long AppendFile::landedOfLastAppend() const {
    LARGE_INTEGER now;
    if (handle < 0 || sizeBeforeAppend < 0 || !GetFileSizeEx(heldHandle(handle), &now) ||
        now.QuadPart < sizeBeforeAppend)
        return -1;
    return now.QuadPart - sizeBeforeAppend;
}

bool AppendFile::shrink(std::size_t bytes) {
    if (handle < 0) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(heldHandle(handle), &size) ||
        static_cast<unsigned long long>(size.QuadPart) < bytes)
        return false;
    LARGE_INTEGER end;
    end.QuadPart = size.QuadPart - static_cast<long long>(bytes);
    return SetFilePointerEx(heldHandle(handle), end, nullptr, FILE_BEGIN) &&
           SetEndOfFile(heldHandle(handle));
}

bool AppendFile::truncate() {
    if (handle < 0) return false;
    LARGE_INTEGER start{};
    return SetFilePointerEx(heldHandle(handle), start, nullptr, FILE_BEGIN) &&
           SetEndOfFile(heldHandle(handle));
}

// A file removed while held stays under its name until the last handle is
// closed ("delete pending"), so that state counts as removed.
bool AppendFile::isAt(const std::string& path) const {
    BY_HANDLE_FILE_INFORMATION held;
    if (handle < 0 || !identityOf(heldHandle(handle), held)) return false;
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(heldHandle(handle), FileStandardInfo, &standard,
                                     sizeof standard) &&
        standard.DeletePending)
        return false;
    HANDLE named = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION current;
    bool same = identityOf(named, current) &&
                current.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                current.nFileIndexHigh == held.nFileIndexHigh &&
                current.nFileIndexLow == held.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace platform
}  // namespace logmgr
