// One conversation with the log service over nsSocket::Socket.
#pragma once

#include <memory>
#include <string>

#include "logmgr/socket.h"

namespace zplog {

class ServiceConnection {
public:
    ServiceConnection(std::string host, int port);

    // Connects; false with `error` set when the service cannot be reached.
    bool open(std::string& error);

    // Sends one message body as one frame; false with `error` when the
    // connection is lost.
    bool send(const std::string& body, std::string& error);

    // Says goodbye ("<QUIT>") and waits for the service's "<ACK>". The
    // service reads a connection in order, so the acknowledgement means it
    // has taken every message sent before. False with `error` otherwise.
    bool finish(std::string& error);

private:
    std::string where() const;

    std::string host;
    int port;
    std::unique_ptr<nsSocket::Socket> socket;
};

}  // namespace zplog
