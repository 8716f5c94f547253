// Process environment.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>

namespace logmgr {
namespace platform {

// Sets the variable for this process and the processes it starts later.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

// Removes the variable from this process's environment.
bool unsetEnvironmentVariable(const std::string& name);

// This process's identifier.
int currentProcessId();

}  // namespace platform
}  // namespace logmgr
