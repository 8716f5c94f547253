// The client socket with which another process logs to the service.
//
// What it promises:
//  - threads: one thread at a time per socket;
//  - ownership: as AbstractSocket: the socket owns its connection, a copy
//    takes it over; the destructor says goodbye first;
//  - errors: a call that fails returns false and closes the connection,
//    except a refused body (the connection stays usable); a failed connect
//    leaves isOpen() false, with state and lastError saying why.
#pragma once

#include <string>

#include "logmgr/abstract_socket.h"
#include "logmgr/export.h"

namespace nsSocket {

class LOGMGR_API Socket : public AbstractSocket {
public:
    // Not connected.
    Socket();
    // Connects at once (blocking). On failure isOpen() is false, `state`
    // tells a bad host (SOCKET_BAD_ADDRESS) from other failures, and
    // lastError holds errno.
    Socket(const std::string& host, int port);
    // Takes ownership of a connected socket.
    Socket(unsigned int socket, SocketState state, int lastError);
    // Both take the source's connection over.
    Socket(const Socket& source);
    Socket& operator=(const Socket& source);
    // gracefulClose(), then closes a socket still held.
    virtual ~Socket();

    // The primitives of socket_primitives.h on this connection (a frame; a
    // length field; a body). Each returns true when the primitive returned
    // more than 0; otherwise the socket is closed. write() sends the whole
    // frame or fails; it refuses, with false and the connection left open, a
    // body longer than MAX_BODY_LENGTH and one that holds "<QUIT>" without
    // being exactly "<QUIT>" (the server would take it for a goodbye).
    virtual bool write(std::string body);
    virtual bool readMsgLen(int& length);
    virtual bool readMsg(std::string& body, int length);

    // Sends "<QUIT>", waits for the reply (at most 5 s for each receive;
    // then the socket is closed); on "<ACK>" pauses 1000 ms and closes.
    virtual void gracefulClose();
};

}  // namespace nsSocket
