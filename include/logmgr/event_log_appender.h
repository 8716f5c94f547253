// The system event log appender. On Linux events go to the systemd journal
// (native protocol), or to the syslog socket when no journal is reachable.
// The EVENTLOG_*_TYPE values are the event types every platform's event log
// is given.
//
// What it promises:
//  - threads: one thread at a time per appender (the service's queue thread
//    writes its own); copies may write on different threads at once;
//  - ownership: copies share one registration with the event log, released
//    when the last of them lets go;
//  - errors: a write returns false when the event log could not be reached
//    or did not take the event; the next write registers again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_appender.h"

namespace logmgr {
namespace platform {
class EventLogSink;
struct EventOrigin;
}
}  // namespace logmgr

class LOGMGR_API CEventLogAppender : public CLogAppender {
public:
    // The event types, as the Windows Event Log numbers them.
    static const unsigned short EVENTLOG_ERROR_TYPE = 1;
    static const unsigned short EVENTLOG_WARNING_TYPE = 2;
    static const unsigned short EVENTLOG_INFORMATION_TYPE = 4;
    // The event id of every logged record.
    static const unsigned int EVENT_ID = 4096;
    // The service's own events, each with a text of its own in the message
    // table (Windows; insertion strings in brackets): the log file fails
    // [path], works again [path, records lost], the logmgrd service started
    // [port number, TCP port, listen address, log file, port file], stopped
    // [counters], did not start [reason]; the in-process queue reached its
    // bound [what callers do], has room again [records dropped, time waited].
    static const unsigned int EVENT_ID_FILE_FAILING = 4097;
    static const unsigned int EVENT_ID_FILE_RECOVERED = 4098;
    static const unsigned int EVENT_ID_SERVICE_STARTED = 4099;
    static const unsigned int EVENT_ID_SERVICE_STOPPED = 4100;
    static const unsigned int EVENT_ID_SERVICE_FAILED = 4101;
    static const unsigned int EVENT_ID_QUEUE_FULL = 4102;
    static const unsigned int EVENT_ID_QUEUE_ROOM = 4103;

    // Default pattern and source, empty event source name, not registered.
    CEventLogAppender();
    // Note the order: source, event source name, pattern.
    CEventLogAppender(std::string source, std::string eventSourceName, std::string pattern);
    // Copies share one registration; it is released when the last holder
    // lets go, so no handle is ever released twice.
    CEventLogAppender(const CEventLogAppender& other);
    CEventLogAppender& operator=(const CEventLogAppender& other);
    virtual ~CEventLogAppender();

    // Registers at the first call (and after a failed registration), then
    // reports the rendered line as one event. True when the event was taken.
    bool writeLog(nsCLog::eSeverity severity, std::string message) override;
    // The same for a queued record, with what the event log can keep of its
    // origin (on Linux the journal's CODE_FILE, CODE_LINE and ZPLOG_REMOTE
    // fields).
    bool writeRecord(const InternalLogObj& record);

    // Reports one of the service's own events (EVENT_ID_*), registering
    // first as writeLog does. The Windows Event Log stores `inserts` for the
    // message table's text of the id; the journal gets the line rendered
    // from `message`, as writeLog renders it. True when the event was taken.
    bool writeServiceEvent(nsCLog::eSeverity severity, unsigned int eventId,
                           const std::vector<std::string>& inserts, std::string message);

    // Connects to the event log under eventSourceName (the argument is not
    // used). True on success.
    bool registerEventLog(std::string name);
    // Releases a held registration; false when none was held.
    bool deRegisterEventLog();

    // A severity's event type (ERROR and FATAL are errors, WARN a warning,
    // the rest information) and category (1 FATAL to 5 DEBUG and others).
    unsigned short getEventType(nsCLog::eSeverity severity);
    unsigned short getEventCategory(nsCLog::eSeverity severity);

    // The registration, shared by copies; null while none is held.
    std::shared_ptr<logmgr::platform::EventLogSink> eventLogHandle;
    // Whether a registration is held.
    bool registered;
    // The name events are reported under.
    std::string eventSourceName;

private:
    // Registers when needed, renders the line and reports it.
    bool reportEvent(nsCLog::eSeverity severity, std::string message,
                     const logmgr::platform::EventOrigin& origin);
};
