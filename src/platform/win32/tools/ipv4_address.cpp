#include "platform/tools/ipv4_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace logmgr {
namespace platform {
namespace tools {

// The same parser the service uses; Winsock is started for the call, as the
// service may not have started it (this check explains a failed start).
bool isIPv4Address(const std::string& text) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    in_addr parsed;
    bool valid = inet_pton(AF_INET, text.c_str(), &parsed) == 1;
    WSACleanup();
    return valid;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
