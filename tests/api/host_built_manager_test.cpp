// In-process calls against a LogMgr that the host builds, stops and
// destroys itself instead of going through LogMgrInit and LogMgrFini.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
#include "logmgr/log_mgr.h"
#include "support/test_support.h"

using testsupport::countLinesContaining;
using testsupport::TempDir;

namespace {

LogMgr* buildManager(const TempDir& dir) {
    return new LogMgr("INFO", "DEBUG", dir.path(), "Zephra.log", 7, "Zephra", false);
}

}  // namespace

TEST(HostBuiltManager, CallsAfterItsDestructionAreDropped) {
    TempDir dir;
    LogMgr* manager = buildManager(dir);
    ASSERT_TRUE(manager->logMgrRunning());
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "while alive");
    EXPECT_EQ(getCurrentThresholdLevel(), "DEBUG");
    delete manager;
    // The calls were bound to the destroyed manager; they must not reach it.
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "after delete");
    logDebugMessage("f", 1, ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "after delete");
    EXPECT_EQ(getCurrentThresholdLevel(), "UNKNOWN");
    EXPECT_EQ(countLinesContaining(dir.file("Zephra.log"), "while alive"), 1);
    EXPECT_EQ(countLinesContaining(dir.file("Zephra.log"), "after delete"), 0);

    // A later manager serves the calls without openLogAPI.
    TempDir second;
    manager = buildManager(second);
    ASSERT_TRUE(manager->logMgrRunning());
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "second manager");
    delete manager;
    EXPECT_EQ(countLinesContaining(second.file("Zephra.log"), "second manager"), 1);
}

TEST(HostBuiltManager, StoppedButNotDestroyedManagerDropsCalls) {
    TempDir dir;
    LogMgr* manager = buildManager(dir);
    ASSERT_TRUE(manager->logMgrRunning());
    openLogAPI();
    manager->shutdown();
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "after shutdown");
    EXPECT_EQ(getCurrentThresholdLevel(), "UNKNOWN");
    delete manager;
    EXPECT_EQ(countLinesContaining(dir.file("Zephra.log"), "after shutdown"), 0);
}

// Hosts that stop the manager themselves while other threads log: the
// components that shutdown frees must never be reached by a call in flight.
// The loggers' DEBUG records fall below the file threshold, so however many
// are queued, draining them costs no I/O.
TEST(HostBuiltManager, LoggingRacesShutdownAndDestruction) {
    TempDir dir;
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t) {
        loggers.emplace_back([&stop, t] {
            for (long long i = 0; !stop.load(); ++i) {
                logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "t%d %lld", t, i);
                if (i % 50 == 0) (void)getCurrentThresholdLevel();
            }
        });
    }
    for (int round = 0; round < 5; ++round) {
        LogMgr* manager = new LogMgr("INFO", "ERROR", dir.path(), "Zephra.log", 7, "Zephra", false);
        ASSERT_TRUE(manager->logMgrRunning());
        logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "round %d", round);
        // Stopped at once: the loggers are still pushing into it.
        manager->shutdown();
        delete manager;
    }
    stop.store(true);
    for (std::thread& t : loggers) t.join();
    std::vector<std::string> lines = testsupport::readLines(dir.file("Zephra.log"));
    ASSERT_EQ(lines.size(), 5u);
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(testsupport::messageOf(lines[round]), "round " + std::to_string(round));
}
