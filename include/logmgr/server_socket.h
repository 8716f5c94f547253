// The TCP log server: one thread accepts connections and serves them all.
#pragma once

#include <memory>
#include <vector>

#include "logmgr/client_socket.h"
#include "logmgr/export.h"

class LogMgr;

namespace logmgr {
namespace platform {
class Waker;
}
}  // namespace logmgr

class LOGMGR_API ServerSocket {
public:
    // Longest wait of one pass, in seconds.
    static const int SERVER_SELECT_POLL_INTERVAL = 5;
    // Simultaneous client connections served; one more is accepted and
    // closed at once with a warning.
    static const int MAX_CLIENT_CONNECTIONS = 1024;

    ServerSocket();
    // Listens on 0.0.0.0 at the low 16 bits of `port` (backlog 5).
    explicit ServerSocket(int port);
    ServerSocket(const ServerSocket& source);
    ServerSocket& operator=(const ServerSocket& source);
    virtual ~ServerSocket();

    bool isOpen() const;
    // Serves connections until the manager stops running or the listener
    // fails.
    void acceptConnections();
    // Closes the listener and every client connection. Idempotent.
    void close();
    // Makes a waiting acceptConnections() return to test the running flag.
    // Safe from any thread.
    void wake();

    LogMgr* logMgr;
    unsigned int listenSocket;
    std::vector<ClientSocket> clients;
    bool listening;
    int port;

private:
    void openSocket();

    std::shared_ptr<logmgr::platform::Waker> waker;
};
