// The creation time on Windows is the file system's own, set explicitly when
// the library creates a live file: NTFS would otherwise hand a file created
// under the name of one deleted moments before that file's creation time
// ("tunnelling"), and the new file would roll over at once.
#include <windows.h>

#include <string>

#include "platform/file_system.h"

namespace logmgr {
namespace platform {

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const long long kEpochOffset = 116444736000000000LL;
const long long kTicksPerSecond = 10000000LL;

FILETIME fileTimeOf(long long seconds) {
    unsigned long long ticks =
        static_cast<unsigned long long>(seconds * kTicksPerSecond + kEpochOffset);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

long long ticksOf(const FILETIME& time) {
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime);
}

}  // namespace

bool readCreationTime(const std::string& path, long long& seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    long long ticks = ticksOf(data.ftCreationTime) - kEpochOffset;
    seconds =
        ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
    return true;
}

// Sets the creation time and reads it back: a file system that accepts the
// call but keeps nothing, or keeps something else, counts as refusing, so
// that the caller keeps the time itself.
bool writeCreationTime(const std::string& path, long long seconds) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME wanted = fileTimeOf(seconds);
    FILETIME kept{};
    bool ok = SetFileTime(file, &wanted, nullptr, nullptr) &&
              GetFileTime(file, &kept, nullptr, nullptr) && ticksOf(kept) == ticksOf(wanted);
    CloseHandle(file);
    return ok;
}

}  // namespace platform
}  // namespace logmgr
