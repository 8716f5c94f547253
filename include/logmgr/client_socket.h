// The server's side of one accepted connection: reads frames, turns log
// messages into records, answers "<QUIT>" with "<ACK>".
#pragma once

#include <string>

#include "logmgr/abstract_socket.h"
#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"

class LOGMGR_API ClientSocket : public nsSocket::AbstractSocket {
public:
    ClientSocket();
    ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError);
    ClientSocket(const ClientSocket& source);
    ClientSocket& operator=(const ClientSocket& source);
    virtual ~ClientSocket();

    unsigned int& getSocket();
    bool isReadyToWrite() const;

    // Reads what the connection has available and handles every complete
    // frame in order; an incomplete frame waits for the next call. False asks
    // the server to end the connection.
    virtual bool readData();
    // Sends the "<ACK>" that a "<QUIT>" asked for. False ends the connection.
    virtual bool writeData();

    // Parses "level+target+text". True when both separators were present.
    bool convertToLogObj(std::string& body, InternalLogObj& record);

    bool readyToWrite;

    // Bytes received but not yet parsed (at most one incomplete frame).
    std::string receiveBuffer;
    // Monotonic milliseconds at which the "<ACK>" went out; 0 before.
    long long ackSentAt;
};
