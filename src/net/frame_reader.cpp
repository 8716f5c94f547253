/*
 * Splits received bytes into length-prefixed frames and passes each parsed body to a RecordSink.
 * handleFrames walks the buffer by an offset and handles each complete frame in place. It stops at
 * the first invalid or zero length, at a quit request or at an incomplete frame, and only in the
 * last case does the unread tail stay for the next call. The default takeText builds a remote
 * record and passes it to take().
 */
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
        case LENGTH_NOT_A_NUMBER: return "not a number";
        case LENGTH_NEGATIVE: return "negative";
        case LENGTH_TOO_LARGE: return "larger than 999999";
        default: return "valid";
    }
}

}  // namespace

// Copies the text into an owned string; a sink that can copy straight from the received bytes
// overrides this.
void RecordSink::takeText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                          std::size_t length) {
    InternalLogObj record(target, severity, std::string(text, length));
    record.remote = true;
    take(std::move(record));
}

FrameReader::FrameReader(RecordSink& sink, LogMgrLog& log) : sink(sink), log(log) {}

FrameReader::Outcome FrameReader::handleFrames(std::string& received) const {
    const std::size_t width = static_cast<std::size_t>(LENGTH_FIELD_WIDTH);
    std::size_t offset = 0;
    Outcome outcome = NEED_MORE;

    // A whole length field is needed first; fewer bytes stay buffered.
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
        // For example, a field "    10" needs 16 bytes from the offset; with 12 held, the frame
        // stays buffered and the outcome remains NEED_MORE.
        if (received.size() - offset - width < length) break;  // incomplete: keep it

        if (log.isEnabled()) log.debug("ClientSocket::readData(): MSGSize = %d", field.value);
        // Handled where it lies: the frame is removed from `received` below.
        char* body = &received[offset + width];
        // Bytes after the first zero are left out of the body, yet the offset still moves past the
        // whole declared length.
        const std::size_t kept = lengthUpToFirstZero(body, length);
        offset += width + length;
        if (!handleBody(body, kept)) {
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

bool FrameReader::handleBody(char* body, std::size_t length) const {
    if (isQuitRequest(body, length)) {
        log.debug("ClientSocket::readData() - Got a %s from client", nsSocket::QUIT_BODY);
        return false;
    }
    MessageParts parts;
    // A body that fails to parse is only counted as rejected and the connection stays open; only a
    // quit request stops the loop here.
    if (parseMessageInPlace(body, length, parts, log))
        sink.takeText(parts.target, parts.severity, parts.text, parts.length);
    else
        stats::count(stats::counters().framesRejected);
    return true;
}

}  // namespace net
}  // namespace logmgr
