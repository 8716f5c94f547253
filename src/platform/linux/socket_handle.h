// Sockets on Linux are file descriptors.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {

using SocketHandle = int;
const SocketHandle kNoSocket = -1;

}  // namespace platform
}  // namespace logmgr
