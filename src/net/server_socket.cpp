#include "logmgr/server_socket.h"

#include <algorithm>

#include "log/diagnostic_tags.h"
#include "log/service_link.h"
#include "log/statistics.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/socket_primitives.h"
#include "net/receive_budget.h"
#include "net/socket_handle.h"
#include "platform/clock.h"
#include "platform/poller.h"
#include "platform/socket_api.h"
#include "platform/waker.h"
#include "queue/queue_link.h"

namespace platform = logmgr::platform;
using logmgr::net::toPlatformSocket;
using logmgr::net::toPublicSocket;
using platform::PollEntry;
using platform::SocketHandle;

namespace {

// Room for a burst of connects as large as the connection limit. A short
// accept queue overflows under a burst; Linux then answers with SYN cookies
// and resets the connections whose first frames arrive before they are
// accepted, so their records would be lost.
const int kListenBacklog = ServerSocket::MAX_CLIENT_CONNECTIONS;
// New connections taken per pass, so that a burst of connects cannot hold
// up the connections already open.
const int kAcceptsPerPass = 64;
// Poll entries before the client connections: the waker, the listener.
const std::size_t kWakerEntry = 0;
const std::size_t kListenerEntry = 1;
const std::size_t kFirstClientEntry = 2;
// How long the listener rests after a failed accept. The connection that
// failed stays queued and is accepted once the rest is over.
const int kAcceptRetryPauseMillis = 500;
// How long the thread rests after a failed wait, so that a lasting failure
// neither spins nor floods the diagnostic log.
const int kWaitRetryPauseMillis = kAcceptRetryPauseMillis;
// Bound on the connections that a closing server still takes from the
// backlog: clients that keep connecting cannot hold the close up.
const int kAcceptsAtClose = 2 * kListenBacklog;
// How often a full record queue is looked at again while reads are paused.
const int kBacklogRecheckMillis = 10;

const unsigned kTroubleBits = platform::POLL_ERROR | platform::POLL_HANGUP | platform::POLL_INVALID;

}  // namespace

const int ServerSocket::SERVER_SELECT_POLL_INTERVAL;
const int ServerSocket::MAX_CLIENT_CONNECTIONS;
const int ServerSocket::ACK_CLOSE_DELAY_MILLIS;

ServerSocket::ServerSocket()
    : logMgr(nullptr),
      listenSocket(nsSocket::NO_SOCKET),
      clients(),
      listening(false),
      port(0),
      listenAddress(0),
      clientLimit(MAX_CLIENT_CONNECTIONS),
      service(),
      queueLink(),
      waker(),
      limitReached(false),
      acceptPausedUntil(0),
      readsPaused(false),
      framesWaitForRoom(false) {}

ServerSocket::ServerSocket(int port, unsigned int listenAddress, LogMgr* owner,
                           std::shared_ptr<const logmgr::log::ServiceTie> service,
                           std::shared_ptr<const logmgr::queue::QueueTie> queueLink)
    : ServerSocket() {
    logMgr = owner;
    this->service = std::move(service);
    this->queueLink = std::move(queueLink);
    this->port = port;
    this->listenAddress = listenAddress;
    waker = std::make_shared<platform::Waker>();
    openSocket();
    if (listenSocket == nsSocket::NO_SOCKET) {
        listening = false;
        logMgr = nullptr;
        this->service.reset();
        this->queueLink.reset();
        return;
    }
    listening = true;
    log().debug("ServerSocket() - Pointer Initialization Successful");
}

ServerSocket::ServerSocket(const ServerSocket& source) : ServerSocket() { takeOver(source); }

ServerSocket& ServerSocket::operator=(const ServerSocket& source) {
    if (this != &source) {
        close();
        takeOver(source);
    }
    return *this;
}

void ServerSocket::takeOver(const ServerSocket& source) {
    logMgr = source.logMgr;
    service = source.service;
    queueLink = source.queueLink;
    listenSocket = source.listenSocket;
    listening = source.listening;
    port = source.port;
    listenAddress = source.listenAddress;
    clientLimit = source.clientLimit;
    waker = source.waker;
    limitReached = source.limitReached;
    acceptPausedUntil = source.acceptPausedUntil;
    readsPaused = source.readsPaused;
    framesWaitForRoom = source.framesWaitForRoom;
    clients = source.clients;  // each connection hands its socket over
    source.listenSocket = nsSocket::NO_SOCKET;
    source.listening = false;
}

ServerSocket::~ServerSocket() {
    log().debug("Enter: ~ServerSocket()");
    close();
    log().debug("Exit: ~ServerSocket()");
}

bool ServerSocket::isOpen() const { return listenSocket != nsSocket::NO_SOCKET; }

void ServerSocket::wake() {
    if (waker) waker->wake();
}

bool ServerSocket::managerRunning() const { return logmgr::log::isRunning(service); }

LogMgrLog& ServerSocket::log() const { return logmgr::log::diagnosticsOf(service); }

void ServerSocket::openSocket() {
    SocketHandle fd = platform::createTcpSocket();
    if (fd == platform::kNoSocket) return;
    // Lets a restarted server bind while connections it closed linger in
    // TIME_WAIT.
    if (!platform::setListenerAddressReuse(fd))
        log().warn("ServerSocket::openSocket(): setting address reuse failed for port: %d - %d",
                   port, platform::lastError());
    unsigned short tcpPort = nsSocket::tcpPortOf(port);
    // Accepting until "would block" needs a listener that never blocks.
    const char* failedStep = nullptr;
    bool bound = listenAddress == 0 ? platform::bindAnyInterface(fd, tcpPort)
                                    : platform::bindToAddress(fd, listenAddress, tcpPort);
    if (!bound)
        failedStep = "bind()";
    else if (!platform::listenOn(fd, kListenBacklog))
        failedStep = "listen()";
    else if (!platform::setNonBlocking(fd))
        failedStep = "non-blocking mode";
    if (failedStep) {
        log().error("ServerSocket::openSocket(): %s failed for port: %d - %d", failedStep, port,
                    platform::lastError());
        platform::closeSocketHandle(fd);
        return;
    }
    listenSocket = toPublicSocket(fd);
}

void ServerSocket::acceptConnections() {
    if (!managerRunning()) return;
    while (managerRunning()) {
        updateReadsPaused();
        reserveRoomForWaitingFrames();
        long long now = platform::monotonicMillis();
        std::vector<PollEntry> entries = pollSet(now);
        int ready = platform::pollEntries(entries, waitMillis(now));
        if (ready < 0) {
            log().warn(LOGMGR_TAG_SERVING ": call to select() failed - %d", platform::lastError());
            pauseAfterFailedWait();
            continue;
        }
        if (entries[kWakerEntry].ready != 0) waker->drain();
        if (!serveListener(entries[kListenerEntry].ready)) return;
        if (!serveClients(entries)) return;
    }
}

// Rests on the waker alone, so that a stop still ends the rest at once.
void ServerSocket::pauseAfterFailedWait() {
    SocketHandle wakerFd = waker ? waker->socket() : platform::kNoSocket;
    std::vector<PollEntry> wakerOnly{PollEntry{wakerFd, true, false, 0}};
    int ready = platform::pollEntries(wakerOnly, kWaitRetryPauseMillis);
    if (ready < 0)
        platform::sleepMillis(kWaitRetryPauseMillis);
    else if (ready > 0)
        waker->drain();
}

// Pauses reading while the queue holds more than its backlog limit, and says
// so once each way in the diagnostic log.
bool ServerSocket::updateReadsPaused() {
    QueueMgr* queue = logmgr::queue::linkedQueue(queueLink);
    bool backlogged = queue && queue->isBacklogged();
    if (backlogged != readsPaused) {
        readsPaused = backlogged;
        if (backlogged)
            log().warn(LOGMGR_TAG_SERVING
                       ": record queue over %zu bytes, "
                       "reading from clients paused",
                       queue->getBacklogLimit());
        else
            log().debug(LOGMGR_TAG_SERVING
                        ": record queue drained, reading "
                        "from clients resumed");
    }
    return readsPaused;
}

// Connections whose large frame waits for room are read again once other
// frames have made room; said once each way in the diagnostic log.
void ServerSocket::reserveRoomForWaitingFrames() {
    bool waiting = false;
    for (ClientSocket& client : clients)
        if (client.awaitsRoom() && !client.reserveRoomAgain()) waiting = true;
    if (waiting == framesWaitForRoom) return;
    framesWaitForRoom = waiting;
    if (waiting)
        log().warn(LOGMGR_TAG_SERVING
                   ": incomplete frames hold %zu bytes, connections with "
                   "large frames wait for room",
                   logmgr::net::frameRoomInUse());
    else
        log().debug(LOGMGR_TAG_SERVING ": room for every incomplete frame again");
}

std::vector<PollEntry> ServerSocket::pollSet(long long now) const {
    std::vector<PollEntry> entries;
    entries.reserve(kFirstClientEntry + clients.size());
    SocketHandle wakerFd = waker ? waker->socket() : platform::kNoSocket;
    entries.push_back(PollEntry{wakerFd, true, false, 0});
    bool listenerRests = now < acceptPausedUntil || limitReached;
    entries.push_back(PollEntry{
        listenerRests ? platform::kNoSocket : toPlatformSocket(listenSocket), true, false, 0});
    for (const ClientSocket& client : clients) {
        // An acknowledged connection only waits for its close time, one
        // whose large frame waits for room is not read; while reads are
        // paused, one still owing an "<ACK>" is served.
        bool idle = client.isAcknowledged() || client.awaitsRoom() ||
                    (readsPaused && !client.isReadyToWrite());
        SocketHandle fd = idle ? platform::kNoSocket : toPlatformSocket(client.socket);
        entries.push_back(PollEntry{fd, !client.isReadyToWrite(), client.isReadyToWrite(), 0});
    }
    return entries;
}

// The poll interval, shortened to the earliest close an acknowledgement owes
// and to the end of a rest of the listener.
int ServerSocket::waitMillis(long long now) const {
    long long wait = SERVER_SELECT_POLL_INTERVAL * 1000LL;
    if (now < acceptPausedUntil) wait = std::min(wait, acceptPausedUntil - now);
    if (readsPaused) wait = std::min(wait, static_cast<long long>(kBacklogRecheckMillis));
    for (const ClientSocket& client : clients) {
        if (!client.isAcknowledged()) continue;
        // One millisecond more: the clock counts whole milliseconds.
        long long due = client.ackSentAt + ACK_CLOSE_DELAY_MILLIS + 1 - now;
        wait = std::min(wait, std::max(due, 0LL));
    }
    return static_cast<int>(wait);
}

bool ServerSocket::serveListener(unsigned ready) {
    if (ready & platform::POLL_READABLE) return acceptPending();
    if (ready & kTroubleBits) {
        log().warn("ServerSocket::accpetC(): Exception on listening socket - ");
        return false;
    }
    return true;
}

// Acknowledged connections only wait for their close; they are served no
// more and do not hold a place.
std::size_t ServerSocket::servedCount() const {
    return static_cast<std::size_t>(std::count_if(
        clients.begin(), clients.end(),
        [](const ClientSocket& client) { return client.isOpen() && !client.isAcknowledged(); }));
}

// Whether the served connections fill the limit; says so once when they come
// to fill it, and once when a place frees up again.
bool ServerSocket::atClientLimit() {
    bool full = servedCount() >= static_cast<std::size_t>(std::max(clientLimit, 0));
    if (full != limitReached) {
        limitReached = full;
        if (full)
            log().warn(LOGMGR_TAG_SERVING
                       ": Limit of %d client connections reached, "
                       "new connections wait until one ends",
                       clientLimit);
        else
            log().debug(LOGMGR_TAG_SERVING
                        ": Below the limit of %d client connections, "
                        "accepting again",
                        clientLimit);
    }
    return full;
}

bool ServerSocket::acceptPending() {
    for (int taken = 0; taken < kAcceptsPerPass; ++taken) {
        // Beyond the limit connections stay in the backlog, where the kernel
        // keeps what their clients send until a place frees up.
        if (atClientLimit()) return true;
        SocketHandle fd = platform::acceptConnection(toPlatformSocket(listenSocket));
        if (fd != platform::kNoSocket) {
            admitClient(toPublicSocket(fd));
            continue;
        }
        int error = platform::lastError();
        if (platform::isWouldBlock(error)) return true;
        log().warn(LOGMGR_TAG_SERVING ": accept() failed - %d", error);
        acceptPausedUntil = platform::monotonicMillis() + kAcceptRetryPauseMillis;
        return false;
    }
    return true;
}

void ServerSocket::admitClient(unsigned int socket) {
    LogMgrLog& log = this->log();
    SocketHandle fd = toPlatformSocket(socket);
    log.debug(LOGMGR_TAG_SERVING ": Accepted a new client...");
    // A blocking connection could stall the one thread that serves them all.
    if (!platform::setNonBlocking(fd)) {
        log.warn(LOGMGR_TAG_SERVING ": Set non-blocking mode FAILED for %d, closed it", socket);
        logmgr::stats::count(logmgr::stats::counters().connectionsRefused);
        platform::closeSocketHandle(fd);
        return;
    }
    if (!platform::setKeepAlive(fd))
        log.warn(LOGMGR_TAG_SERVING ": Set SO_KEEPALIVE FAILED for %d", socket);
    clients.push_back(ClientSocket(socket, nsSocket::SOCKET_OPEN, 0, service, queueLink));
    logmgr::stats::count(logmgr::stats::counters().connectionsAccepted);
}

bool ServerSocket::serveClients(const std::vector<PollEntry>& entries) {
    // Connections accepted in this pass were not polled; they wait for the next.
    std::size_t polled = std::min(clients.size(), entries.size() - kFirstClientEntry);
    long long now = platform::monotonicMillis();
    for (std::size_t i = 0; i < polled; ++i) {
        if (!managerRunning()) {
            log().debug(LOGMGR_TAG_SERVING " - EXITING since LogMgr is *NOT* running");
            removeClosedClients();
            return false;
        }
        ClientSocket& client = clients[i];
        switch (serveClient(client, entries[kFirstClientEntry + i].ready, now)) {
            case CLIENT_END: endClient(client); break;
            case CLIENT_ACKNOWLEDGED_CLOSE:
                log().debug(LOGMGR_TAG_SERVING ": Socket %d successfully closed", client.socket);
                client.close();
                break;
            case CLIENT_KEEP: break;
        }
    }
    removeClosedClients();
    // Ended connections may have freed places: the listener is watched again.
    atClientLimit();
    return true;
}

ServerSocket::ClientOutcome ServerSocket::serveClient(ClientSocket& client, unsigned ready,
                                                      long long now) {
    if (client.isAcknowledged())
        return now - client.ackSentAt > ACK_CLOSE_DELAY_MILLIS ? CLIENT_ACKNOWLEDGED_CLOSE
                                                               : CLIENT_KEEP;
    if (ready == 0) return CLIENT_KEEP;
    if (ready & platform::POLL_INVALID) return CLIENT_END;
    LogMgrLog& log = this->log();
    if (client.isReadyToWrite()) {
        if (!(ready & (platform::POLL_WRITABLE | kTroubleBits))) return CLIENT_KEEP;
        log.debug(LOGMGR_TAG_SERVING ": Socket %d became writeable, handling it", client.socket);
        // After the "<ACK>" the connection stays until its close delay has passed.
        return client.writeData() ? CLIENT_KEEP : CLIENT_END;
    }
    // Errors and hang-ups are read too: what arrived before them still counts.
    if (!(ready & (platform::POLL_READABLE | kTroubleBits))) return CLIENT_KEEP;
    // Looked at before every read: one pass may read many connections.
    if (updateReadsPaused()) return CLIENT_KEEP;
    log.debug(LOGMGR_TAG_SERVING ": Socket %d became readable, handling it", client.socket);
    return client.readData() ? CLIENT_KEEP : CLIENT_END;
}

void ServerSocket::endClient(ClientSocket& client) {
    if (client.isOpen()) {
        int error = platform::pendingError(toPlatformSocket(client.socket));
        if (error != 0)
            log().warn(LOGMGR_TAG_SERVING ": Encountered an error with client socket - %d", error);
    }
    client.close();
}

void ServerSocket::removeClosedClients() {
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [](const ClientSocket& client) { return !client.isOpen(); }),
                  clients.end());
}

void ServerSocket::close() {
    if (listenSocket != nsSocket::NO_SOCKET) {
        log().debug("Enter: ServerSocket::close()");
        // Records a client sent before the service stopped are still queued,
        // also from connections that were not accepted yet. Each connection
        // is closed right after its last read, so that the descriptors it
        // frees take the waiting ones in.
        const bool stopped = !managerRunning();
        for (ClientSocket& client : clients) finishClient(client, stopped);
        if (stopped) handleWaitingConnections();
        countWaitingConnectionsReset();
        platform::closeSocketHandle(toPlatformSocket(listenSocket));
        listenSocket = nsSocket::NO_SOCKET;
        listening = false;
        std::vector<ClientSocket>().swap(clients);
    }
    log().debug("Exit: ServerSocket::close()");
}

// Reads what a connection still holds (when `readFirst`) and closes it. A
// connection closed with bytes unread is reset: it is counted as refused.
void ServerSocket::finishClient(ClientSocket& client, bool readFirst) {
    if (!client.isOpen()) return;
    // After a quit request nothing more is read: what follows is not lost.
    const bool reading = !client.isReadyToWrite() && !client.isAcknowledged();
    if (reading && readFirst) client.readAvailableFrames();
    if (reading && client.isOpen()) {
        const long unread = platform::unreadBytes(toPlatformSocket(client.socket));
        if (unread > 0) {
            log().warn("ServerSocket::close(): connection %d reset with %ld bytes unread",
                       client.socket, unread);
            logmgr::stats::count(logmgr::stats::counters().connectionsRefused);
        }
    }
    client.close();
}

// Takes the connections still in the backlog one at a time, so that the
// limit of descriptors is no obstacle, and handles the frames they hold.
void ServerSocket::handleWaitingConnections() {
    for (int taken = 0; taken < kAcceptsAtClose; ++taken) {
        SocketHandle fd = platform::acceptConnection(toPlatformSocket(listenSocket));
        if (fd == platform::kNoSocket) {
            int error = platform::lastError();
            if (!platform::isWouldBlock(error))
                log().warn("ServerSocket::close(): accept() failed - %d", error);
            return;
        }
        if (!platform::setNonBlocking(fd)) {
            log().warn(
                "ServerSocket::close(): Set non-blocking mode FAILED for waiting "
                "connection %d, closed it",
                toPublicSocket(fd));
            logmgr::stats::count(logmgr::stats::counters().connectionsRefused);
            platform::closeSocketHandle(fd);
            continue;
        }
        log().debug("ServerSocket::close(): Accepted a waiting client %d to read it",
                    toPublicSocket(fd));
        logmgr::stats::count(logmgr::stats::counters().connectionsAccepted);
        ClientSocket waiting(toPublicSocket(fd), nsSocket::SOCKET_OPEN, 0, service, queueLink);
        finishClient(waiting, true);
    }
}

// Connections still waiting when the listener closes are reset unread: they
// are counted as refused, and said.
void ServerSocket::countWaitingConnectionsReset() {
    const int waiting = platform::waitingConnections(toPlatformSocket(listenSocket));
    if (waiting <= 0) return;
    log().warn("ServerSocket::close(): %d waiting connections reset unread", waiting);
    logmgr::stats::count(logmgr::stats::counters().connectionsRefused,
                         static_cast<std::uint64_t>(waiting));
}
