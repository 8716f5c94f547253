// Sockets on Windows are Winsock SOCKETs, an unsigned pointer-sized handle;
// INVALID_SOCKET (all bits set) means none. Spelled without <winsock2.h> so
// that the neutral headers stay free of it.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstdint>

namespace logmgr {
namespace platform {

using SocketHandle = std::uintptr_t;
const SocketHandle kNoSocket = ~static_cast<SocketHandle>(0);

}  // namespace platform
}  // namespace logmgr
