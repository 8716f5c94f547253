#include "platform/environment.h"

#include <process.h>

#include <cstdlib>

namespace logmgr {
namespace platform {

// _putenv_s changes the C runtime's copy, which getenv reads, and the
// process environment that children inherit; SetEnvironmentVariable alone
// would not be seen by getenv in this process.
bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    return _putenv_s(name.c_str(), value.c_str()) == 0;
}

// An empty value removes the variable.
bool unsetEnvironmentVariable(const std::string& name) { return _putenv_s(name.c_str(), "") == 0; }

int currentProcessId() { return _getpid(); }

}  // namespace platform
}  // namespace logmgr
