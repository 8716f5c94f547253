#include <gtest/gtest.h>

#include "logmgr/log_mgr.h"
#include "support/test_support.h"

using testsupport::readFile;
using testsupport::TempDir;

TEST(LogMgrObject, ConstructionSetsTheHandleBeforeAnythingRuns) {
    TempDir dir;
    LogMgr* manager = new LogMgr(LogMgr::DiagnosticsOnly{}, true, dir.path());
    EXPECT_EQ(currentLogMgr.load(), manager);
    EXPECT_FALSE(manager->logMgrRunning());
    EXPECT_EQ(manager->queueMgr, nullptr);
    EXPECT_EQ(manager->serverSocket, nullptr);
    EXPECT_TRUE(manager->logMgrLog.isEnabled());
    manager->logMgrLog.debug("reachable");
    EXPECT_EQ(readFile(dir.file("ZPLogMgrDebug.log")), "LogMgr:DEBUG reachable\n");
    delete manager;
    // A destroyed manager is no longer reachable through the handle.
    EXPECT_EQ(currentLogMgr.load(), nullptr);
}

TEST(LogMgrObject, LaterManagerOverwritesTheHandle) {
    TempDir dir;
    LogMgr first(LogMgr::DiagnosticsOnly{}, false, dir.path());
    {
        LogMgr second(LogMgr::DiagnosticsOnly{}, false, dir.path());
        EXPECT_EQ(currentLogMgr.load(), &second);
    }
    // Destroying the later one does not resurrect or clear someone else's.
    EXPECT_EQ(currentLogMgr.load(), nullptr);
}
