// The system's words for a Win32 error code.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>

namespace logmgr {
namespace platform {
namespace tools {

std::string errorText(unsigned long code);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
