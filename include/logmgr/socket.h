// The client socket with which another process logs to the service.
#pragma once

#include <string>

#include "logmgr/abstract_socket.h"
#include "logmgr/export.h"

namespace nsSocket {

class LOGMGR_API Socket : public AbstractSocket {
public:
    Socket();
    // Connects at once (blocking). On failure isOpen() is false, `state`
    // tells a bad host (SOCKET_BAD_ADDRESS) from other failures, and
    // lastError holds errno.
    Socket(const std::string& host, int port);
    Socket(unsigned int socket, SocketState state, int lastError);
    Socket(const Socket& source);
    Socket& operator=(const Socket& source);
    // gracefulClose(), then closes a socket still held.
    virtual ~Socket();

    // Each returns true when the primitive returned more than 0; otherwise
    // the socket is closed. write() sends the whole frame or fails; it
    // refuses, with false and the connection left open, a body longer than
    // MAX_BODY_LENGTH and one that holds "<QUIT>" without being exactly
    // "<QUIT>" (the server would take it for a goodbye).
    virtual bool write(std::string body);
    virtual bool readMsgLen(int& length);
    virtual bool readMsg(std::string& body, int length);

    // Sends "<QUIT>", waits for the reply (at most 5 s for each receive;
    // then the socket is closed); on "<ACK>" pauses 1000 ms and closes.
    virtual void gracefulClose();
};

}  // namespace nsSocket
