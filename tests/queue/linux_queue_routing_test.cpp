// Routing on Linux: a failing event log, made by pointing the journal and
// syslog at sockets nobody listens on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/diagnostic_tags.h"
#include "platform/linux/event_log_paths.h"
#include "queue_harness.h"

using namespace queuetest;
using testsupport::waitFor;

TEST(QueueRouting, FailedWritesAreReportedAndOtherOutputsStillWritten) {
    // The event log cannot be reached: each record is reported once and still
    // reaches the file.
    {
        QueueHarness h;
        h.build(100, 100);
        logmgr::platform::ScopedEventLogSocketPaths eventLogPaths(h.dir.file("no-journal"),
                                                                  h.dir.file("no-syslog"));
        h.startThread();
        h.queue->push(record(1000, 400, "b1"));
        h.queue->push(record(800, 400, "e1"));
        h.queue->push(record(1000, 200, "b2"));
        h.stopThread();

        EXPECT_EQ(h.fileMessages(), (std::vector<std::string>{"b1", "b2"}));
        std::vector<std::string> errors;
        for (const std::string& line : h.diagLines())
            if (line.find("LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE) == 0) errors.push_back(line);
        EXPECT_EQ(
            errors,
            (std::vector<std::string>{
                "LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE " - Failed to write [b1] to Event Log",
                "LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE " - Failed to write [e1] to Event Log",
                "LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE " - Failed to write [b2] to Event Log",
            }));
    }
    // The log file cannot be created: every file write is reported, none is
    // retried, and the queue thread goes on.
    {
        QueueHarness h;
        h.build(500, 100, true, "/nonexistent-logmgr-dir/sub");
        h.startThread();
        h.queue->push(record(900, 300, "lost one"));
        h.queue->push(record(900, 300, "lost two"));
        h.stopThread();

        std::vector<std::string> errors;
        for (const std::string& line : h.diagLines())
            if (line.find(LOGMGR_TAG_FAILED_WRITE) != std::string::npos) errors.push_back(line);
        EXPECT_EQ(
            errors,
            (std::vector<std::string>{
                "LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE " - Failed to write [lost one] to Log File",
                "LogMgr:ERROR " LOGMGR_TAG_FAILED_WRITE " - Failed to write [lost two] to Log File",
            }));
    }
}
