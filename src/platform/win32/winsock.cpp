/*
 * Starts Winsock once per process; the first call's result is kept and returned by every later
 * call.
 */
#include "platform/win32/winsock.h"

#include <winsock2.h>

namespace logmgr {
namespace platform {

bool ensureWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace platform
}  // namespace logmgr
