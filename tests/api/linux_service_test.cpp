// Service behaviour that only Linux shows: events read back from the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "support/journal_reader.h"
#include "support/service_fixture.h"
#include "support/test_support.h"

using testsupport::messageOf;
using testsupport::messagesIn;
using testsupport::readLines;
using testsupport::ServiceTest;

TEST_F(ServiceTest, TargetsRouteToTheJournalAndTheFile) {
    std::string marker = "svc-target-" + std::to_string(testsupport::processId()) + "-" +
                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    ASSERT_TRUE(start({{"syslogThreshold", "ERROR"}, {"source", "RouteTest"}}));
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_SYSLOG, "%s syslog error", marker.c_str());
    logMessage(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_SYSLOG, "%s syslog warn", marker.c_str());
    logMessage(ZPLOG_LEVEL_FATAL, ZPLOG_TARGET_BOTH, "%s both fatal", marker.c_str());
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_BOTH, "%s both info", marker.c_str());
    LogMgrFini();
    EXPECT_EQ(messagesIn(logFile()),
              (std::vector<std::string>{marker + " both fatal", marker + " both info"}));
    std::vector<std::string> journal;
    ASSERT_TRUE(testsupport::waitFor([&] {
        journal = testsupport::journalMessagesContaining(marker);
        return journal.size() >= 2;
    }));
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_NE(journal[0].find("| RouteTest | ERROR   | " + marker + " syslog error"), std::string::npos);
    EXPECT_NE(journal[1].find("| RouteTest | FATAL   | " + marker + " both fatal"), std::string::npos);
}
