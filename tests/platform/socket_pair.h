// A connected TCP pair on 127.0.0.1 built from the platform calls alone, so
// the contract tests run the same on every back-end. Closes what it holds.
#pragma once

#include "platform/socket_api.h"

namespace platformtest {

struct TcpPair {
    TcpPair();
    ~TcpPair();
    TcpPair(const TcpPair&) = delete;
    TcpPair& operator=(const TcpPair&) = delete;

    bool isConnected() const;
    // Closes one end now (the other then sees its peer gone).
    void closeAccepted();

    logmgr::platform::SocketHandle connected = logmgr::platform::kNoSocket;
    logmgr::platform::SocketHandle accepted = logmgr::platform::kNoSocket;
};

// A local TCP port nobody listens on at the time of the call.
unsigned short unusedPort();

}  // namespace platformtest
