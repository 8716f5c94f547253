// The event log on Linux: the systemd journal through its native protocol,
// or the classic syslog datagram when no journal can be reached.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/linux/event_log_paths.h"
#include "platform/linux/fd_io.h"

namespace logmgr {
namespace platform {

const char kDefaultJournalSocket[] = "/run/systemd/journal/socket";
const char kDefaultSyslogSocket[] = "/dev/log";

namespace {

// Where new sinks look for the journal and for syslog.
struct SocketPaths {
    std::mutex mutex;
    std::string journal = kDefaultJournalSocket;
    std::string syslog = kDefaultSyslogSocket;
};

SocketPaths& socketPaths() {
    static SocketPaths paths;
    return paths;
}

// Connected datagram socket to a listener bound at path, or -1.
int connectDatagram(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The listener went away and may have come back under the same path.
bool listenerRestarted(int error) {
    return error == ECONNREFUSED || error == ENOTCONN || error == ECONNRESET;
}

int journalPriority(unsigned short eventType) {
    switch (eventType) {
        case kErrorEvent: return 3;
        case kWarningEvent: return 4;
        default: return 6;
    }
}

// One field of the native protocol. Values holding a newline (or a zero byte)
// take the binary-safe form: name, newline, 64-bit little-endian length, the
// bytes, newline.
void appendField(std::string& payload, const char* name, const std::string& value) {
    payload += name;
    if (value.find('\n') == std::string::npos && value.find('\0') == std::string::npos) {
        payload += '=';
        payload += value;
        payload += '\n';
        return;
    }
    payload += '\n';
    std::uint64_t length = value.size();
    for (int i = 0; i < 8; ++i) payload += static_cast<char>((length >> (8 * i)) & 0xff);
    payload += value;
    payload += '\n';
}

// The journal's own fields for the code location (CODE_FILE, CODE_LINE, as
// sd_journal_print_with_location writes them) and ZPLOG_REMOTE=1 for a
// record that a client sent over TCP.
void appendOriginFields(std::string& payload, const EventOrigin& origin) {
    if (origin.hasCodeLocation) {
        if (origin.codeFileLength > 0)
            appendField(payload, "CODE_FILE", std::string(origin.codeFile, origin.codeFileLength));
        appendField(payload, "CODE_LINE", std::to_string(origin.codeLine));
    }
    if (origin.remote) appendField(payload, "ZPLOG_REMOTE", "1");
}

// A sealed memory file holding the payload, or -1. The journal takes entries
// too large for one datagram this way.
int sealedMemoryFile(const std::string& payload) {
    int fd = ::memfd_create("logmgr-journal-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    bool ok =
        writeAll(fd, payload.data(), payload.size()) &&
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An empty datagram carrying one descriptor.
bool sendDescriptor(int socket, int descriptor) {
    union {
        cmsghdr header;
        char space[CMSG_SPACE(sizeof(int))];
    } control{};
    msghdr message{};
    message.msg_control = &control;
    message.msg_controllen = sizeof control.space;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) >= 0;
}

// The header glibc's syslog(3) writes: "<PRI>Mmm dd hh:mm:ss TAG[PID]: ".
std::string syslogHeader(unsigned short eventType, const std::string& tag) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int kFacilityUser = 1 << 3;
    std::tm local{};
    toLocalTime(calendarSeconds(), local);
    int month = (local.tm_mon >= 0 && local.tm_mon < 12) ? local.tm_mon : 0;
    char header[96];
    std::snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d ",
                  kFacilityUser | journalPriority(eventType), kMonths[month], local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(header) + tag + "[" + std::to_string(::getpid()) + "]: ";
}

// The journal's native socket when it can be reached, else the syslog socket.
class LinuxEventLogSink final : public EventLogSink {
public:
    LinuxEventLogSink(int socket, bool journal, std::string socketPath, std::string identifier)
        : socket(socket),
          journal(journal),
          socketPath(std::move(socketPath)),
          identifier(std::move(identifier)) {}
    ~LinuxEventLogSink() override {
        if (socket >= 0) ::close(socket);
    }

    bool report(unsigned short eventType, unsigned short category, unsigned int eventId,
                const std::string& text, const EventOrigin& origin) override;
    // The journal has no message files: the entry is the text.
    bool reportMessage(unsigned short eventType, unsigned short category, unsigned int eventId,
                       const std::vector<std::string>& /*inserts*/,
                       const std::string& text) override {
        return report(eventType, category, eventId, text, EventOrigin());
    }

    bool writesToJournal() const { return journal; }

private:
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

}  // namespace

void setEventLogSocketPaths(const std::string& journalSocket, const std::string& syslogSocket) {
    SocketPaths& paths = socketPaths();
    std::lock_guard<std::mutex> hold(paths.mutex);
    paths.journal = journalSocket;
    paths.syslog = syslogSocket;
}

void restoreDefaultEventLogSocketPaths() {
    setEventLogSocketPaths(kDefaultJournalSocket, kDefaultSyslogSocket);
}

bool writesToJournal(const EventLogSink& sink) {
    return static_cast<const LinuxEventLogSink&>(sink).writesToJournal();
}

std::shared_ptr<EventLogSink> EventLogSink::open(const std::string& identifier) {
    std::string journalSocket;
    std::string syslogSocket;
    {
        SocketPaths& paths = socketPaths();
        std::lock_guard<std::mutex> hold(paths.mutex);
        journalSocket = paths.journal;
        syslogSocket = paths.syslog;
    }
    int fd = connectDatagram(journalSocket);
    if (fd >= 0) return std::make_shared<LinuxEventLogSink>(fd, true, journalSocket, identifier);
    fd = connectDatagram(syslogSocket);
    if (fd >= 0) return std::make_shared<LinuxEventLogSink>(fd, false, syslogSocket, identifier);
    return nullptr;
}

bool LinuxEventLogSink::report(unsigned short eventType, unsigned short category,
                               unsigned int eventId, const std::string& text,
                               const EventOrigin& origin) {
    std::lock_guard<std::mutex> hold(sendMutex);
    if (!journal) {
        // Without an identifier syslog(3) tags with the program's name.
        std::string tag = identifier.empty() ? program_invocation_short_name : identifier;
        return sendToSyslog(syslogHeader(eventType, tag) + text);
    }
    std::string payload;
    payload.reserve(text.size() + identifier.size() + 160);
    appendField(payload, "PRIORITY", std::to_string(journalPriority(eventType)));
    // Without an identifier the journal names the entry after the process.
    if (!identifier.empty()) appendField(payload, "SYSLOG_IDENTIFIER", identifier);
    appendField(payload, "ZPLOG_EVENT_ID", std::to_string(eventId));
    appendField(payload, "ZPLOG_EVENT_TYPE", std::to_string(eventType));
    appendField(payload, "ZPLOG_EVENT_CATEGORY", std::to_string(category));
    appendOriginFields(payload, origin);
    appendField(payload, "MESSAGE", text);
    return sendToJournal(payload);
}

bool LinuxEventLogSink::sendToJournal(const std::string& payload) {
    int error = 0;
    if (sendDatagram(payload, error)) return true;
    // The size is checked before the listener, so a restarted journal shows
    // up only when the memory file is sent; that send reconnects too.
    if (error != EMSGSIZE && error != ENOBUFS) return false;
    // Too large for one datagram: hand the journal a sealed memory file.
    int file = sealedMemoryFile(payload);
    if (file < 0) return false;
    bool sent = sendReconnecting([file](int fd) { return sendDescriptor(fd, file); }, error);
    ::close(file);
    return sent;
}

bool LinuxEventLogSink::sendToSyslog(const std::string& datagram) {
    int error = 0;
    return sendDatagram(datagram, error);
}

bool LinuxEventLogSink::sendDatagram(const std::string& datagram, int& error) {
    return sendReconnecting(
        [&datagram](int fd) {
            return ::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL) >= 0;
        },
        error);
}

bool LinuxEventLogSink::sendReconnecting(const std::function<bool(int)>& send, int& error) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (socket >= 0 && send(socket)) return true;
        error = socket >= 0 ? errno : ENOTCONN;
        if (attempt > 0 || !listenerRestarted(error)) return false;
        if (socket >= 0) ::close(socket);
        socket = connectDatagram(socketPath);
    }
    return false;
}

}  // namespace platform
}  // namespace logmgr
