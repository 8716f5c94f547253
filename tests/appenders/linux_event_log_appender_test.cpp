/*
 * Tests that the event log appender sends each record to the systemd journal when its socket
 * answers and otherwise to a syslog datagram socket, with severity mapped to priority, event type
 * and category, and that registration is lazy, shared between copies, released by its last holder
 * and kept across listener restarts. The socket paths are process-wide state: each test points
 * them at sockets in its own temporary directory, and SetUp and TearDown restore the defaults. An
 * appender can be built before the paths are set, since they are consulted at its first write.
 * DatagramReceiver binds a Unix datagram socket at such a path and hands back what arrives, and
 * JournalTest reads entries back from a running journald.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "logmgr/event_log_appender.h"
#include "platform/event_log.h"
#include "platform/linux/event_log_paths.h"
#include "support/journal_reader.h"
#include "support/test_support.h"

using journaltest::Entry;
using nsCLog::eSeverity;
using testsupport::TempDir;

namespace {

// With the UTC zone and fixed clock below, every expected line is kRenderedPrefix, the severity
// name padded to seven characters, " | " and the message.
const char kQueuePattern[] = "%d %t | %s | %e | %m";
long long fixedClock() { return 1772851845; }  // Sat Mar 07 2026 02:50:45 UTC
const char kRenderedPrefix[] = "Mar 07 2026 02:50:45 | Billing | ";

// "Mmm dd hh:mm:ss" as syslog(3) writes it: the day padded with a blank.
bool isSyslogTimestamp(const std::string& text) {
    // Each month takes three characters, so a match counts only at a multiple of 3: "anF" is found
    // at 1 and rejected.
    static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // 15 characters: three for the month, a blank, two for the day, a blank and eight for
    // hh:mm:ss.
    if (text.size() != 15) return false;
    size_t month = kMonths.find(text.substr(0, 3));
    if (month == std::string::npos || month % 3 != 0) return false;
    // '_' marks the tens of the day, a blank or 1 to 3, and 'd' marks a digit; any other position
    // must match literally. The loop starts at 3 because the month is already checked, so "Mar  7
    // 02:50:45" passes with a blank at index 4.
    const std::string shape = "___ _d dd:dd:dd";
    for (size_t i = 3; i < shape.size(); ++i) {
        char c = text[i];
        bool ok = shape[i] == 'd'   ? (c >= '0' && c <= '9')
                  : shape[i] == '_' ? (c == ' ' || (c >= '1' && c <= '3'))
                                    : c == shape[i];
        if (!ok) return false;
    }
    return true;
}

// Descriptors this process holds open.
size_t openDescriptors() {
    size_t count = 0;
    // The count includes "." and ".." and the descriptor opendir itself holds, which is the same
    // on every call and cancels out when two counts are compared; 0 if the directory cannot be
    // opened.
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds)) ++count;
        ::closedir(fds);
    }
    return count;
}

// A syslog daemon stand-in: a datagram socket bound at a path.
class DatagramReceiver {
public:
    explicit DatagramReceiver(std::string path) : path(std::move(path)) {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most one byte less than sun_path keeps the terminating zero of the
        // zero-initialised address; a longer path is cut short.
        std::strncpy(address.sun_path, this->path.c_str(), sizeof address.sun_path - 1);
        // Tests call isBound before relying on the receiver, since a failed bind leaves nothing to
        // receive.
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Unlinking the path leaves no socket file behind, so after this receiver goes writes to the
    // path fail, and a later receiver can bind the same path.
    ~DatagramReceiver() {
        ::close(fd);
        ::unlink(path.c_str());
    }
    // A copy would close the same descriptor and unlink the same path a second time.
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    bool isBound() const { return bound; }

    // The next datagram, waiting for it within the deadline; empty if none.
    std::string receive() {
        std::string datagram;
        // waitFor keeps calling poll until it reports a datagram or its deadline passes; in the
        // latter case the string stays empty.
        testsupport::waitFor([&] { return poll(datagram); });
        return datagram;
    }
    // True when nothing is queued right now.
    bool empty() {
        std::string ignored;
        // Checks once without waiting, and consumes a datagram if one is queued.
        return !poll(ignored);
    }

private:
    // A datagram that carries a descriptor (the journal's memory-file form
    // of a large entry) yields the content of that file instead.
    bool poll(std::string& datagram) {
        // One buffer serves both the datagram and the chunked reads of a passed file, 256 KiB at a
        // time.
        std::vector<char> buffer(256 * 1024);
        iovec data{buffer.data(), buffer.size()};
        // The union gives the control buffer cmsghdr alignment and room for exactly one
        // descriptor.
        union {
            cmsghdr header;
            char space[CMSG_SPACE(sizeof(int))];
        } control{};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = &control;
        message.msg_controllen = sizeof control.space;
        // MSG_DONTWAIT makes an empty queue return -1 at once instead of blocking;
        // MSG_CMSG_CLOEXEC marks any received descriptor close-on-exec.
        ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) return false;
        datagram.assign(buffer.data(), static_cast<size_t>(n));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        // Only the first control message is examined; SCM_RIGHTS means its payload is a
        // descriptor.
        if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int file = -1;
            // Copying out of CMSG_DATA avoids reading an int from a possibly unaligned address.
            std::memcpy(&file, CMSG_DATA(header), sizeof file);
            datagram.clear();
            // pread from offset 0 reads the whole file whatever the descriptor's own offset is;
            // the loop ends at end of file (0) or on error.
            for (off_t at = 0;;) {
                ssize_t got = ::pread(file, buffer.data(), buffer.size(), at);
                if (got <= 0) break;
                datagram.append(buffer.data(), static_cast<size_t>(got));
                at += got;
            }
            ::close(file);
        }
        return true;
    }

    std::string path;
    int fd;
    bool bound;
};

class EventLogTest : public ::testing::Test {
protected:
    // UTC makes fixedClock render as kRenderedPrefix.
    void SetUp() override {
        testsupport::useUtcTime();
        logmgr::platform::restoreDefaultEventLogSocketPaths();
    }
    void TearDown() override { logmgr::platform::restoreDefaultEventLogSocketPaths(); }

    // An appender that reaches only the test's syslog receiver.
    std::unique_ptr<CEventLogAppender> syslogAppender(const std::string& identifier) {
        // The journal path names a file never created in the temporary directory, so the journal
        // is unreachable and records go to syslogPath().
        std::unique_ptr<CEventLogAppender> appender(
            new CEventLogAppender("Billing", identifier, kQueuePattern));
        appender->setClock(fixedClock);
        logmgr::platform::setEventLogSocketPaths(dir.file("no-journal"), syslogPath());
        return appender;
    }
    std::string syslogPath() const { return dir.file("log"); }

    TempDir dir;
};

// Tests that read the events back from the running journald.
class JournalTest : public EventLogTest {
protected:
    void SetUp() override {
        EventLogTest::SetUp();
        // A failed assertion in SetUp ends the test before its body runs.
        ASSERT_TRUE(journaltest::journalRunning())
            << "no systemd-journald on " << journaltest::kJournalSocket
            << " (scripts/journald.sh start)";
    }

    // Unlike syslogAppender, this leaves the default socket paths restored in SetUp, so records
    // reach the running journald.
    std::unique_ptr<CEventLogAppender> journalAppender(const std::string& identifier) {
        std::unique_ptr<CEventLogAppender> appender(
            new CEventLogAppender("Billing", identifier, kQueuePattern));
        appender->setClock(fixedClock);
        return appender;
    }

    // Returns the first entry whose MESSAGE equals the line, or nullptr; the pointer stays valid
    // only while the vector lives.
    static const Entry* withMessage(const std::vector<Entry>& entries, const std::string& message) {
        for (const Entry& entry : entries) {
            auto field = entry.find("MESSAGE");
            if (field != entry.end() && field->second == message) return &entry;
        }
        return nullptr;
    }
};

}  // namespace

// Each row gives a severity value, its rendered name, the journal PRIORITY, event type and
// category; 250 matches none of the listed severities and is rendered as UNKNOWN with DEBUG's
// priority, type and category.
TEST_F(JournalTest, SeverityGivesPriorityTypeAndCategory) {
    struct Case {
        int severity;
        const char* name;
        const char* priority;
        unsigned short type;
        unsigned short category;
    } cases[] = {
        {500, "FATAL  ", "3", 1, 1}, {400, "ERROR  ", "3", 1, 2}, {300, "WARN   ", "4", 2, 3},
        {200, "INFO   ", "6", 4, 4}, {100, "DEBUG  ", "6", 4, 5}, {250, "UNKNOWN", "6", 4, 5},
    };
    // A unique identifier keeps entries left in the journal by earlier runs from being matched.
    std::string identifier = journaltest::uniqueIdentifier("severity");
    auto appender = journalAppender(identifier);
    for (const Case& c : cases) {
        eSeverity severity = static_cast<eSeverity>(c.severity);
        EXPECT_EQ(appender->getEventType(severity), c.type);
        EXPECT_EQ(appender->getEventCategory(severity), c.category);
        ASSERT_TRUE(appender->writeLog(severity, "severity " + std::to_string(c.severity)));
    }
    EXPECT_TRUE(logmgr::platform::writesToJournal(*appender->eventLogHandle));

    // Waits until as many entries carry this identifier as there are cases.
    std::vector<Entry> entries =
        journaltest::waitForEntries("SYSLOG_IDENTIFIER", identifier, std::size(cases));
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        std::string line =
            std::string(kRenderedPrefix) + c.name + " | severity " + std::to_string(c.severity);
        const Entry* entry = withMessage(entries, line);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->at("PRIORITY"), c.priority);
        EXPECT_EQ(entry->at("ZPLOG_EVENT_TYPE"), std::to_string(c.type));
        EXPECT_EQ(entry->at("ZPLOG_EVENT_CATEGORY"), std::to_string(c.category));
        // The event ID is the same for every severity.
        EXPECT_EQ(entry->at("ZPLOG_EVENT_ID"), "4096");
    }
}

// Newlines, a message just under the datagram limit and one of about 900 KB
// (which only fits through the journal's memory-file path) arrive unchanged.
TEST_F(JournalTest, MessagesArriveWholeAndUnchanged) {
    // The 37-character pattern is repeated and cut to the exact size, then "<end>" is added, so
    // any loss at the tail would show.
    std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyz|";
    auto sized = [&](size_t size) {
        std::string text;
        while (text.size() < size) text += pattern;
        text.resize(size);
        return text + "<end>";
    };
    std::vector<std::string> messages = {"first line\nsecond line\n\tthird\n", sized(150 * 1024),
                                         sized(900 * 1024)};
    std::string identifier = journaltest::uniqueIdentifier("whole");
    auto appender = journalAppender(identifier);
    for (const std::string& message : messages)
        ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_ERROR, message));

    std::vector<Entry> entries =
        journaltest::waitForEntries("SYSLOG_IDENTIFIER", identifier, messages.size());
    ASSERT_EQ(entries.size(), messages.size());
    for (const std::string& message : messages) {
        SCOPED_TRACE(message.size());
        std::string line = std::string(kRenderedPrefix) + "ERROR   | " + message;
        const Entry* entry = withMessage(entries, line);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->at("ZPLOG_EVENT_TYPE"), "1");
    }
}

// As the service builds it: default socket paths, events under "Zephra", the
// configured source inside the line.
TEST_F(JournalTest, ServiceAppenderReportsUnderZephra) {
    // Built directly, so it uses the default paths restored in SetUp.
    CEventLogAppender appender("Billing", "Zephra", kQueuePattern);
    appender.setClock(fixedClock);
    std::string marker = journaltest::uniqueIdentifier("zephra");
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_WARN, marker));
    std::string line = std::string(kRenderedPrefix) + "WARN    | " + marker;
    // Looked up by MESSAGE, since the identifier is shared with other runs; the unique marker
    // makes the line unique.
    std::vector<Entry> entries = journaltest::waitForEntries("MESSAGE", line, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("SYSLOG_IDENTIFIER"), "Zephra");
    EXPECT_EQ(entries[0].at("PRIORITY"), "4");
}

// With both reachable, events go to the journal and not to syslog.
TEST_F(JournalTest, JournalIsPreferredOverSyslog) {
    // The receiver is bound before the write, so an empty queue afterwards means nothing was sent,
    // not that nobody listened.
    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    std::string identifier = journaltest::uniqueIdentifier("preferred");
    auto appender = journalAppender(identifier);
    logmgr::platform::setEventLogSocketPaths(journaltest::kJournalSocket, syslogPath());
    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "to the journal"));
    // empty() does not wait; only a datagram already queued would be seen.
    EXPECT_TRUE(syslog.empty());
    EXPECT_EQ(journaltest::waitForEntries("SYSLOG_IDENTIFIER", identifier, 1).size(), 1u);
}

// The syslog fallback sends what syslog(3) sends: "<PRI>Mmm dd hh:mm:ss
// TAG[PID]: line", facility user, the severity from the event type.
TEST_F(EventLogTest, SyslogDatagramFormat) {
    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    struct Case {
        int severity;
        const char* pri;
        const char* name;
    } cases[] = {{500, "11", "FATAL  "}, {300, "12", "WARN   "}, {200, "14", "INFO   "}};
    auto appender = syslogAppender("Zephra");
    for (const Case& c : cases) {
        ASSERT_TRUE(appender->writeLog(static_cast<eSeverity>(c.severity), "multi\nline"));
        std::string datagram = syslog.receive();
        // Neither the rendered prefix nor the message contains "]: ", so the first match ends the
        // tag.
        std::string::size_type bodyAt = datagram.find("]: ");
        ASSERT_NE(bodyAt, std::string::npos) << datagram;
        std::string pri = std::string("<") + c.pri + ">";
        std::string tag = " Zephra[" + std::to_string(testsupport::processId()) + "]: ";
        ASSERT_EQ(datagram.compare(0, pri.size(), pri), 0) << datagram;
        // The timestamp is checked by its shape, not its value.
        EXPECT_TRUE(isSyslogTimestamp(datagram.substr(pri.size(), 15))) << datagram;
        // The tag runs from the end of the 15-character timestamp to the end of "]: ".
        EXPECT_EQ(datagram.substr(pri.size() + 15, bodyAt + 3 - pri.size() - 15), tag);
        EXPECT_EQ(datagram.substr(bodyAt + 3),
                  std::string(kRenderedPrefix) + c.name + " | multi\nline");
    }
    EXPECT_FALSE(logmgr::platform::writesToJournal(*appender->eventLogHandle));

    // Without an event source name the tag is the program's name, as syslog(3) does.
    CEventLogAppender unnamed;
    // The paths are set again after the unnamed appender is built, as its first write reads them.
    logmgr::platform::setEventLogSocketPaths(dir.file("no-journal"), syslogPath());
    ASSERT_TRUE(unnamed.writeLog(nsCLog::SEVERITY_INFO, "x"));
    EXPECT_NE(syslog.receive().find(" test_appenders[" + std::to_string(testsupport::processId()) +
                                    "]: "),
              std::string::npos);
}

// A journal socket that cannot be reached sends events to syslog.
TEST_F(EventLogTest, UnreachableJournalFallsBackToSyslog) {
    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    std::string plainFile = dir.file("plain");
    // An empty regular file exists at the path but is not a socket.
    testsupport::writeFile(plainFile, "");
    // A socket file whose listener has gone, as a stopped daemon leaves it.
    std::string staleSocket = dir.file("stale");
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, staleSocket.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file; closing the descriptor right after leaves the file with no
    // listener, so connecting to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    for (const std::string& journal : {dir.file("missing"), plainFile, staleSocket}) {
        SCOPED_TRACE(journal);
        // A fresh appender for each case registers anew with the path set on the next line.
        CEventLogAppender appender("Billing", "Zephra", kQueuePattern);
        logmgr::platform::setEventLogSocketPaths(journal, syslogPath());
        ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "fallback"));
        EXPECT_NE(syslog.receive().find("| fallback"), std::string::npos);
    }
}

// Registration happens at the first write, once; a failed one is retried at
// the next record.
TEST_F(EventLogTest, RegistrationAtFirstWriteAndRetriedAfterFailure) {
    auto appender = syslogAppender("Zephra");
    EXPECT_FALSE(appender->registered);
    EXPECT_FALSE(appender->eventLogHandle);

    // Nothing is bound at the syslog path yet, so the write fails and no registration is kept.
    EXPECT_FALSE(appender->writeLog(nsCLog::SEVERITY_INFO, "nobody listens"));
    EXPECT_FALSE(appender->registered);

    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "first"));
    EXPECT_TRUE(appender->registered);
    // The handle is kept to show that the second write reuses the same sink.
    auto handle = appender->eventLogHandle;
    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "second"));
    EXPECT_EQ(appender->eventLogHandle, handle);
    EXPECT_NE(syslog.receive().find("| first"), std::string::npos);
    EXPECT_NE(syslog.receive().find("| second"), std::string::npos);
}

TEST_F(EventLogTest, DeregisterReleasesAndNextWriteRegistersAnew) {
    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    auto appender = syslogAppender("Zephra");
    // With nothing registered yet, deregistering reports false.
    EXPECT_FALSE(appender->deRegisterEventLog());

    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "one"));
    // The weak pointer observes the sink without keeping it alive, so its expiry shows the
    // appender held the last reference.
    std::weak_ptr<logmgr::platform::EventLogSink> first = appender->eventLogHandle;
    EXPECT_TRUE(appender->deRegisterEventLog());
    EXPECT_FALSE(appender->registered);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(appender->deRegisterEventLog());

    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "two"));
    EXPECT_TRUE(appender->registered);
    EXPECT_NE(syslog.receive().find("| one"), std::string::npos);
    EXPECT_NE(syslog.receive().find("| two"), std::string::npos);
}

// Copies share one registration: releasing one copy leaves the others
// working, and each handle is released exactly once, by its last holder.
TEST_F(EventLogTest, CopiesShareOneRegistration) {
    DatagramReceiver syslog(syslogPath());
    ASSERT_TRUE(syslog.isBound());
    std::weak_ptr<logmgr::platform::EventLogSink> shared;
    std::weak_ptr<logmgr::platform::EventLogSink> overwritten;
    {
        auto original = syslogAppender("Zephra");
        ASSERT_TRUE(original->writeLog(nsCLog::SEVERITY_INFO, "original"));
        shared = original->eventLogHandle;
        CEventLogAppender copy(*original);
        EXPECT_TRUE(copy.registered);
        EXPECT_EQ(copy.eventLogHandle, original->eventLogHandle);

        // Deregistering the original drops only its reference; the copy still holds the sink, so
        // it stays alive.
        EXPECT_TRUE(original->deRegisterEventLog());
        EXPECT_FALSE(shared.expired());
        ASSERT_TRUE(copy.writeLog(nsCLog::SEVERITY_INFO, "copy"));

        auto assigned = syslogAppender("Other");
        ASSERT_TRUE(assigned->writeLog(nsCLog::SEVERITY_INFO, "assigned"));
        overwritten = assigned->eventLogHandle;
        *assigned = copy;
        EXPECT_TRUE(overwritten.expired());
        EXPECT_EQ(assigned->eventLogHandle, copy.eventLogHandle);
        ASSERT_TRUE(assigned->writeLog(nsCLog::SEVERITY_INFO, "after assignment"));
    }
    // Every appender in the block is gone, so the shared sink has been released.
    EXPECT_TRUE(shared.expired());
    // Datagrams on one socket queue in the order sent, so the lines are read back in write order.
    for (const char* text : {"| original", "| copy", "| assigned", "| after assignment"})
        EXPECT_NE(syslog.receive().find(text), std::string::npos) << text;
}

// A syslog daemon that restarts (a new socket at the same path) keeps
// receiving without a new registration; while it is away, writes fail.
TEST_F(EventLogTest, ReconnectsWhenTheListenerRestarts) {
    auto appender = syslogAppender("Zephra");
    {
        DatagramReceiver before(syslogPath());
        ASSERT_TRUE(before.isBound());
        ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "before"));
        EXPECT_NE(before.receive().find("| before"), std::string::npos);
    }
    // The first receiver's destructor unlinked the path, so this write finds no listener.
    EXPECT_FALSE(appender->writeLog(nsCLog::SEVERITY_INFO, "nobody listens"));
    // Each failed write tries to reconnect; none may leave a descriptor behind.
    size_t descriptors = openDescriptors();
    // Fifty further failures: a descriptor leaked by each try would raise the count.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(appender->writeLog(nsCLog::SEVERITY_INFO, "still nobody"));
    EXPECT_EQ(openDescriptors(), descriptors);
    // Failures lose only the connection; the registration stays, and the write after the restart
    // reuses it.
    EXPECT_TRUE(appender->registered);
    DatagramReceiver after(syslogPath());
    ASSERT_TRUE(after.isBound());
    ASSERT_TRUE(appender->writeLog(nsCLog::SEVERITY_INFO, "after"));
    EXPECT_NE(after.receive().find("| after"), std::string::npos);
}

// A journal that restarted (a new socket at the same path) receives an entry
// too large for one datagram whole, without a new registration.
TEST_F(EventLogTest, LargeEntryReachesARestartedJournal) {
    // A receiver bound at this path acts as the journal socket, so each entry arrives in the
    // journal's native form of "FIELD=value" lines.
    std::string journalPath = dir.file("journal");
    CEventLogAppender appender("Billing", "Zephra", kQueuePattern);
    appender.setClock(fixedClock);
    logmgr::platform::setEventLogSocketPaths(journalPath, syslogPath());
    const std::string line = std::string(kRenderedPrefix) + "INFO    | ";
    {
        DatagramReceiver before(journalPath);
        ASSERT_TRUE(before.isBound());
        ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "before"));
        // The newline before MESSAGE and after the value shows a whole field among others.
        EXPECT_NE(before.receive().find("\nMESSAGE=" + line + "before\n"), std::string::npos);
    }
    DatagramReceiver after(journalPath);
    ASSERT_TRUE(after.isBound());
    // Larger than any datagram the socket may send.
    std::string large = std::string(600 * 1024, 'x') + "<end>";
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, large));
    std::string entry = after.receive();
    EXPECT_NE(entry.find("SYSLOG_IDENTIFIER=Zephra\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMESSAGE=" + line + large + "\n"), std::string::npos);
    // The handle still reports the journal after the restart, so no fallback to syslog took place.
    EXPECT_TRUE(logmgr::platform::writesToJournal(*appender.eventLogHandle));
}
