// The system event log: one registered event source that reports events.
#pragma once

#include <memory>
#include <string>

namespace logmgr {
namespace platform {

// A connection to the system event log under one identifier. Holders share it
// through shared_ptr; the connection is closed once, when the last holder lets
// go. report() may be called from several threads.
class EventLogSink {
public:
    // Registers the identifier with the system's event log; null when the
    // event log cannot be reached.
    static std::shared_ptr<EventLogSink> open(const std::string& identifier);
    virtual ~EventLogSink() = default;
    EventLogSink(const EventLogSink&) = delete;
    EventLogSink& operator=(const EventLogSink&) = delete;

    // Reports one event whose whole text is `text`; true when the event log
    // took all of it. Nothing is cut: a text too large for the transport
    // fails instead. eventType is one of CEventLogAppender's EVENTLOG_*_TYPE
    // values.
    virtual bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                        const std::string& text) = 0;

protected:
    EventLogSink() = default;
};

}  // namespace platform
}  // namespace logmgr
