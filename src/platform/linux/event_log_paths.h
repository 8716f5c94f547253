// Where the Linux event log looks for its listeners: the journal's native
// socket first, then the syslog socket. Tests point it at sockets of their
// own; the library itself always uses the defaults.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>

#include "platform/event_log.h"

namespace logmgr {
namespace platform {

extern const char kDefaultJournalSocket[];
extern const char kDefaultSyslogSocket[];

// Sinks opened from now on look at these sockets; sinks already open keep
// theirs.
void setEventLogSocketPaths(const std::string& journalSocket, const std::string& syslogSocket);
// Back to kDefaultJournalSocket and kDefaultSyslogSocket.
void restoreDefaultEventLogSocketPaths();

// True when the sink sends its events to the journal, false when to syslog.
bool writesToJournal(const EventLogSink& sink);

// Other socket paths for as long as it lives, then the defaults again.
class ScopedEventLogSocketPaths {
public:
    ScopedEventLogSocketPaths(const std::string& journalSocket, const std::string& syslogSocket) {
        setEventLogSocketPaths(journalSocket, syslogSocket);
    }
    ~ScopedEventLogSocketPaths() { restoreDefaultEventLogSocketPaths(); }
    ScopedEventLogSocketPaths(const ScopedEventLogSocketPaths&) = delete;
    ScopedEventLogSocketPaths& operator=(const ScopedEventLogSocketPaths&) = delete;
};

}  // namespace platform
}  // namespace logmgr
