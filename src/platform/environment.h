// Process environment.
#pragma once

#include <string>

namespace logmgr {
namespace platform {

// Sets the variable for this process and the processes it starts later.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace platform
}  // namespace logmgr
