// TCP sockets over IPv4: the only place that makes socket calls. Sockets are
// SocketHandles; kNoSocket means none.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/last_error.h"
#include "platform/socket_handle.h"

namespace logmgr {
namespace platform {

// A new TCP stream socket (IPv4, not inherited by child processes), or
// kNoSocket.
SocketHandle createTcpSocket();

// Two stream sockets connected to each other on this machine, non-blocking
// and not inherited by child processes; false when they cannot be made.
bool createSocketPair(SocketHandle& first, SocketHandle& second);

// Closes the socket. Keeps lastError() as it was before the call when the
// close succeeds.
bool closeSocketHandle(SocketHandle socket);

// True when the error only means "nothing to do now, try again later".
bool isWouldBlock(int error);

// True when the error says that nobody listens at the address connected to.
bool isConnectionRefused(int error);

// The socket's pending error (SO_ERROR), cleared by reading it; 0 when none
// or when it cannot be read.
int pendingError(SocketHandle socket);

// Bytes received on the socket and not read yet (closing it now resets the
// connection); 0 when none or when this cannot be told.
long unreadBytes(SocketHandle socket);
// Connections waiting in a listener's backlog to be accepted (closing the
// listener resets them); -1 when this system cannot tell.
int waitingConnections(SocketHandle listener);

// Resolves a host to an IPv4 address in network byte order: as a name
// (getaddrinfo, thread-safe) first, then as a dotted address in any form
// inet_addr accepts. False when neither works; lastError() does not say why.
bool resolveIPv4(const std::string& host, std::uint32_t& address);

// Binds to every local interface (0.0.0.0) at the TCP port.
bool bindAnyInterface(SocketHandle socket, unsigned short port);
// Binds to one local IPv4 address (network byte order) at the TCP port.
bool bindToAddress(SocketHandle socket, std::uint32_t address, unsigned short port);
// Binds a fresh socket to the local IPv4 address (network byte order) at a
// port the system picks, and closes it: true when a listener can use the
// address. When not, lastError() says why, which no choice of port would
// change.
bool canBindAddress(std::uint32_t address);
// True when the error says that the address is not one of this machine's.
bool isAddressNotLocal(int error);
// The system's own words for a socket error, without a final full stop.
std::string socketErrorText(int error);
// Parses a dotted-quad IPv4 address ("127.0.0.1"), nothing else: no names,
// no short or octal forms. The address comes out in network byte order.
bool parseIPv4Address(const std::string& text, std::uint32_t& address);
// Listens with room for `backlog` connections waiting to be accepted (not
// cut down to a smaller default).
bool listenOn(SocketHandle socket, int backlog);
// The local TCP port the socket is bound to, or -1.
int localPort(SocketHandle socket);

// Connects, resuming the connection when a signal interrupts the call, until
// it succeeds or fails for another reason. A socket that met itself (a local
// port with no listener, picked as its own local port) counts as refused
// (ECONNREFUSED); the caller closes it.
bool connectTo(SocketHandle socket, std::uint32_t address, unsigned short port);

// Accepts one pending connection without asking for the peer's address; the
// new socket is not inherited by child processes. kNoSocket on failure;
// interrupted calls and connections that were aborted while queued are
// skipped.
SocketHandle acceptConnection(SocketHandle listener);

// Receives up to `length` bytes: the count, 0 when the peer closed in order,
// -1 on error. Interrupted calls are retried.
long receiveBytes(SocketHandle socket, void* buffer, std::size_t length);

// Sends the whole buffer: the byte count, or -1 when nothing could be sent.
// Never raises SIGPIPE. A send that stops part-way on a non-blocking socket
// waits (bounded) for room rather than leaving half a frame on the wire.
long sendBytes(SocketHandle socket, const void* buffer, std::size_t length);

// Stops sending (the peer reads end of stream); the socket stays open.
bool shutdownSending(SocketHandle socket);

bool setNoDelay(SocketHandle socket);
bool setKeepAlive(SocketHandle socket);
// Prepares a socket that will listen: it may bind its port while connections
// an earlier listener closed linger (TIME_WAIT), but never a port another
// socket listens on (SO_REUSEADDR on Linux, SO_EXCLUSIVEADDRUSE on Windows,
// where SO_REUSEADDR would let it take over a port in use).
bool setListenerAddressReuse(SocketHandle socket);
bool setNonBlocking(SocketHandle socket);
// Sets the size of the socket's send or receive buffer in the kernel.
bool setSendBufferSize(SocketHandle socket, int bytes);
bool setReceiveBufferSize(SocketHandle socket, int bytes);
// Makes closing the socket reset the connection (SO_LINGER of zero) instead
// of ending it in order, so that this end's port does not wait in TIME_WAIT.
bool setAbortiveClose(SocketHandle socket);
// Makes a blocking receive give up (-1, would-block error) after waiting
// this long for data.
bool setReceiveTimeout(SocketHandle socket, int millis);

}  // namespace platform
}  // namespace logmgr
