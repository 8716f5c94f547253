/*
 * Reads and sets Winsock socket options directly for the Windows-only tests, casting the platform
 * SocketHandle to SOCKET.
 */
#include "win32_socket_options.h"

#include <windows.h>
#include <winsock2.h>

#include "platform/socket_api.h"

namespace platformtest {

namespace {

int intOption(logmgr::platform::SocketHandle socket, int option) {
    // If getsockopt fails, the function returns -1.
    int value = -1;
    int length = sizeof value;
    if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, option, reinterpret_cast<char*>(&value),
                   &length) != 0)
        return -1;
    return value;
}

}  // namespace

int exclusiveAddressUse(logmgr::platform::SocketHandle socket) {
    return intOption(socket, SO_EXCLUSIVEADDRUSE);
}

int reuseAddress(logmgr::platform::SocketHandle socket) { return intOption(socket, SO_REUSEADDR); }

bool bindSharingThePort(logmgr::platform::SocketHandle socket, std::uint32_t address,
                        unsigned short port) {
    BOOL share = TRUE;
    // The setsockopt result is not checked. Only the bind's outcome is reported, so a refused
    // share shows up as false.
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_REUSEADDR,
               reinterpret_cast<const char*>(&share), sizeof share);
    return logmgr::platform::bindToAddress(socket, address, port);
}

unsigned long lastSystemError() { return GetLastError(); }

}  // namespace platformtest
