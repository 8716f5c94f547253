// The system event log: one registered event source that reports events.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace logmgr {
namespace platform {

// The types of event that every platform's event log is given: the Windows
// Event Log's own values, which the journal maps to its priorities.
constexpr unsigned short kErrorEvent = 1;
constexpr unsigned short kWarningEvent = 2;
constexpr unsigned short kInformationEvent = 4;

// Where an event's record came from, for an event log that keeps fields
// beside the text (the journal). The Windows Event Log has no place for it.
struct EventOrigin {
    // The caller's source file (codeFileLength bytes, not terminated) and
    // line, when hasCodeLocation is set.
    const char* codeFile = nullptr;
    std::size_t codeFileLength = 0;
    std::uint32_t codeLine = 0;
    bool hasCodeLocation = false;
    // The record came from a client over TCP.
    bool remote = false;
};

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

    // Reports one event whose text is `text`; true when the event log took
    // it. The journal takes any size; the Windows Event Log takes at most
    // 31,839 characters per text and gets the first 31,839 of a longer one.
    // eventType is one of the k*Event values above.
    bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                const std::string& text) {
        return report(eventType, category, eventId, text, EventOrigin());
    }
    // The same, with what the event log can keep of the record's origin.
    virtual bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                        const std::string& text, const EventOrigin& origin) = 0;

    // Reports one of the service's own events. An event log with message
    // files (Windows) stores `inserts` as the insertion strings of the text
    // registered for eventId; one without them (the journal) gets `text`.
    virtual bool reportMessage(unsigned short eventType, unsigned short category,
                               unsigned int eventId, const std::vector<std::string>& inserts,
                               const std::string& text) = 0;

protected:
    EventLogSink() = default;
};

}  // namespace platform
}  // namespace logmgr
