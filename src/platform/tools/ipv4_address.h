// Recognising an IPv4 address in dotted form, as the service accepts it for
// its listen address.
#pragma once

#include <string>

namespace logmgr {
namespace platform {
namespace tools {

bool isIPv4Address(const std::string& text);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
