// The owning socket base: one handle, its state and last error. Copying
// moves the handle; it is never shared.
#pragma once

#include "logmgr/export.h"
#include "logmgr/socket_primitives.h"

namespace nsSocket {

class LOGMGR_API AbstractSocket {
public:
    AbstractSocket();
    AbstractSocket(unsigned int socket, SocketState state, int lastError);
    // Takes the source's handle, state and error; the source is left with no
    // socket, SOCKET_CLOSED and 0.
    AbstractSocket(const AbstractSocket& source);
    // Unless self-assignment: closes its own socket, then takes the source's.
    AbstractSocket& operator=(const AbstractSocket& source);
    virtual ~AbstractSocket() = 0;

    // Closes a held socket; the state is not changed.
    virtual void close();
    virtual bool isOpen() const;

    mutable unsigned int socket;
    mutable SocketState state;
    mutable int lastError;

protected:
    virtual void copy(const AbstractSocket& source);
};

}  // namespace nsSocket
