#include "net/frame_reader.h"

#include "log/statistics.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/socket_primitives.h"
#include "net/frame.h"
#include "net/message_body.h"

namespace logmgr {
namespace net {

namespace {

const char* lengthFieldProblem(LengthFieldStatus status) {
    switch (status) {
        case LENGTH_NOT_A_NUMBER:
            return "not a number";
        case LENGTH_NEGATIVE:
            return "negative";
        case LENGTH_TOO_LARGE:
            return "larger than 999999";
        default:
            return "valid";
    }
}

}  // namespace

FrameReader::FrameReader(RecordSink& sink, LogMgrLog& log) : sink(sink), log(log) {}

FrameReader::Outcome FrameReader::handleFrames(std::string& received) const {
    const std::size_t width = static_cast<std::size_t>(LENGTH_FIELD_WIDTH);
    std::size_t offset = 0;
    Outcome outcome = NEED_MORE;

    while (received.size() - offset >= width) {
        const char* frame = received.data() + offset;
        LengthField field = readLengthField(frame);
        if (field.status != LENGTH_VALID) {
            stats::count(stats::counters().framesRejected);
            log.warn(
                "ClientSocket::readData(): Invalid length field [%s] (%s), closing the client "
                "connection",
                printableLengthField(frame).c_str(), lengthFieldProblem(field.status));
            outcome = END;
            break;
        }
        if (field.value == 0) {
            // An empty frame reads as the peer having closed.
            log.debug("ClientSocket::readData(): MSGSize = %d", field.value);
            log.warn(
                "ClientSocket::readData(): call to readMsg() returned 0, socket client closed");
            outcome = END;
            break;
        }
        std::size_t length = static_cast<std::size_t>(field.value);
        if (received.size() - offset - width < length) break;  // incomplete: keep it

        log.debug("ClientSocket::readData(): MSGSize = %d", field.value);
        std::string body = bodyUpToFirstZero(frame + width, length);
        offset += width + length;
        if (!handleBody(std::move(body))) {
            outcome = QUIT;
            break;
        }
    }
    // Nothing after a quit request or a broken frame is read any more.
    if (outcome == NEED_MORE)
        received.erase(0, offset);
    else
        received.clear();
    return outcome;
}

bool FrameReader::handleBody(std::string&& body) const {
    if (isQuitRequest(body)) {
        log.debug("ClientSocket::readData() - Got a %s from client", nsSocket::QUIT_BODY);
        return false;
    }
    InternalLogObj record;
    if (parseMessageBody(std::move(body), record, log))
        sink.take(std::move(record));
    else
        stats::count(stats::counters().framesRejected);
    return true;
}

}  // namespace net
}  // namespace logmgr
