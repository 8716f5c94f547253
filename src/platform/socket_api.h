// TCP sockets over IPv4: the only place that makes socket calls. Descriptors
// are plain ints here; -1 means none. Every function that fails leaves the
// reason in lastError() (errno on POSIX) unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace logmgr {
namespace platform {

// A new TCP stream socket (IPv4, not inherited by child processes), or -1.
int createTcpSocket();

// Closes the descriptor; 0 on success, -1 on error. Keeps errno as it was
// before the call when the close succeeds.
int closeSocketHandle(int fd);

// The calling thread's last socket error.
int lastError();

// True when the error only means "nothing to do now, try again later".
bool isWouldBlock(int error);

// The socket's pending error (SO_ERROR), cleared by reading it; 0 when none
// or when it cannot be read.
int pendingError(int fd);

// Resolves a host to an IPv4 address in network byte order: as a name
// (getaddrinfo, thread-safe) first, then as a dotted address in any form
// inet_addr accepts. False when neither works.
bool resolveIPv4(const std::string& host, std::uint32_t& address);

// Binds to every local interface (0.0.0.0) at the TCP port.
bool bindAnyInterface(int fd, unsigned short port);
// Binds to one local IPv4 address (network byte order) at the TCP port.
bool bindToAddress(int fd, std::uint32_t address, unsigned short port);
// Parses a dotted-quad IPv4 address ("127.0.0.1"), nothing else: no names,
// no short or octal forms. The address comes out in network byte order.
bool parseIPv4Address(const std::string& text, std::uint32_t& address);
bool listenOn(int fd, int backlog);
// The local TCP port the socket is bound to, or -1.
int localPort(int fd);

// Connects, resuming the connection when a signal interrupts the call, until
// it succeeds or fails for another reason. A socket that met itself (a local
// port with no listener, picked as its own local port) counts as refused
// (ECONNREFUSED); the caller closes it.
bool connectTo(int fd, std::uint32_t address, unsigned short port);

// Accepts one pending connection without asking for the peer's address; the
// new socket is not inherited by child processes. -1 on failure; interrupted
// calls and connections that were aborted while queued are skipped.
int acceptConnection(int listenFd);

// Receives up to `length` bytes: the count, 0 when the peer closed in order,
// -1 on error. Interrupted calls are retried.
long receiveBytes(int fd, void* buffer, std::size_t length);

// Sends the whole buffer: the byte count, or -1 when nothing could be sent.
// Never raises SIGPIPE. A send that stops part-way on a non-blocking socket
// waits (bounded) for room rather than leaving half a frame on the wire.
long sendBytes(int fd, const void* buffer, std::size_t length);

// Stops sending (the peer reads end of stream); the socket stays open.
bool shutdownSending(int fd);

bool setNoDelay(int fd);
bool setKeepAlive(int fd);
bool setReuseAddress(int fd);
bool setNonBlocking(int fd);
// Makes a blocking receive give up (-1, would-block error) after waiting
// this long for data.
bool setReceiveTimeout(int fd, int millis);

}  // namespace platform
}  // namespace logmgr
