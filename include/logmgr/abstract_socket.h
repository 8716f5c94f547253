// The owning socket base: one handle, its state and last error. Copying
// moves the handle; it is never shared.
//
// What it promises:
//  - threads: one thread at a time per object; objects are independent;
//  - ownership: the object owns its handle and closes it when it is closed,
//    assigned over or destroyed; a copy takes the handle, the source is
//    left without one;
//  - errors: isOpen() is false when no handle is held; lastError holds the
//    system's error of the call that failed, state how a connect failed.
#pragma once

#include "logmgr/export.h"
#include "logmgr/socket_primitives.h"

namespace nsSocket {

class LOGMGR_API AbstractSocket {
public:
    // No socket, SOCKET_CLOSED, error 0.
    AbstractSocket();
    // Takes ownership of `socket`.
    AbstractSocket(unsigned int socket, SocketState state, int lastError);
    // Takes the source's handle, state and error; the source is left with no
    // socket, SOCKET_CLOSED and 0.
    AbstractSocket(const AbstractSocket& source);
    // Unless self-assignment: closes its own socket, then takes the source's.
    AbstractSocket& operator=(const AbstractSocket& source);
    // Closes a held socket.
    virtual ~AbstractSocket() = 0;

    // Closes a held socket; the state is not changed.
    virtual void close();
    // Whether a socket is held.
    virtual bool isOpen() const;

    // The handle held; NO_SOCKET for none.
    mutable unsigned int socket;
    // How the last open or connect went.
    mutable SocketState state;
    // The system's error of the last failed call; 0 before any.
    mutable int lastError;

protected:
    // Takes the source's handle, state and error, leaving it without them.
    virtual void copy(const AbstractSocket& source);
};

}  // namespace nsSocket
