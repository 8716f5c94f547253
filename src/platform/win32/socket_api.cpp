// Winsock behind the neutral socket interface. Errors are Winsock codes
// (WSAGetLastError); sockets are never inherited by child processes.
#include "platform/socket_api.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>

#include "platform/win32/winsock.h"

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace logmgr {
namespace platform {

namespace {

// How long a frame that stopped part-way on a full send buffer may wait for
// room before the rest is given up.
const int kPartialSendWaitMillis = 5000;

SOCKET native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

void keepFromChildren(SOCKET socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

bool setIntOption(SocketHandle socket, int level, int option, int value) {
    return setsockopt(native(socket), level, option, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

bool setBlocking(SocketHandle socket, bool blocking) {
    u_long mode = blocking ? 0 : 1;
    return ioctlsocket(native(socket), FIONBIO, &mode) == 0;
}

sockaddr_in ipv4Address(std::uint32_t address, unsigned short port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

bool waitWritable(SocketHandle socket, int timeoutMillis) {
    WSAPOLLFD entry{native(socket), POLLWRNORM, 0};
    return WSAPoll(&entry, 1, timeoutMillis) > 0;
}

// The loopback address in network byte order.
std::uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

// True when `accepted` is the far end of `connecting`: nobody else slipped a
// connection into the listener between the two calls.
bool arePeers(SocketHandle connecting, SocketHandle accepted) {
    sockaddr_in local;
    sockaddr_in peer;
    int localLength = sizeof local;
    int peerLength = sizeof peer;
    if (getsockname(native(connecting), reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        return false;
    if (getpeername(native(accepted), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return false;
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

// A connect to a local port that nobody listens on can meet itself when the
// system picks that same port as the local one; the "connection" only
// echoes what is sent.
bool isConnectedToItself(SocketHandle socket) { return arePeers(socket, socket); }

}  // namespace

SocketHandle createTcpSocket() {
    if (!ensureWinsock()) return kNoSocket;
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        // Systems before Windows 7 SP1 know no WSA_FLAG_NO_HANDLE_INHERIT.
        socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (socket != INVALID_SOCKET) keepFromChildren(socket);
    }
    return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket);
}

// Windows has no socketpair(): a connection through a loopback listener
// that lives only for the call.
bool createSocketPair(SocketHandle& first, SocketHandle& second) {
    SocketHandle listener = createTcpSocket();
    if (listener == kNoSocket) return false;
    SocketHandle connecting = kNoSocket;
    SocketHandle accepted = kNoSocket;
    bool ok = setListenerAddressReuse(listener) && bindToAddress(listener, loopback(), 0) &&
              listenOn(listener, 1);
    int port = ok ? localPort(listener) : -1;
    if (port > 0) connecting = createTcpSocket();
    if (connecting != kNoSocket &&
        connectTo(connecting, loopback(), static_cast<unsigned short>(port)))
        accepted = acceptConnection(listener);
    ok = accepted != kNoSocket && arePeers(connecting, accepted) && setNonBlocking(connecting) &&
         setNonBlocking(accepted);
    closeSocketHandle(listener);
    if (!ok) {
        if (connecting != kNoSocket) closeSocketHandle(connecting);
        if (accepted != kNoSocket) closeSocketHandle(accepted);
        return false;
    }
    setNoDelay(connecting);
    setNoDelay(accepted);
    first = accepted;
    second = connecting;
    return true;
}

bool closeSocketHandle(SocketHandle socket) {
    int saved = WSAGetLastError();
    if (closesocket(native(socket)) != 0) return false;
    WSASetLastError(saved);
    return true;
}

bool isWouldBlock(int error) { return error == WSAEWOULDBLOCK; }

bool isConnectionRefused(int error) { return error == WSAECONNREFUSED; }

long unreadBytes(SocketHandle socket) {
    u_long count = 0;
    if (ioctlsocket(native(socket), FIONREAD, &count) != 0) return 0;
    return static_cast<long>(count);
}

// Winsock does not tell how many connections wait to be accepted.
int waitingConnections(SocketHandle) { return -1; }

int pendingError(SocketHandle socket) {
    int error = 0;
    int length = sizeof error;
    if (getsockopt(native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                   &length) != 0)
        return 0;
    return error;
}

bool resolveIPv4(const std::string& host, std::uint32_t& address) {
    if (!ensureWinsock()) return false;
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
    // inet_addr's answer for an unparsable text is also the broadcast address.
    unsigned long parsed = inet_addr(host.c_str());
    if (parsed == INADDR_NONE && host != "255.255.255.255") return false;
    address = static_cast<std::uint32_t>(parsed);
    return true;
}

bool bindAnyInterface(SocketHandle socket, unsigned short port) {
    return bindToAddress(socket, htonl(INADDR_ANY), port);
}

bool bindToAddress(SocketHandle socket, std::uint32_t address, unsigned short port) {
    sockaddr_in sa = ipv4Address(address, port);
    return bind(native(socket), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool canBindAddress(std::uint32_t address) {
    SocketHandle socket = createTcpSocket();
    if (socket == kNoSocket) return false;
    const bool bound = bindToAddress(socket, address, 0);
    const int error = WSAGetLastError();
    closesocket(native(socket));
    WSASetLastError(error);
    return bound;
}

bool isAddressNotLocal(int error) { return error == WSAEADDRNOTAVAIL; }

std::string socketErrorText(int error) {
    char buffer[512];
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // The system's text ends in a full stop and a line break; ours go inside
    // a sentence.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

bool parseIPv4Address(const std::string& text, std::uint32_t& address) {
    if (!ensureWinsock()) return false;
    in_addr parsed;
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

// A plain backlog may be cut by the provider to about 200, and Windows
// answers a connection that finds the backlog full with a reset. A negative
// backlog is SOMAXCONN_HINT (in the Windows SDK's headers, not in
// mingw-w64's): room for that many, kept between 200 and 65535.
bool listenOn(SocketHandle socket, int backlog) {
    const int hint = -backlog;
    return listen(native(socket), hint) == 0;
}

int localPort(SocketHandle socket) {
    sockaddr_in sa;
    int length = sizeof sa;
    if (getsockname(native(socket), reinterpret_cast<sockaddr*>(&sa), &length) != 0) return -1;
    return ntohs(sa.sin_port);
}

bool connectTo(SocketHandle socket, std::uint32_t address, unsigned short port) {
    sockaddr_in sa = ipv4Address(address, port);
    if (connect(native(socket), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
    if (!isConnectedToItself(socket)) return true;
    WSASetLastError(WSAECONNREFUSED);
    return false;
}

// Accepted sockets start blocking, as on other systems: Winsock would hand
// on the listener's non-blocking mode.
SocketHandle acceptConnection(SocketHandle listener) {
    for (;;) {
        SOCKET socket = accept(native(listener), nullptr, nullptr);
        if (socket != INVALID_SOCKET) {
            keepFromChildren(socket);
            setBlocking(static_cast<SocketHandle>(socket), true);
            return static_cast<SocketHandle>(socket);
        }
        // A connection that died while queued is not the listener's failure.
        int error = WSAGetLastError();
        if (error != WSAEINTR && error != WSAECONNRESET) return kNoSocket;
    }
}

long receiveBytes(SocketHandle socket, void* buffer, std::size_t length) {
    int chunk = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    int n = recv(native(socket), static_cast<char*>(buffer), chunk, 0);
    if (n >= 0) return n;
    // A receive time-out (setReceiveTimeout) means "nothing yet", as on
    // other systems.
    if (WSAGetLastError() == WSAETIMEDOUT) WSASetLastError(WSAEWOULDBLOCK);
    return -1;
}

long sendBytes(SocketHandle socket, const void* buffer, std::size_t length) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t sent = 0;
    while (sent < length) {
        std::size_t rest = length - sent;
        int chunk = rest > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(rest);
        int n = send(native(socket), bytes + sent, chunk, 0);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        bool partWay = sent > 0;
        if (partWay && n < 0 && isWouldBlock(WSAGetLastError()) &&
            waitWritable(socket, kPartialSendWaitMillis))
            continue;
        return partWay ? static_cast<long>(sent) : -1;
    }
    return static_cast<long>(sent);
}

bool shutdownSending(SocketHandle socket) { return shutdown(native(socket), SD_SEND) == 0; }

bool setNoDelay(SocketHandle socket) { return setIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 1); }

bool setKeepAlive(SocketHandle socket) { return setIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, 1); }

bool setListenerAddressReuse(SocketHandle socket) {
    return setIntOption(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
}

bool setNonBlocking(SocketHandle socket) { return setBlocking(socket, false); }

bool setSendBufferSize(SocketHandle socket, int bytes) {
    return setIntOption(socket, SOL_SOCKET, SO_SNDBUF, bytes);
}

bool setReceiveBufferSize(SocketHandle socket, int bytes) {
    return setIntOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool setAbortiveClose(SocketHandle socket) {
    linger reset{1, 0};
    return setsockopt(native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                      sizeof reset) == 0;
}

bool setReceiveTimeout(SocketHandle socket, int millis) {
    DWORD limit = millis > 0 ? static_cast<DWORD>(millis) : 1;
    return setsockopt(native(socket), SOL_SOCKET, SO_RCVTIMEO,
                      reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

}  // namespace platform
}  // namespace logmgr
