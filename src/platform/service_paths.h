// Where a log service run by the system keeps its files and publishes its
// port.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>

namespace logmgr {
namespace platform {

// The base directory of the system's log service: %ProgramData%\logmgr on
// Windows (C:\ProgramData\logmgr when the variable is missing),
// /var/log/logmgr on Linux (the systemd unit's).
std::string serviceBaseDirectory();

// Where the system's log service writes its port number: the base
// directory's "port" on Windows, /run/logmgr/port on Linux (the unit's
// runtime directory, emptied at every boot).
std::string servicePortFile();

}  // namespace platform
}  // namespace logmgr
