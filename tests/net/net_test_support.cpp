/*
 * Implements the loopback TCP helpers for the transport tests. freeTcpPort() lets the system pick
 * ports and skips the service's own range. RawPeer and RawListener wrap raw socket handles, and
 * RawPeer's reads are bounded by deadlines through the poll loop in waitReadable. ServerHarness
 * builds a LogMgr with diagnostics, a QueueMgr whose queue it reads under queueMutex, and a
 * ServerSocket that a thread drives with acceptConnections() while manager.running holds. Stopping
 * clears that flag and wakes the server before joining, and closing comes only after the join; the
 * destructor empties the queue before deleting the QueueMgr.
 */
#include "net_test_support.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "logmgr/socket_primitives.h"
#include "net/socket_handle.h"
#include "platform/poller.h"
#include "platform/socket_api.h"

namespace platform = logmgr::platform;

namespace nettest {

namespace {

// Ports of the service itself, kept away from so a test never takes one the service may want.
const int kServiceFirstTcpPort = 34364;
const int kServiceLastTcpPort = 34463;

// Waits until the handle is readable or the deadline passes.
bool waitReadable(unsigned int handle, std::chrono::steady_clock::time_point until) {
    for (;;) {
        // The time left is recomputed on each pass, so a poll that returns with nothing is retried
        // only for what remains.
        auto left = std::chrono::duration_cast<Millis>(until - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        std::vector<platform::PollEntry> entries{
            {logmgr::net::toPlatformSocket(handle), true, false, 0}};
        // The +1 turns a remainder truncated to 0 ms into a 1 ms wait instead of an immediate
        // return.
        int n = platform::pollEntries(entries, static_cast<int>(left.count()) + 1);
        if (n > 0) return true;
        // A failing poll counts as not readable; a result of 0 goes round and the deadline check
        // ends it.
        if (n < 0) return false;
    }
}

}  // namespace

int freeTcpPort() {
    for (;;) {
        int fd = platform::createTcpSocket();
        // Binding port 0 lets the system choose; the socket is closed at once, so the port is free
        // now but may be taken later.
        bool bound = fd >= 0 && platform::bindAnyInterface(fd, 0);
        int port = bound ? platform::localPort(fd) : -1;
        if (fd >= 0) platform::closeSocketHandle(fd);
        // A failed bind or a port from 34364 to 34463 starts another try.
        if (port > 0 && (port < kServiceFirstTcpPort || port > kServiceLastTcpPort)) return port;
    }
}

std::string frame(const std::string& body) {
    char field[16];
    std::snprintf(field, sizeof field, "%6d", static_cast<int>(body.size()));
    return std::string(field) + body;
}

std::string message(const std::string& level, const std::string& target, const std::string& text) {
    return level + "+" + target + "+" + text;
}

RawPeer::RawPeer(int port) : handle(nsSocket::NO_SOCKET) {
    nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
    handle = nsSocket::connectSocket("127.0.0.1", static_cast<unsigned short>(port), state);
}

RawPeer::~RawPeer() { close(); }

bool RawPeer::isOpen() const { return handle != nsSocket::NO_SOCKET; }

bool RawPeer::send(const std::string& bytes) {
    // Only a send of every byte in one call counts as success; a partial send is false.
    return platform::sendBytes(static_cast<int>(handle), bytes.data(), bytes.size()) ==
           static_cast<long>(bytes.size());
}

std::string RawPeer::receive(std::size_t count, Millis deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    std::string got;
    while (got.size() < count && waitReadable(handle, until)) {
        char buffer[4096];
        long n = platform::receiveBytes(static_cast<int>(handle), buffer,
                                        std::min(sizeof buffer, count - got.size()));
        // 0 or below ends the read early with what was gathered.
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

bool RawPeer::waitForEndOfStream(std::string* extra, Millis deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (waitReadable(handle, until)) {
        char buffer[4096];
        long n = platform::receiveBytes(static_cast<int>(handle), buffer, sizeof buffer);
        if (n <= 0) return true;  // end of stream, or reset by the closing side
        if (extra) extra->append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

void RawPeer::close() {
    // Calling close() more than once does nothing further; the destructor relies on this after an
    // explicit close().
    if (handle == nsSocket::NO_SOCKET) return;
    nsSocket::closeSocket(handle);
    handle = nsSocket::NO_SOCKET;
}

RawListener::RawListener() : tcpPort(0), handle(nsSocket::NO_SOCKET) {
    // The port from freeTcpPort() can be taken before openSocket() runs, so a failure picks
    // another.
    while (handle == nsSocket::NO_SOCKET) {
        tcpPort = freeTcpPort();
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        handle = nsSocket::openSocket(static_cast<unsigned short>(tcpPort), state);
    }
}

RawListener::~RawListener() { nsSocket::closeSocket(handle); }

unsigned int RawListener::accept() {
    nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
    return nsSocket::acceptSocket(handle, state);
}

ServerHarness::ServerHarness(bool diagnostics, int clientLimit)
    : manager(LogMgr::DiagnosticsOnly{}, diagnostics, dir.path()), port(freeTcpPort()) {
    // Nothing drains this queue; records stay until the destructor clears them.
    manager.queueMgr = new QueueMgr(nsCLog::SEVERITY_DEBUG, nsCLog::SEVERITY_DEBUG, dir.path(),
                                    "net.log", 3, "NetTest");
    server.reset(new ServerSocket(port));
    // Set before the serving thread starts, so the first acceptConnections() already sees it.
    server->clientLimit = clientLimit;
    startServing();
}

void ServerHarness::startServing() {
    manager.running = true;
    // Loops until stopServing() clears `running` and wakes the server so a pending wait returns.
    serving = std::thread([this] {
        while (manager.running.load()) server->acceptConnections();
    });
}

ServerHarness::~ServerHarness() {
    stop();
    server.reset();
    // The records have been looked at; they are not to be written anywhere.
    pthread_mutex_lock(&manager.queueMgr->queueMutex);
    manager.queueMgr->logQueue.clear();
    pthread_mutex_unlock(&manager.queueMgr->queueMutex);
    delete manager.queueMgr;
    manager.queueMgr = nullptr;
}

void ServerHarness::stopServing() {
    // Not joinable means serving already stopped, e.g. a test's stopServing() followed by the
    // destructor's stop().
    if (!serving.joinable()) return;
    manager.running = false;
    server->wake();
    serving.join();
}

void ServerHarness::stop() {
    stopServing();
    server->close();
}

std::vector<InternalLogObj> ServerHarness::records() {
    pthread_mutex_lock(&manager.queueMgr->queueMutex);
    // A copy taken under the lock lets callers scan without holding the mutex while the server
    // appends.
    std::vector<InternalLogObj> copy(manager.queueMgr->logQueue.begin(),
                                     manager.queueMgr->logQueue.end());
    pthread_mutex_unlock(&manager.queueMgr->queueMutex);
    return copy;
}

std::size_t ServerHarness::recordCount() {
    pthread_mutex_lock(&manager.queueMgr->queueMutex);
    std::size_t count = manager.queueMgr->logQueue.size();
    pthread_mutex_unlock(&manager.queueMgr->queueMutex);
    return count;
}

std::vector<std::string> ServerHarness::messagesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const InternalLogObj& record : records())
        if (record.getMessage().compare(0, prefix.size(), prefix) == 0)
            found.push_back(record.getMessage());
    return found;
}

bool ServerHarness::waitForMessages(const std::string& prefix, std::size_t count, Millis deadline) {
    // At least `count`, so more matching records than asked for still succeed.
    return testsupport::waitFor([&] { return messagesStartingWith(prefix).size() >= count; },
                                deadline);
}

std::string ServerHarness::diagnostics() const {
    // The whole diagnostic log is read again on each call, so lines written since are seen.
    return testsupport::readFile(dir.file("ZPLogMgrDebug.log"));
}

bool ServerHarness::waitForDiagnostic(const std::string& text, Millis deadline) const {
    return testsupport::waitFor([&] { return diagnostics().find(text) != std::string::npos; },
                                deadline);
}

int ServerHarness::countDiagnostic(const std::string& text) const {
    return testsupport::countLinesContaining(dir.file("ZPLogMgrDebug.log"), text);
}

}  // namespace nettest
