// The service's counters: what each output wrote, what was turned away, and
// that a new service counts afresh.
#include <gtest/gtest.h>

#include <string>

#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "support/service_fixture.h"

using testsupport::ServiceTest;

namespace {

int port() { return std::atoi(std::getenv("ZPLOGPORT")); }

}  // namespace

TEST_F(ServiceTest, CountersFollowEveryRecordAndStartAfreshWithTheNextService) {
    ASSERT_TRUE(start({{"syslogThreshold", "ERROR"}, {"logfileThreshold", "INFO"}}));
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "to the file");
    logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "below the file threshold");
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_BOTH, "counters marker to both");
    logMessage(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_SYSLOG, "below the event-log threshold");
    {
        nsSocket::Socket client("127.0.0.1", port());
        ASSERT_TRUE(client.write("WARN+FILE+remote record"));
        ASSERT_TRUE(client.write("a frame without separators"));
        ASSERT_TRUE(client.write("INFO+only one separator"));
    }
    LogMgrFini();

    LogMgrStats s = LogMgrGetStats();
    EXPECT_EQ(s.submitted, 5u);
    EXPECT_EQ(s.discarded, 0u);
    EXPECT_EQ(s.file.processed, 3u);
    EXPECT_EQ(s.file.failed, 0u);
    EXPECT_EQ(s.eventLog.processed, 1u);
    EXPECT_EQ(s.eventLog.failed, 0u);
    // At least the client's: a service starting elsewhere on the machine may
    // probe this port too.
    EXPECT_GE(s.connectionsAccepted, 1u);
    EXPECT_EQ(s.framesRejected, 2u);
    EXPECT_GE(s.maxQueueSize, 1u);

    std::string line = LogMgrFormatStats(s);
    EXPECT_NE(
        testsupport::readFile(diagnosticFile()).find("LogMgr::shutdown(): statistics: " + line),
        std::string::npos)
        << line;

    ASSERT_TRUE(start());
    LogMgrStats fresh = LogMgrGetStats();
    EXPECT_EQ(fresh.submitted, 0u);
    EXPECT_EQ(fresh.file.processed, 0u);
    EXPECT_EQ(fresh.framesRejected, 0u);
}
