#include "logmgr/client_socket.h"

#include <algorithm>
#include <vector>

#include "log/statistics.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/socket_primitives.h"
#include "manager/manager_link.h"
#include "net/connection_log_mgr.h"
#include "net/frame.h"
#include "net/frame_reader.h"
#include "net/message_body.h"
#include "net/socket_handle.h"
#include "platform/clock.h"
#include "platform/socket_api.h"

namespace platform = logmgr::platform;
namespace net = logmgr::net;
using logmgr::manager::diagnosticsOf;
using logmgr::manager::ManagerLink;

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

// A length field, a level and target keyword and a short text; and the most
// records a sink makes room for before it gathers them.
const std::size_t kTypicalFrameBytes = 64;
const std::size_t kMaxRecordsReserved = 4096;

// The connection's records go to the linked manager's queue, those of one
// read together: one lock hand-over for all of them.
class QueueSink final : public net::RecordSink {
  public:
    // Room for about as many records as `bytes` of typical frames hold, so
    // that a long read is gathered without repeated reallocation.
    QueueSink(const ManagerLink& link, std::size_t bytes) : link(link) {
        records.reserve(std::min(bytes / kTypicalFrameBytes, kMaxRecordsReserved));
    }
    ~QueueSink() {
        if (!records.empty()) net::queueRecords(link, records);
    }
    void take(InternalLogObj&& record) override { records.push_back(std::move(record)); }

  private:
    const ManagerLink& link;
    std::vector<InternalLogObj> records;
};

}  // namespace

ClientSocket::ClientSocket() : AbstractSocket(), readyToWrite(false), ackSentAt(0) {}

ClientSocket::ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError)
    : AbstractSocket(socket, state, lastError), readyToWrite(false), ackSentAt(0) {}

ClientSocket::ClientSocket(const ClientSocket& source)
    : AbstractSocket(source),
      readyToWrite(source.readyToWrite),
      receiveBuffer(std::move(source.receiveBuffer)),
      ackSentAt(source.ackSentAt) {
    source.receiveBuffer.clear();
}

ClientSocket& ClientSocket::operator=(const ClientSocket& source) {
    if (this == &source) return *this;
    AbstractSocket::operator=(source);
    readyToWrite = source.readyToWrite;
    receiveBuffer = std::move(source.receiveBuffer);
    source.receiveBuffer.clear();
    ackSentAt = source.ackSentAt;
    return *this;
}

ClientSocket::~ClientSocket() {
    readyToWrite = false;
    close();
}

unsigned int& ClientSocket::getSocket() { return socket; }

bool ClientSocket::isReadyToWrite() const { return readyToWrite; }

bool ClientSocket::readData() { return receiveAndHandle(kShareOfOneEvent); }

bool ClientSocket::readAvailableFrames() { return receiveAndHandle(kShareAtClose); }

bool ClientSocket::receiveAndHandle(std::size_t budget) {
    // Looked up once per call: the manager stays for the whole call.
    const ManagerLink link = net::connectionLogMgr.link();
    LogMgrLog& log = diagnosticsOf(link);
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
        long n = platform::receiveBytes(logmgr::net::toPlatformSocket(socket), chunk, sizeof chunk);
        int error = platform::lastError();
        if (n > 0) {
            received += static_cast<std::size_t>(n);
            receiveBuffer.append(chunk, static_cast<std::size_t>(n));
            FrameOutcome outcome = handleBufferedFrames(link);
            releaseSpareCapacity();
            if (outcome == FRAMES_END) return false;
            if (outcome == FRAMES_QUIT) return true;
            // A short read emptied the socket; the next event brings more.
            if (static_cast<std::size_t>(n) < sizeof chunk) return true;
            continue;
        }
        // Nothing more for now: what is incomplete stays for the next event.
        if (n < 0 && platform::isWouldBlock(error)) return true;
        warnReceiveFailure(log, n, error);
        return false;
    }
    return true;
}

// A connection that once carried a large frame would otherwise keep that
// frame's memory for as long as it stays connected.
void ClientSocket::releaseSpareCapacity() {
    if (receiveBuffer.capacity() > kKeptCapacity && receiveBuffer.size() <= kKeptCapacity / 2)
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

ClientSocket::FrameOutcome ClientSocket::handleBufferedFrames(const ManagerLink& link) {
    QueueSink sink(link, receiveBuffer.size());
    net::FrameReader reader(sink, diagnosticsOf(link));
    switch (reader.handleFrames(receiveBuffer)) {
        case net::FrameReader::QUIT:
            readyToWrite = true;
            return FRAMES_QUIT;
        case net::FrameReader::END:
            return FRAMES_END;
        default:
            return FRAMES_NEED_MORE;
    }
}

bool ClientSocket::writeData() {
    LogMgrLog& log = diagnosticsOf(net::connectionLogMgr.link());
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
    return net::parseMessageBody(body, record, diagnosticsOf(net::connectionLogMgr.link()));
}
