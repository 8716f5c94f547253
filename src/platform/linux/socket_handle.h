// Sockets on Linux are file descriptors.
#pragma once

namespace logmgr {
namespace platform {

using SocketHandle = int;
const SocketHandle kNoSocket = -1;

}  // namespace platform
}  // namespace logmgr
