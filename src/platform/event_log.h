// The system event log: one registered event source that reports events.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace logmgr {
namespace platform {

// Where the system's event log listens by default.
extern const char kDefaultJournalSocket[];
extern const char kDefaultSyslogSocket[];

// A connection to the system event log under one identifier. Holders share it
// through shared_ptr; the connection is closed once, when the last holder lets
// go. report() may be called from several threads.
class EventLogSink {
public:
    // Event types, as the event log appender classifies records.
    static const unsigned short ERROR_TYPE = 1;
    static const unsigned short WARNING_TYPE = 2;
    static const unsigned short INFORMATION_TYPE = 4;

    // Registers the identifier: connects to the journal's native socket, or
    // when that cannot be reached to the syslog socket. Null when neither can.
    static std::shared_ptr<EventLogSink> open(const std::string& journalSocket,
                                              const std::string& syslogSocket,
                                              const std::string& identifier);
    ~EventLogSink();
    EventLogSink(const EventLogSink&) = delete;
    EventLogSink& operator=(const EventLogSink&) = delete;

    // Reports one event whose whole text is `text`; true when the event log
    // took all of it. Nothing is cut: a text too large for the transport
    // fails instead.
    bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                const std::string& text);

    // True when events go to the journal, false when to syslog.
    bool writesToJournal() const { return journal; }

private:
    EventLogSink(int socket, bool journal, std::string socketPath, std::string identifier);

    bool sendToJournal(const std::string& payload);
    bool sendToSyslog(const std::string& datagram);
    // Sends one datagram, reconnecting once if the listener was restarted.
    bool sendDatagram(const std::string& datagram, int& error);
    // Runs one send on the socket; if the listener was restarted, connects
    // anew and runs it once more. `error` holds the errno of a failure.
    bool sendReconnecting(const std::function<bool(int)>& send, int& error);

    std::mutex sendMutex;
    int socket;
    bool journal;
    std::string socketPath;
    std::string identifier;
};

}  // namespace platform
}  // namespace logmgr
