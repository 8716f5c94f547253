// Behaviour of the Windows back-end that other systems have no counterpart
// for: the Event Log call, the exclusive listener port, creation times that
// the file system may not keep, and share modes while another handle holds
// the live file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "logmgr/event_log_appender.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/log_mgr.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/socket_api.h"
#include "support/test_support.h"
#include "win32_socket_options.h"

namespace {

namespace platform = logmgr::platform;
using testsupport::TempDir;

// Every event type is accepted, and a text longer than one event may hold
// is cut rather than passed on (wine's 32-bit ReportEventA crashed on one
// of 40,000 characters).
TEST(Win32Only, EventLogTakesEveryTypeAndCutsTooLongTexts) {
    std::shared_ptr<platform::EventLogSink> sink = platform::EventLogSink::open("Zephra");
    ASSERT_NE(sink, nullptr);
    for (unsigned short type :
         {CEventLogAppender::EVENTLOG_ERROR_TYPE, CEventLogAppender::EVENTLOG_WARNING_TYPE,
          CEventLogAppender::EVENTLOG_INFORMATION_TYPE}) {
        EXPECT_TRUE(sink->report(type, 4, 4096, "win32 event type " + std::to_string(type)));
    }
    EXPECT_TRUE(sink->report(CEventLogAppender::EVENTLOG_INFORMATION_TYPE, 4, 4096,
                             std::string(40000, 'x')));
}

// The listener claims its port exclusively and never sets SO_REUSEADDR:
// on Windows that option would let it bind a port another service listens
// on, and let another socket take over its own.
TEST(Win32Only, ListenerPortIsExclusive) {
    platform::SocketHandle listener = platform::createTcpSocket();
    ASSERT_NE(listener, platform::kNoSocket);
    ASSERT_TRUE(platform::setListenerAddressReuse(listener));
    std::uint32_t loopback = 0;
    ASSERT_TRUE(platform::parseIPv4Address("127.0.0.1", loopback));
    ASSERT_TRUE(platform::bindToAddress(listener, loopback, 0));
    ASSERT_TRUE(platform::listenOn(listener, 4));
    EXPECT_EQ(platformtest::exclusiveAddressUse(listener), 1);
    EXPECT_EQ(platformtest::reuseAddress(listener), 0);

    // A second socket asking to share the port is refused.
    platform::SocketHandle intruder = platform::createTcpSocket();
    ASSERT_NE(intruder, platform::kNoSocket);
    EXPECT_FALSE(platformtest::bindSharingThePort(
        intruder, loopback, static_cast<unsigned short>(platform::localPort(listener))));
    platform::closeSocketHandle(intruder);
    platform::closeSocketHandle(listener);
}

// A plain backlog may be cut by the provider to about 200 and a connection
// that finds it full is reset: room asked for is room given. Connections
// beyond 200 wait to be accepted. (Wine hands the backlog to Linux, which
// never cuts it that far: there this passes with a plain backlog too.)
TEST(Win32Only, ListenerKeepsTheBacklogItAskedFor) {
    platform::SocketHandle listener = platform::createTcpSocket();
    ASSERT_NE(listener, platform::kNoSocket);
    std::uint32_t loopback = 0;
    ASSERT_TRUE(platform::parseIPv4Address("127.0.0.1", loopback));
    ASSERT_TRUE(platform::bindToAddress(listener, loopback, 0));
    ASSERT_TRUE(platform::listenOn(listener, 1024));
    const unsigned short port = static_cast<unsigned short>(platform::localPort(listener));
    std::vector<platform::SocketHandle> waiting;
    for (int i = 0; i < 300; ++i) {
        platform::SocketHandle client = platform::createTcpSocket();
        ASSERT_NE(client, platform::kNoSocket);
        waiting.push_back(client);
        ASSERT_TRUE(platform::connectTo(client, loopback, port))
            << "connection " << i << ": error " << platform::lastError();
    }
    for (platform::SocketHandle client : waiting) platform::closeSocketHandle(client);
    platform::closeSocketHandle(listener);
}

// A creation time is either kept exactly, also for a file created under the
// name of one just removed (NTFS would hand it the old file's time), or
// reported as not kept, so that the caller keeps it.
TEST(Win32Only, CreationTimeIsKeptExactlyOrReportedAsNotKept) {
    TempDir here;
    const std::string path = here.file("live.log");
    ASSERT_TRUE(platform::createEmptyFile(path));
    const bool kept = platform::writeCreationTime(path, 1700000000);
    ASSERT_TRUE(platform::removeFile(path));
    ASSERT_TRUE(platform::createEmptyFile(path));
    EXPECT_EQ(platform::writeCreationTime(path, 1800000000), kept);
    long long read = 0;
    ASSERT_TRUE(platform::readCreationTime(path, read));
    if (kept) {
        EXPECT_EQ(read, 1800000000);
    } else {
        EXPECT_NE(read, 1800000000) << "a time the file system reports was called not kept";
    }
}

long long fixedNow = 1772851845;
long long fixedClock() { return fixedNow; }

// Where files keep no creation time the appender says so once, keeps the
// time itself, and still rolls over exactly a day and a second later.
TEST(Win32Only, CreationTimeKeptInMemoryWhereTheFileSystemKeepsNone) {
    if (testsupport::creationTimesKept()) GTEST_SKIP() << "this file system keeps creation times";
    TempDir diag;
    TempDir here;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, true, diag.path());
    fixedNow = 1772851845;
    FileLogAppender appender("Win", here.path(), "app.log", 2, "%m", fixedClock);
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "first"));
    fixedNow += 86400;
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "same period"));
    fixedNow += 1;
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "next period"));
    EXPECT_EQ(testsupport::readLines(here.file("app.log")),
              std::vector<std::string>{"next period"});
    EXPECT_EQ(testsupport::readLines(here.file("app.log.1")),
              (std::vector<std::string>{"first", "same period"}));
    EXPECT_EQ(testsupport::countLinesContaining(diag.file("ZPLogMgrDebug.log"),
                                                "does not keep the creation time"),
              1);
}

// While the appender holds its live file, a viewer can read it and a log
// rotator can move it away: the file is shared for reading, writing and
// deletion. Lines end in CR LF, as in any Windows text file.
TEST(Win32Only, LiveFileIsSharedWithReadersAndRotators) {
    TempDir here;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, false, here.path());
    fixedNow = 1772851845;
    FileLogAppender appender("Win", here.path(), "app.log", 2, "%m", fixedClock);
    ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "seen by a reader"));
    {
        std::ifstream viewer(here.file("app.log"), std::ios::binary);
        ASSERT_TRUE(viewer.is_open());
        std::string content((std::istreambuf_iterator<char>(viewer)),
                            std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "seen by a reader\r\n");
        ASSERT_TRUE(appender.writeLog(nsCLog::SEVERITY_INFO, "written while read"));
    }
    ASSERT_TRUE(platform::renameFile(here.file("app.log"), here.file("rotated.log")))
        << "error " << platformtest::lastSystemError();
    EXPECT_EQ(testsupport::readBytes(here.file("rotated.log")),
              "seen by a reader\r\nwritten while read\r\n");
}

}  // namespace
