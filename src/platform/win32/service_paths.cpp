// The ProgramData folder as Windows itself resolves it, from the profile
// list in the registry: the same for every account and session, while the
// %ProgramData% variable is whatever a process's environment says (wine
// gives services another value than users' programs).
#include "platform/service_paths.h"

#include <windows.h>

namespace logmgr {
namespace platform {

namespace {

std::string programDataFolder() {
    char buffer[MAX_PATH];
    DWORD size = sizeof buffer;
    // REG_EXPAND_SZ ("%SystemDrive%\ProgramData"), expanded by RegGetValue.
    if (RegGetValueA(HKEY_LOCAL_MACHINE,
                     "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", "ProgramData",
                     RRF_RT_REG_SZ, nullptr, buffer, &size) == ERROR_SUCCESS &&
        size > 1)
        return std::string(buffer);
    DWORD length = GetEnvironmentVariableA("ProgramData", buffer, sizeof buffer);
    if (length > 0 && length < sizeof buffer) return std::string(buffer, length);
    return "C:\\ProgramData";
}

}  // namespace

std::string serviceBaseDirectory() { return programDataFolder() + "\\logmgr"; }

std::string servicePortFile() { return serviceBaseDirectory() + "\\port"; }

}  // namespace platform
}  // namespace logmgr
