// The server's side of one accepted connection: reads frames, turns log
// messages into records, answers "<QUIT>" with "<ACK>".
//
// What it promises:
//  - threads: a connection belongs to the server's socket thread: only that
//    thread reads, writes or closes it; it is not safe for concurrent use;
//  - ownership: it owns its socket and the bytes received but not parsed;
//    a copy takes both over (the server keeps its connections in a vector);
//    it reports to the manager its server was built by, or, built by a
//    host, the one running then; one held after that manager is gone
//    reaches no manager: its lines and records are dropped;
//  - errors: readData() and writeData() return false to have the server end
//    the connection; what went wrong is said in the diagnostic log, and bad
//    input ends only that connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "logmgr/abstract_socket.h"
#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"

class LogMgrLog;

namespace logmgr {
namespace log {
class ServiceTie;
}
namespace queue {
class QueueTie;
}
}  // namespace logmgr

class LOGMGR_API ClientSocket : public nsSocket::AbstractSocket {
public:
    // Without a socket, reporting to the running manager.
    ClientSocket();
    // Takes ownership of an accepted socket; reports to the running manager.
    ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError);
    // Takes the source's handle over together with its unparsed bytes, so
    // that a connection moved inside the server's vector loses nothing.
    ClientSocket(const ClientSocket& source);
    ClientSocket& operator=(const ClientSocket& source);
    // Releases the room reserved for an incomplete frame and closes.
    virtual ~ClientSocket();

    // The handle held, to be changed in place.
    unsigned int& getSocket();
    // True while an "<ACK>" is owed (readyToWrite).
    bool isReadyToWrite() const;

    // Reads what the connection has available (without waiting, up to a
    // fair share per call) and handles every complete frame in order; an
    // incomplete frame waits in receiveBuffer for the next call. False asks
    // the server to end the connection.
    virtual bool readData();
    // Sends the "<ACK>" that a "<QUIT>" asked for. False ends the connection.
    virtual bool writeData();

    // Parses "level+target+text". True when both separators were present.
    bool convertToLogObj(std::string& body, InternalLogObj& record);

    // Like readData(), with a larger share: used when the server closes, so
    // that frames a client sent before the end are not lost.
    bool readAvailableFrames();

    // True once the "<ACK>" has gone out: the connection is only waiting to
    // be closed.
    bool isAcknowledged() const { return ackSentAt != 0; }

    // True while the incomplete frame it holds is larger than one receive
    // chunk and no room for it is reserved: it is not read meanwhile.
    bool awaitsRoom() const { return awaitingRoom; }
    // Tries again to reserve room for that frame; true once there is.
    bool reserveRoomAgain();

    // Set when a "<QUIT>" arrived, cleared once the "<ACK>" has gone out.
    bool readyToWrite;

    // Bytes received but not yet parsed (at most one incomplete frame).
    mutable std::string receiveBuffer;
    // Monotonic milliseconds at which the "<ACK>" had been sent; 0 before.
    long long ackSentAt;
    // Room reserved for the incomplete frame in receiveBuffer (see
    // net/receive_budget.h); 0 when none.
    mutable std::size_t frameRoom;
    // What awaitsRoom() tells.
    mutable bool awaitingRoom;

private:
    friend class ServerSocket;
    // As ClientSocket(socket, state, lastError), for the server, which hands
    // down its manager's links.
    ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError,
                 std::shared_ptr<const logmgr::log::ServiceTie> service,
                 std::shared_ptr<const logmgr::queue::QueueTie> queueLink);

    enum FrameOutcome { FRAMES_NEED_MORE, FRAMES_QUIT, FRAMES_END };

    bool receiveAndHandle(std::size_t budget, bool withinRoom);
    // How many bytes may be read now (0: none until room is reserved).
    std::size_t roomToRead();
    // The whole size of the incomplete frame at the front of receiveBuffer,
    // 0 while its length field is incomplete or invalid.
    std::size_t incompleteFrameSize() const;
    void releaseRoom() const;
    FrameOutcome handleBufferedFrames();
    void warnReceiveFailure(LogMgrLog& log, long result, int error) const;
    void releaseSpareCapacity();

    // What it uses of its manager: the diagnostic log, the running flag and
    // the queue manager.
    std::shared_ptr<const logmgr::log::ServiceTie> service;
    std::shared_ptr<const logmgr::queue::QueueTie> queueLink;
};
