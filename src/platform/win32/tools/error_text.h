// The system's words for a Win32 error code.
#pragma once

#include <string>

namespace logmgr {
namespace platform {
namespace tools {

std::string errorText(unsigned long code);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
