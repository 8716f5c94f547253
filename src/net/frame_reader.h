// Turns the bytes a client connection received into its frames' records,
// without touching the socket: the length fields, the empty frame, the quit
// request and the message bodies.
#pragma once

#include <string>

class InternalLogObj;
class LogMgrLog;

namespace logmgr {
namespace net {

// Takes the records of well-formed log messages, in the order they arrived;
// each is handed over, not copied.
class RecordSink {
  public:
    virtual void take(InternalLogObj&& record) = 0;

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
    // Handles one frame's body; false when it was a quit request.
    bool handleBody(std::string&& body) const;

    RecordSink& sink;
    LogMgrLog& log;
};

}  // namespace net
}  // namespace logmgr
