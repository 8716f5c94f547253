#include "logmgr/socket.h"

#include "logmgr/socket_primitives.h"
#include "net/socket_handle.h"
#include "platform/clock.h"
#include "platform/socket_api.h"

namespace nsSocket {

namespace {

// The server closes its side 500 ms after the acknowledgement; the client
// waits longer so that the server's close comes first.
const int kPauseAfterAckMillis = 1000;
// How long the goodbye waits for the server's reply: a server that never
// answers must not hang the client's process.
const int kReplyWaitMillis = 5000;

// The server reads any body that holds "<QUIT>" as a goodbye, so a log
// message mentioning it would end the session instead of being logged.
bool isMistakenForQuit(const std::string& body) {
    return body != QUIT_BODY && body.find(QUIT_BODY) != std::string::npos;
}

}  // namespace

Socket::Socket() : AbstractSocket() {}

Socket::Socket(const std::string& host, int port) : AbstractSocket() {
    socket = connectSocket(host, tcpPortOf(port), state);
    if (socket == NO_SOCKET) lastError = logmgr::platform::lastError();
}

Socket::Socket(unsigned int socket, SocketState state, int lastError)
    : AbstractSocket(socket, state, lastError) {}

Socket::Socket(const Socket& source) : AbstractSocket(source) {}

Socket& Socket::operator=(const Socket& source) {
    AbstractSocket::operator=(source);
    return *this;
}

Socket::~Socket() {
    gracefulClose();
    AbstractSocket::close();
}

bool Socket::write(std::string body) {
    // A body that cannot arrive as itself is refused; the connection stays
    // usable.
    if (body.size() > static_cast<std::size_t>(MAX_BODY_LENGTH)) return false;
    if (isMistakenForQuit(body)) return false;
    int result = nsSocket::write(socket, std::move(body));
    if (result <= 0) close();
    return result > 0;
}

bool Socket::readMsgLen(int& length) {
    int result = nsSocket::readMsgLen(socket, length);
    if (result <= 0) close();
    return result > 0;
}

bool Socket::readMsg(std::string& body, int length) {
    int result = nsSocket::readMsg(socket, body, length);
    if (result <= 0) close();
    return result > 0;
}

void Socket::gracefulClose() {
    if (!isOpen()) return;
    // A failed write has closed the socket already, so the read below fails.
    write(QUIT_BODY);
    // A failed limit only leaves the wait unbounded, as it was.
    if (isOpen())
        logmgr::platform::setReceiveTimeout(logmgr::net::toPlatformSocket(socket),
                                            kReplyWaitMillis);
    int length = 0;
    if (!readMsgLen(length)) return;
    std::string reply;
    if (!readMsg(reply, length)) return;
    if (reply.find(ACK_BODY) == std::string::npos) return;
    logmgr::platform::sleepMillis(kPauseAfterAckMillis);
    close();
}

}  // namespace nsSocket
