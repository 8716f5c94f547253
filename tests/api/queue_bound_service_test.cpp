// The queue-bound keys through LogMgrInit: what each value becomes, what an
// unreadable one falls back to, and a storm of logMessage calls against a
// stuck log file, accounted for in the counters and told in the event log.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "support/event_log_records.h"
#include "support/service_fixture.h"

using testsupport::ServiceTest;

namespace {

const QueueBound& runningBound() { return currentLogMgr.load()->queueMgr->getQueueBound(); }

int countContaining(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace

// Readable values are taken; an unreadable one takes its default and the
// diagnostic log says so, while the service starts all the same.
TEST_F(ServiceTest, QueueBoundKeysAreReadOrFallBackWithAWarning) {
    struct Case {
        std::map<std::string, std::string> keys;
        std::size_t maxBytes;
        QueueBound::eFullPolicy policy;
        long waitMillis;
        std::string warning;  // empty: none
    };
    const std::size_t kDefault = QueueBound::DEFAULT_MAX_BYTES;
    const std::vector<Case> cases = {
        {{}, kDefault, QueueBound::WAIT, 1000, ""},
        {{{"maxQueueBytes", "0"}, {"queueFullPolicy", "DROP"}}, 0, QueueBound::DROP, 1000, ""},
        {{{"maxQueueBytes", "64K"}, {"queueFullWaitMs", "250"}}, 65536, QueueBound::WAIT, 250, ""},
        {{{"maxQueueBytes", "12345"}, {"queueFullWaitMs", "0"}}, 12345, QueueBound::WAIT, 0, ""},
        {{{"maxQueueBytes", "lots"}},
         kDefault,
         QueueBound::WAIT,
         1000,
         "LogMgr:WARN LogMgrInit(): maxQueueBytes=lots is not a size in bytes (such as "
         "268435456 or 256M; 0 for no bound); the service will use 268435456"},
        {{{"queueFullPolicy", "block"}},
         kDefault,
         QueueBound::WAIT,
         1000,
         "LogMgr:WARN LogMgrInit(): queueFullPolicy=block is not wait or drop; the service will "
         "use wait"},
        {{{"queueFullWaitMs", "-1"}},
         kDefault,
         QueueBound::WAIT,
         1000,
         "LogMgr:WARN LogMgrInit(): queueFullWaitMs=-1 is not a whole number of milliseconds "
         "(0 or more); the service will use 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.empty() ? "defaults"
                                    : c.keys.begin()->first + "=" + c.keys.begin()->second);
        ASSERT_TRUE(start(c.keys));
        EXPECT_EQ(runningBound().getMaxBytes(), c.maxBytes);
        EXPECT_EQ(runningBound().getPolicy(), c.policy);
        EXPECT_EQ(runningBound().getWaitMillis(), c.waitMillis);
        LogMgrFini();
        const std::vector<std::string> diagnostics = testsupport::readLines(diagnosticFile());
        EXPECT_EQ(countContaining(diagnostics, "LogMgrInit(): "), c.warning.empty() ? 0 : 1);
        if (!c.warning.empty()) {
            EXPECT_EQ(countContaining(diagnostics, c.warning), 1);
        }
    }
}

// A host's storm with drop at the bound while the log file is stuck: every
// call is either in the file or counted as dropped, and the event log hears
// of it when it starts and when the queue has room again, with the count.
TEST_F(ServiceTest, StormAgainstAStuckFileIsAccountedForAndTold) {
    const int kCalls = 3000;  // about six times the bound
    const std::string source = "BoundStorm" + std::to_string(testsupport::processId()) + "x" +
                               std::to_string(static_cast<long long>(std::time(nullptr)));
    const long long since = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(start({{"maxQueueBytes", "64K"}, {"queueFullPolicy", "drop"}, {"source", source}}));
    FileLogAppender& file = currentLogMgr.load()->queueMgr->fileAppender;
    file.mutexLock();
    for (int i = 0; i < kCalls; ++i)
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "storm record %06d %s", i,
                   "padding to about one hundred bytes, as a host's records are ..........");
    file.mutexUnlock();
    LogMgrFini();

    const LogMgrStats s = LogMgrGetStats();
    EXPECT_GT(s.queueDropped, 0u);
    EXPECT_EQ(s.submitted + s.queueDropped, static_cast<unsigned long long>(kCalls));
    EXPECT_EQ(s.queueFull, s.queueDropped);
    EXPECT_EQ(s.file.processed, s.submitted);
    EXPECT_EQ(testsupport::readLines(logFile()).size(), s.submitted);
    const std::string line = LogMgrFormatStats(s);
    EXPECT_NE(line.find(" queue.full=" + std::to_string(s.queueFull) +
                        " queue.dropped=" + std::to_string(s.queueDropped) + " queue.waitms=0"),
              std::string::npos)
        << line;

    if (!testsupport::eventLogCanBeRead()) return;
    std::vector<std::string> alerts;
    testsupport::waitFor([&] {
        alerts.clear();
        for (const std::string& record : testsupport::eventLogRecordsSince(since))
            if (record.find("| " + source + " | ERROR   | Log queue") != std::string::npos)
                alerts.push_back(record);
        return alerts.size() >= 2;
    });
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("Log queue is full (maxQueueBytes=65536); records are being dropped"),
              std::string::npos)
        << alerts[0];
    EXPECT_NE(alerts[1].find("Log queue has room again; " + std::to_string(s.queueDropped) +
                             " records were dropped, callers waited 0 ms"),
              std::string::npos)
        << alerts[1];
}
