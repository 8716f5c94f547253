/*
 * Reports whether a connection to the address and port opens, and makes the close abortive before
 * closing the socket.
 */
#include "support/reachability.h"

#include "logmgr/socket.h"
#include "net/socket_handle.h"
#include "platform/socket_api.h"

namespace testsupport {

bool reachable(const std::string& address, int port) {
    nsSocket::Socket client(address, port);
    if (!client.isOpen()) return false;
    logmgr::platform::setAbortiveClose(logmgr::net::toPlatformSocket(client.socket));
    client.close();
    return true;
}

}  // namespace testsupport
