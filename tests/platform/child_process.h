// Starting a child process is not part of the platform layer; each system the
// suite runs on gives this one helper.
#pragma once

#include <string>

namespace platformtest {

// True when a child process started now finds the environment variable set to
// exactly this value.
bool childSeesVariable(const std::string& name, const std::string& value);

}  // namespace platformtest
