#include "logmgr/client_socket.h"

#include <algorithm>
#include <vector>

#include "log/service_link.h"
#include "log/statistics.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/socket_primitives.h"
#include "net/frame.h"
#include "net/frame_reader.h"
#include "net/message_body.h"
#include "net/receive_budget.h"
#include "net/socket_handle.h"
#include "platform/clock.h"
#include "platform/socket_api.h"
#include "queue/queue_link.h"

namespace platform = logmgr::platform;
namespace net = logmgr::net;
using logmgr::log::diagnosticsOf;
using logmgr::queue::QueueLink;

namespace {

const std::size_t kReceiveChunk = 64 * 1024;
// Receive buffer capacity that an idle connection may keep.
const std::size_t kKeptCapacity = 2 * kReceiveChunk;
// One readable event reads at most this much, so that a client that sends
// without pause cannot keep the socket thread from the others.
const std::size_t kShareOfOneEvent = 256 * 1024;
// Bound on what a closing server still reads from one connection: more than
// a socket's receive buffer holds (at most 6 MiB by default on Linux), so
// that only a client still sending during the close can lose frames.
const std::size_t kShareAtClose = 16 * 1024 * 1024;

// Incomplete frames may hold as much as the record queue may: a budget of
// their own, so that neither can starve the other.
std::size_t frameRoomLimit(const QueueLink& link) {
    QueueMgr* queue = logmgr::queue::linkedQueue(link);
    return queue ? queue->getBacklogLimit() : QueueMgr::MAX_BACKLOG_BYTES;
}

// The connection's records go to the linked queue manager, those of one
// read together: gathered, texts copied straight from the received bytes,
// into memory the queue lends, and linked into the queue under one
// hand-over of its lock. Dropped (and counted) when there is no queue
// manager to take them.
class QueueSink final : public net::RecordSink {
public:
    explicit QueueSink(const QueueLink& link) : link(link), memoryLent(false) {}
    ~QueueSink() {
        if (records.empty()) return;
        if (QueueMgr* queue = logmgr::queue::linkedQueue(link))
            queue->pushAll(records);
        else
            logmgr::stats::count(logmgr::stats::counters().discarded, records.size());
    }
    void take(InternalLogObj&& record) override {
        borrowMemory();
        if (!records.push_back(std::move(record)))
            logmgr::stats::count(logmgr::stats::counters().discarded);
    }
    void takeText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                  std::size_t length) override {
        borrowMemory();
        RecordQueue::Record* record = records.appendText(target, severity, text, length);
        if (record)
            record->remote = true;
        else
            logmgr::stats::count(logmgr::stats::counters().discarded);
    }

private:
    void borrowMemory() {
        if (memoryLent) return;
        memoryLent = true;
        if (QueueMgr* queue = logmgr::queue::linkedQueue(link)) queue->lendMemory(records);
    }

    const QueueLink& link;
    RecordQueue records;
    bool memoryLent;
};

}  // namespace

ClientSocket::ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError,
                           std::shared_ptr<const logmgr::log::ServiceTie> service,
                           std::shared_ptr<const logmgr::queue::QueueTie> queueLink)
    : AbstractSocket(socket, state, lastError),
      readyToWrite(false),
      ackSentAt(0),
      frameRoom(0),
      awaitingRoom(false),
      service(std::move(service)),
      queueLink(std::move(queueLink)) {}

ClientSocket::ClientSocket(const ClientSocket& source)
    : AbstractSocket(source),
      readyToWrite(source.readyToWrite),
      receiveBuffer(std::move(source.receiveBuffer)),
      ackSentAt(source.ackSentAt),
      frameRoom(source.frameRoom),
      awaitingRoom(source.awaitingRoom),
      service(source.service),
      queueLink(source.queueLink) {
    source.receiveBuffer.clear();
    source.frameRoom = 0;
    source.awaitingRoom = false;
}

ClientSocket& ClientSocket::operator=(const ClientSocket& source) {
    if (this == &source) return *this;
    AbstractSocket::operator=(source);
    readyToWrite = source.readyToWrite;
    receiveBuffer = std::move(source.receiveBuffer);
    source.receiveBuffer.clear();
    ackSentAt = source.ackSentAt;
    releaseRoom();
    frameRoom = source.frameRoom;
    awaitingRoom = source.awaitingRoom;
    source.frameRoom = 0;
    source.awaitingRoom = false;
    service = source.service;
    queueLink = source.queueLink;
    return *this;
}

ClientSocket::~ClientSocket() {
    readyToWrite = false;
    releaseRoom();
    close();
}

unsigned int& ClientSocket::getSocket() { return socket; }

bool ClientSocket::isReadyToWrite() const { return readyToWrite; }

bool ClientSocket::readData() { return receiveAndHandle(kShareOfOneEvent, true); }

// Each connection is closed right after this last read, so the memory it
// takes is given back before the next one is read.
bool ClientSocket::readAvailableFrames() { return receiveAndHandle(kShareAtClose, false); }

bool ClientSocket::receiveAndHandle(std::size_t budget, bool withinRoom) {
    LogMgrLog& log = diagnosticsOf(service);
    if (socket == nsSocket::NO_SOCKET) {
        log.warn("ClientSocket::readData(): Client Disconnected");
        return false;
    }
    // After a quit request the connection is only written to, then closed.
    if (readyToWrite || isAcknowledged()) return true;

    // Received into a fixed chunk, so that the buffer grows by what arrived,
    // not by a whole chunk for every byte a slow sender trickles in.
    char chunk[kReceiveChunk];
    std::size_t received = 0;
    while (received < budget) {
        const std::size_t room = withinRoom ? roomToRead() : sizeof chunk;
        // A large frame without room reserved waits in the socket.
        if (room == 0) return true;
        const std::size_t wanted = std::min(room, sizeof chunk);
        long n = platform::receiveBytes(logmgr::net::toPlatformSocket(socket), chunk, wanted);
        int error = platform::lastError();
        if (n > 0) {
            received += static_cast<std::size_t>(n);
            receiveBuffer.append(chunk, static_cast<std::size_t>(n));
            const std::size_t held = receiveBuffer.size();
            FrameOutcome outcome = handleBufferedFrames();
            // The frame the room was for was at the front: it is done once
            // anything was taken.
            if (receiveBuffer.size() < held) releaseRoom();
            releaseSpareCapacity();
            if (outcome == FRAMES_END) return false;
            if (outcome == FRAMES_QUIT) return true;
            // A short read emptied the socket; the next event brings more.
            if (static_cast<std::size_t>(n) < wanted) return true;
            continue;
        }
        // Nothing more for now: what is incomplete stays for the next event.
        if (n < 0 && platform::isWouldBlock(error)) return true;
        warnReceiveFailure(log, n, error);
        return false;
    }
    return true;
}

// Without room reserved a connection holds at most one receive chunk; a
// frame larger than that is read on only once its whole size is reserved.
std::size_t ClientSocket::roomToRead() {
    const std::size_t held = receiveBuffer.size();
    if (frameRoom > held) return frameRoom - held;
    const std::size_t frame = incompleteFrameSize();
    if (frame <= kReceiveChunk) return held < kReceiveChunk ? kReceiveChunk - held : kReceiveChunk;
    if (!net::reserveFrameRoom(frame, frameRoomLimit(queueLink))) {
        awaitingRoom = true;
        return 0;
    }
    frameRoom = frame;
    awaitingRoom = false;
    receiveBuffer.reserve(frame);
    return frame - held;
}

bool ClientSocket::reserveRoomAgain() {
    if (!awaitingRoom) return true;
    const std::size_t frame = incompleteFrameSize();
    if (frame > 0 && !net::reserveFrameRoom(frame, frameRoomLimit(queueLink))) return false;
    frameRoom = frame;
    awaitingRoom = false;
    receiveBuffer.reserve(frame);
    return true;
}

std::size_t ClientSocket::incompleteFrameSize() const {
    if (receiveBuffer.size() < static_cast<std::size_t>(net::LENGTH_FIELD_WIDTH)) return 0;
    net::LengthField field = net::readLengthField(receiveBuffer.data());
    if (field.status != net::LENGTH_VALID || field.value <= 0) return 0;
    return static_cast<std::size_t>(net::LENGTH_FIELD_WIDTH + field.value);
}

void ClientSocket::releaseRoom() const {
    if (frameRoom == 0) return;
    net::releaseFrameRoom(frameRoom);
    frameRoom = 0;
}

// A connection that once carried a large frame would otherwise keep that
// frame's memory for as long as it stays connected.
void ClientSocket::releaseSpareCapacity() {
    if (frameRoom == 0 && receiveBuffer.capacity() > kKeptCapacity &&
        receiveBuffer.size() <= kKeptCapacity / 2)
        std::string(receiveBuffer).swap(receiveBuffer);
}

void ClientSocket::warnReceiveFailure(LogMgrLog& log, long result, int error) const {
    // The failing read is named after the part of the frame it was waiting for.
    bool inBody = receiveBuffer.size() >= static_cast<std::size_t>(net::LENGTH_FIELD_WIDTH);
    if (result == 0) {
        if (inBody)
            log.warn(
                "ClientSocket::readData(): call to readMsg() returned 0, socket client closed");
        else
            log.warn(
                "ClientSocket::readData(): call to readMsgLen() returned 0, socket client closed");
        return;
    }
    int pending = platform::pendingError(logmgr::net::toPlatformSocket(socket));
    int reported = pending != 0 ? pending : error;
    if (inBody)
        log.warn("ClientSocket::readData(): call to readMsg() returned SOCKET_ERROR - %d",
                 reported);
    else
        log.warn("ClientSocket::readData(): call to readMsgLen() returned SOCKET_ERROR - %d",
                 reported);
}

ClientSocket::FrameOutcome ClientSocket::handleBufferedFrames() {
    QueueSink sink(queueLink);
    net::FrameReader reader(sink, diagnosticsOf(service));
    switch (reader.handleFrames(receiveBuffer)) {
        case net::FrameReader::QUIT: readyToWrite = true; return FRAMES_QUIT;
        case net::FrameReader::END: return FRAMES_END;
        default: return FRAMES_NEED_MORE;
    }
}

bool ClientSocket::writeData() {
    LogMgrLog& log = diagnosticsOf(service);
    if (socket == nsSocket::NO_SOCKET) {
        log.warn("ClientSocket::writeData(): Client Disconnected");
        return false;
    }
    if (nsSocket::write(socket, nsSocket::ACK_BODY) == -1) {
        // Retried in the next pass when the send buffer was only full.
        return platform::isWouldBlock(platform::lastError());
    }
    // The close delay counts from the moment the acknowledgement has left.
    ackSentAt = std::max(1LL, platform::monotonicMillis());
    log.debug("ClientSocket::writeData(): Successfully sent an %s", nsSocket::ACK_BODY);
    readyToWrite = false;
    return true;
}

bool ClientSocket::convertToLogObj(std::string& body, InternalLogObj& record) {
    return net::parseMessageBody(body, record, diagnosticsOf(service));
}
