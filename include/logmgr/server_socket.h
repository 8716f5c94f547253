// The TCP log server: one thread accepts connections and serves them all.
//
// What it promises:
//  - threads: a server belongs to the socket thread that serves it: apart
//    from wake(), which any thread may call, only that thread calls its
//    members, and only after it has ended may another thread close or
//    destroy the server;
//  - ownership: it owns its listener and its connections (a copy takes them
//    over); it reports to the manager it was built by (or, built by a host,
//    the one running then) and hands its connections' records to that
//    manager's queue manager; it never reaches a manager that is gone;
//  - errors: a listener that could not be opened leaves isOpen() false;
//    every other failure (a failed accept or wait, a client's bad input, a
//    backlog that pauses reading) is said in the diagnostic log and the
//    server goes on.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "logmgr/client_socket.h"
#include "logmgr/export.h"

class LogMgr;
class LogMgrLog;

namespace logmgr {
namespace log {
class ServiceTie;
}
namespace queue {
class QueueTie;
}
namespace platform {
class Waker;
struct PollEntry;
}
}  // namespace logmgr

class LOGMGR_API ServerSocket {
public:
    // Longest wait of one pass, in seconds.
    static const int SERVER_SELECT_POLL_INTERVAL = 5;
    // Simultaneous client connections served. Connections beyond it wait in
    // the listen backlog until a served one ends; acknowledged connections
    // that only wait for their close do not count.
    static const int MAX_CLIENT_CONNECTIONS = 1024;
    // An acknowledged connection is closed this long after its "<ACK>".
    static const int ACK_CLOSE_DELAY_MILLIS = 500;

    // Not listening; serves nothing.
    ServerSocket();
    // Listens on 0.0.0.0 at the low 16 bits of `port`, with room for
    // MAX_CLIENT_CONNECTIONS connections waiting to be accepted.
    explicit ServerSocket(int port);
    // As above, listening on one local IPv4 address only (network byte
    // order; 0 means every interface).
    ServerSocket(int port, unsigned int listenAddress);
    // Both take the listener and the client connections over from the
    // source, which is left closed: a shared listener would be closed twice.
    ServerSocket(const ServerSocket& source);
    ServerSocket& operator=(const ServerSocket& source);
    // close().
    virtual ~ServerSocket();

    // Not open: the listener could not be made, bound or set listening (the
    // diagnostic log says which step failed), or the server is closed. A
    // server that never opened serves nothing and reaches no manager.
    bool isOpen() const;
    // Serves connections until the manager stops running or the listener
    // fails.
    void acceptConnections();
    // Closes the listener and every client connection. Once the manager no
    // longer runs, the frames that the connections hold, and those of the
    // connections still waiting to be accepted, are handled first.
    // Idempotent.
    void close();
    // Makes a waiting acceptConnections() return to test the running flag.
    // Safe from any thread.
    void wake();

    // The manager the server reports to; null when it never opened.
    LogMgr* logMgr;
    // The listener's handle; NO_SOCKET when closed.
    mutable unsigned int listenSocket;
    // The connections being served (and those waiting for their close).
    std::vector<ClientSocket> clients;
    // Whether the listener was opened and not yet closed.
    mutable bool listening;
    // The port number given, as published (see LogMgr::FIRST_PORT).
    int port;
    // The local IPv4 address listened on, network byte order; 0 for all.
    unsigned int listenAddress;
    // Connections served at once; MAX_CLIENT_CONNECTIONS unless lowered.
    int clientLimit;

private:
    friend class LogMgr;
    // As ServerSocket(port, listenAddress), for the manager `owner`, which
    // hands down its diagnostic log and running flag (log/service_link.h)
    // and its queue manager (queue/queue_link.h).
    ServerSocket(int port, unsigned int listenAddress, LogMgr* owner,
                 std::shared_ptr<const logmgr::log::ServiceTie> service,
                 std::shared_ptr<const logmgr::queue::QueueTie> queueLink);

    enum ClientOutcome { CLIENT_KEEP, CLIENT_END, CLIENT_ACKNOWLEDGED_CLOSE };

    void openSocket();
    bool managerRunning() const;
    bool updateReadsPaused();
    void reserveRoomForWaitingFrames();
    std::vector<logmgr::platform::PollEntry> pollSet(long long now) const;
    int waitMillis(long long now) const;
    void pauseAfterFailedWait();
    std::size_t servedCount() const;
    bool atClientLimit();
    bool serveListener(unsigned ready);
    bool acceptPending();
    void admitClient(unsigned int socket);
    void finishClient(ClientSocket& client, bool readFirst);
    void handleWaitingConnections();
    void countWaitingConnectionsReset();
    bool serveClients(const std::vector<logmgr::platform::PollEntry>& entries);
    ClientOutcome serveClient(ClientSocket& client, unsigned ready, long long now);
    void endClient(ClientSocket& client);
    void removeClosedClients();
    void takeOver(const ServerSocket& source);

    // The manager's diagnostic log, or a silent one once it is gone.
    LogMgrLog& log() const;

    // What it and its connections use of logMgr: the diagnostic log, the
    // running flag and the queue manager.
    std::shared_ptr<const logmgr::log::ServiceTie> service;
    std::shared_ptr<const logmgr::queue::QueueTie> queueLink;
    std::shared_ptr<logmgr::platform::Waker> waker;
    // Set while the served connections are at clientLimit: the listener is
    // then left out of the wait, and the limit is reported once.
    bool limitReached;
    // After a failed accept the listener is left out of the wait until then
    // (monotonic milliseconds), so that a lasting failure such as running out
    // of descriptors does not spin the thread or starve the connections.
    long long acceptPausedUntil;
    // While the record queue holds more than it should, client connections
    // are not read: TCP then holds the senders back instead of the queue
    // growing without bound.
    bool readsPaused;
    // Set while a connection waits for room to read a large frame (see
    // ClientSocket::awaitsRoom()); said once each way.
    bool framesWaitForRoom;
};
