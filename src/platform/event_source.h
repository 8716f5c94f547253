// Registering an event source with the system's event log, so that a viewer
// finds the texts of its event ids and category names.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>

namespace logmgr {
namespace platform {

// Registers `name` as an event source of the system's event log, with the
// module that holds this code as its message file (Windows: LogMGR.dll,
// which carries the message table; the key
// HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\<name> with
// EventMessageFile, CategoryMessageFile, CategoryCount 5, TypesSupported 7).
// The journal needs no registration: true at once. False with `error` set
// when it fails; missing rights are said as such.
bool registerEventSource(const std::string& name, std::string& error);

// Removes the registration; true also when there was none.
bool unregisterEventSource(const std::string& name, std::string& error);

}  // namespace platform
}  // namespace logmgr
