// The public socket API names a socket by an unsigned int, NO_SOCKET for
// none; the platform layer by its own handle type. Every conversion between
// the two goes through here.
#pragma once

#include "logmgr/socket_primitives.h"
#include "platform/socket_handle.h"

namespace logmgr {
namespace net {

inline platform::SocketHandle toPlatformSocket(unsigned int socket) {
    return socket == nsSocket::NO_SOCKET ? platform::kNoSocket
                                         : static_cast<platform::SocketHandle>(socket);
}

inline unsigned int toPublicSocket(platform::SocketHandle socket) {
    return socket == platform::kNoSocket ? nsSocket::NO_SOCKET : static_cast<unsigned int>(socket);
}

}  // namespace net
}  // namespace logmgr
