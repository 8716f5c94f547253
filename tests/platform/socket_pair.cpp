/*
 * Builds a connected loopback TCP pair by listening on a port the system picks, connecting a
 * client to it, accepting that client and then closing the listener. Any failed step leaves the
 * unfinished end as kNoSocket, and isConnected() reports that. unusedPort() binds a probe to port
 * 0, reads back the number it was given and closes the probe, so the port is free only at that
 * moment.
 */
#include "socket_pair.h"

#include <cstdint>

namespace platformtest {

namespace platform = logmgr::platform;

namespace {

// Resetting to kNoSocket makes a second call do nothing, so the destructor can run safely after
// closeAccepted().
void closeIfOpen(platform::SocketHandle& socket) {
    if (socket != platform::kNoSocket) platform::closeSocketHandle(socket);
    socket = platform::kNoSocket;
}

}  // namespace

TcpPair::TcpPair() {
    std::uint32_t loopback = 0;
    platform::SocketHandle listener = platform::createTcpSocket();
    if (listener == platform::kNoSocket || !platform::parseIPv4Address("127.0.0.1", loopback) ||
        !platform::bindToAddress(listener, loopback, 0) || !platform::listenOn(listener, 1)) {
        closeIfOpen(listener);
        return;
    }
    int port = platform::localPort(listener);
    connected = platform::createTcpSocket();
    if (port <= 0 || connected == platform::kNoSocket ||
        !platform::connectTo(connected, loopback, static_cast<unsigned short>(port)))
        closeIfOpen(connected);
    else
        accepted = platform::acceptConnection(listener);
    closeIfOpen(listener);
}

TcpPair::~TcpPair() {
    closeIfOpen(connected);
    closeIfOpen(accepted);
}

bool TcpPair::isConnected() const {
    return connected != platform::kNoSocket && accepted != platform::kNoSocket;
}

void TcpPair::closeAccepted() { closeIfOpen(accepted); }

unsigned short unusedPort() {
    std::uint32_t loopback = 0;
    platform::parseIPv4Address("127.0.0.1", loopback);
    platform::SocketHandle probe = platform::createTcpSocket();
    int port = -1;
    if (probe != platform::kNoSocket && platform::bindToAddress(probe, loopback, 0))
        port = platform::localPort(probe);
    closeIfOpen(probe);
    // Returns 0 when the probe could not be created or bound.
    return static_cast<unsigned short>(port > 0 ? port : 0);
}

}  // namespace platformtest
