/*
 * Thin wrappers over the C library's environment calls and getpid; setting replaces an existing
 * variable, and failures return false.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace logmgr {
namespace platform {

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unsetEnvironmentVariable(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

int currentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace platform
}  // namespace logmgr
