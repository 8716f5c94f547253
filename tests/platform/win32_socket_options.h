// Winsock's view of a socket's address options, for the Windows-only tests
// (kept apart: <windows.h> defines macros that clash with the library's
// names, such as SEVERITY_ERROR and EVENTLOG_ERROR_TYPE).
#pragma once

#include <cstdint>

#include "platform/socket_handle.h"

namespace platformtest {

// The socket's SO_EXCLUSIVEADDRUSE and SO_REUSEADDR values; -1 when unreadable.
int exclusiveAddressUse(logmgr::platform::SocketHandle socket);
int reuseAddress(logmgr::platform::SocketHandle socket);
// Binds with SO_REUSEADDR set, as a program sharing ports would.
bool bindSharingThePort(logmgr::platform::SocketHandle socket, std::uint32_t address,
                        unsigned short port);
// The calling thread's last Win32 error.
unsigned long lastSystemError();

}  // namespace platformtest
