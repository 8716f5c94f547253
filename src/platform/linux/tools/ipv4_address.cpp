#include "platform/tools/ipv4_address.h"

#include <arpa/inet.h>

namespace logmgr {
namespace platform {
namespace tools {

bool isIPv4Address(const std::string& text) {
    in_addr parsed;
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
