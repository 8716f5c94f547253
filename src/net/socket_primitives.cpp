#include "logmgr/socket_primitives.h"

#include <cstdint>
#include <vector>

#include "net/frame.h"
#include "net/socket_handle.h"
#include "platform/socket_api.h"

namespace nsSocket {

namespace platform = logmgr::platform;
namespace net = logmgr::net;
using logmgr::net::toPlatformSocket;
using logmgr::net::toPublicSocket;
using logmgr::platform::kNoSocket;
using logmgr::platform::SocketHandle;

namespace {

const int kOpenSocketBacklog = 10;
const char kLoopbackHost[] = "127.0.0.1";

// Receives exactly `length` bytes; returns `length`, or the failing
// receive's result (0 peer closed, -1 error). A zero length reads as a
// closed peer without receiving: an empty receive would block here.
long receiveExactly(SocketHandle fd, char* buffer, std::size_t length) {
    if (length == 0) return 0;
    std::size_t have = 0;
    do {
        long n = platform::receiveBytes(fd, buffer + have, length - have);
        if (n <= 0) return n;
        have += static_cast<std::size_t>(n);
    } while (have < length);
    return static_cast<long>(length);
}

}  // namespace

unsigned int openSocket(unsigned short port, SocketState& state) {
    SocketHandle fd = platform::createTcpSocket();
    if (fd == kNoSocket) return NO_SOCKET;
    platform::setListenerAddressReuse(fd);
    if (!platform::bindAnyInterface(fd, port) || !platform::listenOn(fd, kOpenSocketBacklog)) {
        platform::closeSocketHandle(fd);
        return NO_SOCKET;
    }
    state = SOCKET_OPEN;
    return toPublicSocket(fd);
}

bool isPortOpen(int port) {
    SocketHandle fd = platform::createTcpSocket();
    if (fd == kNoSocket) return false;
    std::uint32_t address = 0;
    if (!platform::resolveIPv4(kLoopbackHost, address)) {
        platform::closeSocketHandle(fd);
        return false;
    }
    bool someoneListens = platform::connectTo(fd, address, tcpPortOf(port));
    platform::closeSocketHandle(fd);
    return !someoneListens;
}

unsigned int connectSocket(const std::string& host, unsigned short port, SocketState& state) {
    SocketHandle fd = platform::createTcpSocket();
    if (fd == kNoSocket) return NO_SOCKET;
    std::uint32_t address = 0;
    if (!platform::resolveIPv4(host, address)) {
        platform::closeSocketHandle(fd);
        state = SOCKET_BAD_ADDRESS;
        return NO_SOCKET;
    }
    if (!platform::connectTo(fd, address, port) || !platform::setNoDelay(fd)) {
        platform::closeSocketHandle(fd);
        return NO_SOCKET;
    }
    state = SOCKET_OPEN;
    return toPublicSocket(fd);
}

unsigned int acceptSocket(unsigned int listenSocket, SocketState& /*state*/) {
    return toPublicSocket(platform::acceptConnection(toPlatformSocket(listenSocket)));
}

int closeSocket(unsigned int socket) {
    return platform::closeSocketHandle(toPlatformSocket(socket)) ? 0 : -1;
}

int readMsgLen(unsigned int socket, int& length) {
    length = 0;
    char field[net::LENGTH_FIELD_WIDTH + 1] = {0};
    long n = receiveExactly(toPlatformSocket(socket), field, net::LENGTH_FIELD_WIDTH);
    if (n <= 0) return static_cast<int>(n);
    length = net::readLengthField(field).value;
    return net::LENGTH_FIELD_WIDTH;
}

int readMsg(unsigned int socket, std::string& body, int length) {
    // A negative or oversized length would ask for an absurd buffer.
    if (length < 0 || length > MAX_BODY_LENGTH) return -1;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, 0);
    long n =
        receiveExactly(toPlatformSocket(socket), buffer.data(), static_cast<std::size_t>(length));
    if (n <= 0) return static_cast<int>(n);
    body = net::bodyUpToFirstZero(buffer.data(), static_cast<std::size_t>(length));
    return length;
}

int write(unsigned int socket, std::string body) {
    std::string frame = net::formatLengthField(body.size());
    if (frame.empty()) return -1;  // too long for the six-digit length field
    frame += body;
    // A frame cut short would make the receiver read the next frame's bytes
    // as part of this one: only a frame that went out whole counts as sent.
    long sent = platform::sendBytes(toPlatformSocket(socket), frame.data(), frame.size());
    if (sent != static_cast<long>(frame.size())) return -1;
    return static_cast<int>(sent);
}

int parseLengthField(const char field[6]) { return net::readLengthField(field).value; }

}  // namespace nsSocket
