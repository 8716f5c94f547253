// Turns the bytes a client connection received into its frames' records,
// without touching the socket: the length fields, the empty frame, the quit
// request and the message bodies.
#pragma once

#include <cstddef>
#include <string>

#include "logmgr/vocabulary.h"

class InternalLogObj;
class LogMgrLog;

namespace logmgr {
namespace net {

// Takes the records of well-formed log messages, in the order they arrived;
// each is handed over, not copied.
class RecordSink {
public:
    virtual void take(InternalLogObj&& record) = 0;
    // A remote record whose text is valid only during the call; by default
    // made into an InternalLogObj for take(). A sink that keeps texts in
    // memory of its own copies them from here instead.
    virtual void takeText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                          std::size_t length);

protected:
    ~RecordSink() = default;
};

class FrameReader {
public:
    enum Outcome {
        NEED_MORE,  // every complete frame handled; the connection goes on
        QUIT,       // the client said goodbye and waits for the "<ACK>"
        END         // a broken or empty frame: the connection is over
    };

    // `log` receives the diagnostic lines (a disabled log for none).
    FrameReader(RecordSink& sink, LogMgrLog& log);

    // Handles every complete frame at the front of `received`, in order, and
    // removes it; an incomplete frame stays for the next call. After a quit
    // request or a broken frame nothing more is read: `received` is emptied.
    Outcome handleFrames(std::string& received) const;

private:
    // Handles one frame's body, in place; false when it was a quit request.
    bool handleBody(char* body, std::size_t length) const;

    RecordSink& sink;
    LogMgrLog& log;
};

}  // namespace net
}  // namespace logmgr
