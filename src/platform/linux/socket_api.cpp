#include "platform/socket_api.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace logmgr {
namespace platform {

namespace {

// How long a frame that stopped part-way on a full send buffer may wait for
// room before the rest is given up.
const int kPartialSendWaitMillis = 5000;

bool setCloseOnExec(SocketHandle fd) {
    int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool setIntOption(SocketHandle fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof value) == 0;
}

sockaddr_in ipv4Address(std::uint32_t address, unsigned short port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

// Waits for a descriptor to become ready for the given poll events; false on
// time-out or failure. Interrupted waits are resumed.
bool waitFor(SocketHandle fd, short events, int timeoutMillis) {
    pollfd entry{fd, events, 0};
    for (;;) {
        int n = poll(&entry, 1, timeoutMillis);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A connect interrupted by a signal goes on in the background: wait for its
// end and take its outcome from the pending error.
bool finishInterruptedConnect(SocketHandle fd) {
    if (!waitFor(fd, POLLOUT, -1)) return false;
    int error = pendingError(fd);
    if (error == 0) return true;
    errno = error;
    return false;
}

// A connect to a local port that nobody listens on can meet itself when the
// system picks that same port as the local one (TCP simultaneous open). The
// "connection" then only echoes what is sent, and a writer that is never
// read blocks for good.
bool isConnectedToItself(SocketHandle fd) {
    sockaddr_in local;
    sockaddr_in peer;
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

// The outcome of a connect: a connection to itself counts as refused.
bool connected(SocketHandle fd) {
    if (!isConnectedToItself(fd)) return true;
    errno = ECONNREFUSED;
    return false;
}

}  // namespace

SocketHandle createTcpSocket() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return kNoSocket;
    setCloseOnExec(fd);
    return fd;
}

bool createSocketPair(SocketHandle& first, SocketHandle& second) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    first = fds[0];
    second = fds[1];
    return true;
}

bool closeSocketHandle(SocketHandle fd) {
    int saved = errno;
    if (::close(fd) != 0) return false;
    errno = saved;
    return true;
}

bool isWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

bool isConnectionRefused(int error) { return error == ECONNREFUSED; }

int pendingError(SocketHandle fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return 0;
    return error;
}

long unreadBytes(SocketHandle fd) {
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) return 0;
    return count;
}

// For a listening socket, TCP_INFO's unacknowledged count is the length of
// its accept queue.
int waitingConnections(SocketHandle listener) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        info.tcpi_state != TCP_LISTEN)
        return -1;
    return static_cast<int>(info.tcpi_unacked);
}

bool resolveIPv4(const std::string& host, std::uint32_t& address) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        bool ok = found->ai_family == AF_INET && found->ai_addr != nullptr;
        if (ok) address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
        if (ok) return true;
    }
    in_addr parsed;
    if (inet_aton(host.c_str(), &parsed) == 0) return false;
    address = parsed.s_addr;
    return true;
}

bool bindAnyInterface(SocketHandle fd, unsigned short port) {
    return bindToAddress(fd, htonl(INADDR_ANY), port);
}

bool bindToAddress(SocketHandle fd, std::uint32_t address, unsigned short port) {
    sockaddr_in sa = ipv4Address(address, port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool canBindAddress(std::uint32_t address) {
    SocketHandle fd = createTcpSocket();
    if (fd == kNoSocket) return false;
    const bool bound = bindToAddress(fd, address, 0);
    const int error = errno;
    ::close(fd);
    errno = error;
    return bound;
}

bool isAddressNotLocal(int error) { return error == EADDRNOTAVAIL; }

std::string socketErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

bool parseIPv4Address(const std::string& text, std::uint32_t& address) {
    in_addr parsed;
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

bool listenOn(SocketHandle fd, int backlog) { return ::listen(fd, backlog) == 0; }

int localPort(SocketHandle fd) {
    sockaddr_in sa;
    socklen_t length = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return -1;
    return ntohs(sa.sin_port);
}

bool connectTo(SocketHandle fd, std::uint32_t address, unsigned short port) {
    sockaddr_in sa = ipv4Address(address, port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return connected(fd);
    if (errno == EINTR) return finishInterruptedConnect(fd) && connected(fd);
    return false;
}

SocketHandle acceptConnection(SocketHandle listenFd) {
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd >= 0) {
            setCloseOnExec(fd);
            return fd;
        }
        // A connection that died while queued is not the listener's failure.
        if (errno != EINTR && errno != ECONNABORTED && errno != EPROTO) return kNoSocket;
    }
}

long receiveBytes(SocketHandle fd, void* buffer, std::size_t length) {
    for (;;) {
        ssize_t n = ::recv(fd, buffer, length, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

long sendBytes(SocketHandle fd, const void* buffer, std::size_t length) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t sent = 0;
    while (sent < length) {
        ssize_t n = ::send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        bool partWay = sent > 0;
        if (partWay && n < 0 && isWouldBlock(errno) && waitFor(fd, POLLOUT, kPartialSendWaitMillis))
            continue;
        return partWay ? static_cast<long>(sent) : -1;
    }
    return static_cast<long>(sent);
}

bool shutdownSending(SocketHandle fd) { return ::shutdown(fd, SHUT_WR) == 0; }

bool setNoDelay(SocketHandle fd) { return setIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1); }

bool setKeepAlive(SocketHandle fd) { return setIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1); }

bool setListenerAddressReuse(SocketHandle fd) {
    return setIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool setNonBlocking(SocketHandle fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setSendBufferSize(SocketHandle fd, int bytes) {
    return setIntOption(fd, SOL_SOCKET, SO_SNDBUF, bytes);
}

bool setReceiveBufferSize(SocketHandle fd, int bytes) {
    return setIntOption(fd, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool setAbortiveClose(SocketHandle fd) {
    linger reset{1, 0};
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0;
}

bool setReceiveTimeout(SocketHandle fd, int millis) {
    timeval limit;
    limit.tv_sec = millis / 1000;
    limit.tv_usec = (millis % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

}  // namespace platform
}  // namespace logmgr
