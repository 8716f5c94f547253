/*
 * Holds one socket handle with its state and last error, and gives it a single owner: copying or
 * assigning moves the handle over and leaves the source closed with no error. The destructor and
 * close() close a handle that is still held.
 */
#include "logmgr/abstract_socket.h"

namespace nsSocket {

AbstractSocket::AbstractSocket() : socket(NO_SOCKET), state(SOCKET_CLOSED), lastError(0) {}

AbstractSocket::AbstractSocket(unsigned int socket, SocketState state, int lastError)
    : socket(socket), state(state), lastError(lastError) {}

// Copying hands the handle over: two owners would close it twice, the
// second time perhaps closing a descriptor that has been reused meanwhile.
AbstractSocket::AbstractSocket(const AbstractSocket& source)
    : socket(source.socket), state(source.state), lastError(source.lastError) {
    source.socket = NO_SOCKET;
    source.state = SOCKET_CLOSED;
    source.lastError = 0;
}

AbstractSocket& AbstractSocket::operator=(const AbstractSocket& source) {
    if (this != &source) {
        // The handle held before is closed first, so taking over another does not leak it; the
        // self-check above keeps an object from closing the very handle it would then take.
        close();
        copy(source);
    }
    return *this;
}

AbstractSocket::~AbstractSocket() {
    if (socket != NO_SOCKET) {
        closeSocket(socket);
        socket = NO_SOCKET;
    }
}

void AbstractSocket::close() {
    if (socket == NO_SOCKET) return;
    closeSocket(socket);
    socket = NO_SOCKET;
}

bool AbstractSocket::isOpen() const { return socket != NO_SOCKET; }

void AbstractSocket::copy(const AbstractSocket& source) {
    socket = source.socket;
    state = source.state;
    lastError = source.lastError;
    source.socket = NO_SOCKET;
    source.state = SOCKET_CLOSED;
    source.lastError = 0;
}

}  // namespace nsSocket
