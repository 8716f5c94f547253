#include "support/reachability.h"

#include <sys/socket.h>

#include "logmgr/socket.h"

namespace testsupport {

bool reachable(const std::string& address, int port) {
    nsSocket::Socket client(address, port);
    if (!client.isOpen()) return false;
    linger reset{1, 0};
    setsockopt(static_cast<int>(client.socket), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    client.close();
    return true;
}

}  // namespace testsupport
