// LogMgrFlush: when it says yes, every record logged before it is in the
// file; without a service it says no at once.
#include <gtest/gtest.h>

#include "logmgr/api.h"
#include "support/service_fixture.h"

using testsupport::ServiceTest;

TEST_F(ServiceTest, FlushReturnsOnceEveryEarlierRecordIsInTheFile) {
    ASSERT_TRUE(start({{"enableLogMgrDebug", ""}}));
    const int kRecords = 20000;
    for (int round = 1; round <= 3; ++round) {
        for (int n = 1; n <= kRecords; ++n)
            logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "round %d record %d", round, n);
        ASSERT_TRUE(LogMgrFlush(20000));
        // Read at once: no waiting for the queue thread.
        EXPECT_EQ(testsupport::messagesIn(logFile()).size(),
                  static_cast<std::size_t>(round * kRecords));
    }
}

TEST(LogMgrFlush, WithoutAServiceItFailsAtOnce) { EXPECT_FALSE(LogMgrFlush(60000)); }
