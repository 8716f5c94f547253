/*
 * Sends an appender's formatted lines to the platform event log through a shared EventLogSink
 * handle, registering lazily on the first write. writeLog and writeRecord both go through
 * reportEvent; writeRecord adds the code location and the remote flag. writeServiceEvent reports a
 * caller-chosen event id with insert strings. Each severity maps to an event type and a category
 * number, and copies share one handle until every holder has released it.
 */
#include "logmgr/event_log_appender.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/event_log.h"

// The event types of the exported API are those the platform's event log is
// given.
static_assert(CEventLogAppender::EVENTLOG_ERROR_TYPE == logmgr::platform::kErrorEvent &&
                  CEventLogAppender::EVENTLOG_WARNING_TYPE == logmgr::platform::kWarningEvent &&
                  CEventLogAppender::EVENTLOG_INFORMATION_TYPE ==
                      logmgr::platform::kInformationEvent,
              "event types differ from the platform's");

CEventLogAppender::CEventLogAppender()
    : CLogAppender(), eventLogHandle(), registered(false), eventSourceName() {}

CEventLogAppender::CEventLogAppender(std::string source, std::string eventSourceName,
                                     std::string pattern)
    : CLogAppender(std::move(source), std::move(pattern)),
      eventLogHandle(),
      registered(false),
      eventSourceName(std::move(eventSourceName)) {}

// Copies share the registration through the shared handle; the connection is
// closed when the last holder lets go.
CEventLogAppender::CEventLogAppender(const CEventLogAppender& other) = default;
CEventLogAppender& CEventLogAppender::operator=(const CEventLogAppender& other) = default;

// Releases only this object's hold on the shared handle; other copies keep the connection open.
CEventLogAppender::~CEventLogAppender() {
    if (registered && eventLogHandle) deRegisterEventLog();
}

bool CEventLogAppender::writeLog(nsCLog::eSeverity severity, std::string message) {
    return reportEvent(severity, std::move(message), logmgr::platform::EventOrigin());
}

bool CEventLogAppender::writeRecord(const InternalLogObj& record) {
    logmgr::platform::EventOrigin origin;
    origin.hasCodeLocation = record.hasCodeLocation;
    // The code file name is read from the start of the message text.
    origin.codeFile = record.message.data();
    // Clipped to the message size, so the origin never reaches past the message.
    origin.codeFileLength = std::min<std::size_t>(record.codeFileLength, record.message.size());
    origin.codeLine = record.codeLine;
    origin.remote = record.remote;
    return reportEvent(record.severity, record.message, origin);
}

bool CEventLogAppender::reportEvent(nsCLog::eSeverity severity, std::string message,
                                    const logmgr::platform::EventOrigin& origin) {
    // A registration that left no handle (a failed explicit re-registration)
    // counts as none.
    if (!registered || !eventLogHandle) {
        // If opening fails, the line is dropped and false returned; the next write tries to
        // register again.
        if (!registerEventLog(eventSourceName)) return false;
    }
    std::string line;
    if (!formatMessage(severity, std::move(message), line)) return false;
    // Every ordinary line uses the same EVENT_ID; only writeServiceEvent chooses its own.
    return eventLogHandle->report(getEventType(severity), getEventCategory(severity), EVENT_ID,
                                  line, origin);
}

bool CEventLogAppender::writeServiceEvent(nsCLog::eSeverity severity, unsigned int eventId,
                                          const std::vector<std::string>& inserts,
                                          std::string message) {
    if (!registered || !eventLogHandle) {
        if (!registerEventLog(eventSourceName)) return false;
    }
    std::string line;
    if (!formatMessage(severity, std::move(message), line)) return false;
    return eventLogHandle->reportMessage(getEventType(severity), getEventCategory(severity),
                                         eventId, inserts, line);
}

// The argument is not read; the sink always opens under the eventSourceName field.
bool CEventLogAppender::registerEventLog(std::string /*name: the field is used*/) {
    eventLogHandle = logmgr::platform::EventLogSink::open(eventSourceName);
    if (!eventLogHandle) return false;
    registered = true;
    return true;
}

bool CEventLogAppender::deRegisterEventLog() {
    if (!registered) return false;
    if (!eventLogHandle) return false;
    // Drops this object's reference; the connection closes when no copy holds it any more.
    eventLogHandle.reset();
    registered = false;
    return true;
}

// Warnings map to warning events, errors and fatals to error events, and every other severity to
// informational ones.
unsigned short CEventLogAppender::getEventType(nsCLog::eSeverity severity) {
    switch (severity) {
        case nsCLog::SEVERITY_WARN: return EVENTLOG_WARNING_TYPE;
        case nsCLog::SEVERITY_ERROR:
        case nsCLog::SEVERITY_FATAL: return EVENTLOG_ERROR_TYPE;
        default: return EVENTLOG_INFORMATION_TYPE;
    }
}

// Categories run from 1 for FATAL to 4 for INFO; any other severity gets 5.
unsigned short CEventLogAppender::getEventCategory(nsCLog::eSeverity severity) {
    switch (severity) {
        case nsCLog::SEVERITY_FATAL: return 1;
        case nsCLog::SEVERITY_ERROR: return 2;
        case nsCLog::SEVERITY_WARN: return 3;
        case nsCLog::SEVERITY_INFO: return 4;
        default: return 5;
    }
}
