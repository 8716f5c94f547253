/*
 * Starts and stops full LogMgr instances and checks startup, port choice and shutdown through
 * object state, the environment and the diagnostic file. startManager builds one with INFO and
 * DEBUG thresholds, diagnostics on, and a temporary directory. The constructor starts the queue
 * and listener threads, takes a free port between FIRST_PORT and LAST_PORT, publishes a number for
 * it in ZPLOGPORT, and sets currentLogMgr. PortBlocker holds listeners so that the search must
 * move on, or fail when every port is taken; in that case neither thread object is created and
 * ZPLOGPORT is left alone.
 */
#include "logmgr/log_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "logmgr/queue_mgr.h"
#include "logmgr/server_socket.h"
#include "logmgr/socket_primitives.h"
#include "support/test_support.h"

using testsupport::readLines;
using testsupport::TempDir;

namespace {

LogMgr* startManager(const TempDir& dir) {
    // The arguments are the syslog and log-file thresholds, the directory, the log file name, a 7,
    // the source and the diagnostics flag. The first diagnostic line echoes them in this order.
    return new LogMgr("INFO", "DEBUG", dir.path(), "Zephra.log", 7, "Zephra", true);
}

std::vector<std::string> diagnosticLines(const TempDir& dir) {
    return readLines(dir.file("ZPLogMgrDebug.log"));
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Holds listeners on TCP ports so that the manager has to look further.
class PortBlocker {
public:
    // Closes every listener it opened, so blocked ports are freed when the test ends.
    ~PortBlocker() {
        for (unsigned int s : sockets) nsSocket::closeSocket(s);
    }
    bool block(int port) {
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        // A port that cannot be opened returns NO_SOCKET and is not tracked, so block reports
        // false.
        unsigned int s = nsSocket::openSocket(static_cast<unsigned short>(port), state);
        if (s == nsSocket::NO_SOCKET) return false;
        sockets.push_back(s);
        return true;
    }

private:
    std::vector<unsigned int> sockets;
};

}  // namespace

TEST(LogMgrStartup, RunsBothThreadsAndListensOnThePublishedPort) {
    TempDir dir;
    LogMgr* manager = startManager(dir);
    ASSERT_TRUE(manager->logMgrRunning());
    EXPECT_EQ(currentLogMgr.load(), manager);
    // The queue thread runs before the constructor returns.
    EXPECT_TRUE(manager->queueMgr->queueMgrRunning());
    ASSERT_NE(std::getenv("ZPLOGPORT"), nullptr);
    EXPECT_EQ(std::string(std::getenv("ZPLOGPORT")), std::to_string(manager->port));
    EXPECT_GE(manager->port, LogMgr::FIRST_PORT);
    EXPECT_LE(manager->port, LogMgr::LAST_PORT);
    // Something now answers on the low 16 bits of the published number.
    EXPECT_FALSE(nsSocket::isPortOpen(manager->port));
    int port = manager->port;
    delete manager;
    EXPECT_TRUE(nsSocket::isPortOpen(port));
    EXPECT_EQ(currentLogMgr.load(), nullptr);

    std::vector<std::string> lines = diagnosticLines(dir);
    ASSERT_FALSE(lines.empty());
    // The flag is echoed as the word true, and the directory appears exactly as passed.
    EXPECT_EQ(lines.front(), "LogMgr:DEBUG Enter: LogMgr(INFO, DEBUG, " + dir.path() +
                                 ", Zephra.log, 7, Zephra, true)");
    EXPECT_TRUE(contains(
        lines, "LogMgr:DEBUG LogMgr(): Server Socket Listening on port " + std::to_string(port)));
    EXPECT_TRUE(contains(lines, "LogMgr:DEBUG Exit: LogMgr()"));
    EXPECT_TRUE(contains(lines, "LogMgr:DEBUG runQueueThread(): Queue Manager Thread Started"));
    EXPECT_TRUE(
        contains(lines, "LogMgr:DEBUG runSockListenThread(): Server Socket Thread Started"));
}

TEST(LogMgrStartup, TakenPortsAreSkipped) {
    TempDir dir;
    PortBlocker blocker;
    // The test is skipped rather than failed when something else already holds the first port,
    // since it must be the one blocking it.
    if (!nsSocket::isPortOpen(LogMgr::FIRST_PORT)) GTEST_SKIP() << "34364 is in use here";
    ASSERT_TRUE(blocker.block(LogMgr::FIRST_PORT));
    LogMgr* manager = startManager(dir);
    ASSERT_TRUE(manager->logMgrRunning());
    // With the first port held, the search takes the next one.
    EXPECT_EQ(manager->port, LogMgr::FIRST_PORT + 1);
    EXPECT_STREQ(std::getenv("ZPLOGPORT"), "99901");
    delete manager;
}

TEST(LogMgrStartup, NoFreePortFailsWithoutPublishing) {
    TempDir dir;
    PortBlocker blocker;
    // A free port that cannot be bound here (say, a client's port of the
    // same number waiting in TIME_WAIT) cannot be bound by the manager
    // either, so it needs no blocking.
    for (int port = LogMgr::FIRST_PORT; port <= LogMgr::LAST_PORT; ++port)
        if (nsSocket::isPortOpen(port)) blocker.block(port);
    // ZPLOGPORT is preset so the test can tell that a failed start leaves the variable untouched.
    testsupport::setEnvironment("ZPLOGPORT", "unchanged");
    LogMgr* manager = startManager(dir);
    EXPECT_FALSE(manager->logMgrRunning());
    EXPECT_EQ(manager->queueMgr, nullptr);
    EXPECT_EQ(manager->serverSocket, nullptr);
    EXPECT_STREQ(std::getenv("ZPLOGPORT"), "unchanged");
    // The diagnostic log of a failed manager is still open.
    manager->logMgrLog.debug("still writable");
    delete manager;
    std::vector<std::string> lines = diagnosticLines(dir);
    EXPECT_TRUE(
        contains(lines, "LogMgr:ERROR LogMgr(): SrvSocket and/or QueueMgr instantiation Failed"));
    EXPECT_TRUE(contains(lines, "LogMgr:DEBUG still writable"));
    // A failed constructor stops before writing its exit line.
    EXPECT_FALSE(contains(lines, "LogMgr:DEBUG Exit: LogMgr()"));
}

TEST(LogMgrShutdown, SecondCallOnlyWritesItsExitLine) {
    TempDir dir;
    LogMgr* manager = startManager(dir);
    ASSERT_TRUE(manager->logMgrRunning());
    manager->shutdown();
    EXPECT_FALSE(manager->logMgrRunning());
    EXPECT_EQ(manager->queueMgr, nullptr);
    EXPECT_EQ(manager->serverSocket, nullptr);
    // A second shutdown on a stopped manager must add exactly one line, its exit line, and nothing
    // more.
    size_t before = diagnosticLines(dir).size();
    manager->shutdown();
    std::vector<std::string> after = diagnosticLines(dir);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "LogMgr:DEBUG Exit: LogMgr::shutdown()");
    delete manager;
}

TEST(LogMgrShutdown, UnknownThresholdWordsAreReported) {
    TempDir dir;
    LogMgr* manager = new LogMgr("Warn", "verbose", dir.path(), "Zephra.log", 7, "Zephra", true);
    ASSERT_TRUE(manager->logMgrRunning());
    // Unknown threshold words do not stop startup. "Warn" is unknown because keywords are
    // case-sensitive; the manager runs with the INFO fallback and reports each word in a warning.
    EXPECT_EQ(manager->queueMgr->syslogThreshold, nsCLog::kUnknownLevelFallback);
    delete manager;
    std::vector<std::string> lines = diagnosticLines(dir);
    EXPECT_TRUE(
        contains(lines, "LogMgr:WARN LogMgr(): unknown syslogThreshold [Warn], using INFO"));
    EXPECT_TRUE(
        contains(lines, "LogMgr:WARN LogMgr(): unknown logfileThreshold [verbose], using INFO"));
}
