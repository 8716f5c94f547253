// Real TCP on 127.0.0.1 for the transport tests: free ports, raw peers that
// send exactly the bytes a case needs, and a log server wired to a manager
// and a queue manager whose queue the tests read.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/server_socket.h"
#include "support/test_support.h"

namespace nettest {

using Millis = std::chrono::milliseconds;

// A TCP port that nothing listens on now, outside the service's own range.
int freeTcpPort();

// A frame as the wire carries it: "%6d" length field, then the body.
std::string frame(const std::string& body);
// A log message body: level, target and text joined by plus signs.
std::string message(const std::string& level, const std::string& target, const std::string& text);
// An INFO message for the log file.
inline std::string fileMessage(const std::string& text) {
    return message("INFO", "ZPLOG_FILE", text);
}

// One connection to a port, sending and reading raw bytes with deadlines.
class RawPeer {
public:
    explicit RawPeer(int port);
    // Takes over an accepted handle.
    explicit RawPeer(unsigned int handle) : handle(handle) {}
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool isOpen() const;
    bool send(const std::string& bytes);
    // Exactly `count` bytes, or fewer when the peer closed or the deadline
    // passed first.
    std::string receive(std::size_t count, Millis deadline = Millis(20000));
    // Waits for the other side to close; true when it did within the
    // deadline. Bytes that arrive meanwhile are collected in `extra`.
    bool waitForEndOfStream(std::string* extra = nullptr, Millis deadline = Millis(20000));
    void close();

private:
    unsigned int handle;
};

// A listening socket made with the primitives, to play the server's part.
class RawListener {
public:
    RawListener();
    ~RawListener();
    int port() const { return tcpPort; }
    // The next connection, waited for without limit.
    unsigned int accept();

private:
    int tcpPort;
    unsigned int handle;
};

// A manager with its diagnostic log, a queue manager whose queue no thread
// drains (so the records stay where the tests can read them) and a server
// served by its own thread, as the socket thread would.
class ServerHarness {
public:
    explicit ServerHarness(bool diagnostics = true,
                           int clientLimit = ServerSocket::MAX_CLIENT_CONNECTIONS);
    ~ServerHarness();

    // Stops the serving thread (flag, wake, join) without closing the server.
    void stopServing();
    // Serves again after stopServing().
    void startServing();
    // stopServing(), then closes the server.
    void stop();

    std::vector<InternalLogObj> records();
    std::size_t recordCount();
    // Messages of the records whose message starts with the prefix, in order.
    std::vector<std::string> messagesStartingWith(const std::string& prefix);
    bool waitForMessages(const std::string& prefix, std::size_t count,
                         Millis deadline = Millis(20000));

    std::string diagnostics() const;
    bool waitForDiagnostic(const std::string& text, Millis deadline = Millis(20000)) const;
    int countDiagnostic(const std::string& text) const;

    testsupport::TempDir dir;
    LogMgr manager;
    int port;
    std::unique_ptr<ServerSocket> server;

private:
    std::thread serving;
};

}  // namespace nettest
