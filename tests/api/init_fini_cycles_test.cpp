// The service started and stopped over and over while threads of the host
// and TCP clients keep logging: nothing may reach a manager that is being
// destroyed (run under ASan and TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "net/socket_handle.h"
#include "platform/socket_api.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {

const int kCycles = 200;
const int kInProcessLoggers = 2;
const int kTcpClients = 3;
const int kMessagesBeforeGoodbye = 20;
const int kMessagesBeforeReset = 200;
const int kChurnCycles = 100;
const int kThreadSpawners = 4;
const int kShortThreadsPerBatch = 6;
const int kMessagesPerShortThread = 50;

// Logs until told to stop; most calls find no service or one stopping.
void logInProcess(const std::atomic<bool>& stop, int id) {
    for (long long i = 0; !stop.load(); ++i) {
        logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "thread %d %lld", id, i);
        if (i % 64 == 0) openLogAPI();
        if (i % 100 == 0) (void)getCurrentThresholdLevel();
    }
}

// Starts short-lived loggers, a batch at a time, until told to stop, so that
// threads keep arriving at the gate for the first time and ending while the
// service starts and stops, and more of them log at once than one block of
// the library's per-thread state holds.
void spawnShortLivedLoggers(const std::atomic<bool>& stop, std::atomic<long long>& ended, int id) {
    while (!stop.load()) {
        std::vector<std::thread> batch;
        for (int t = 0; t < kShortThreadsPerBatch; ++t)
            batch.emplace_back([id, t] {
                for (int i = 0; i < kMessagesPerShortThread; ++i)
                    logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "spawner %d %d %d", id, t, i);
            });
        for (std::thread& logger : batch) logger.join();
        ended.fetch_add(kShortThreadsPerBatch);
    }
}

// Closes with a reset: a client port closed first would wait in TIME_WAIT,
// and it may be one of the service's candidate ports.
void resetConnection(nsSocket::Socket& client) {
    if (!client.isOpen()) return;
    logmgr::platform::setAbortiveClose(logmgr::net::toPlatformSocket(client.socket));
    client.close();
}

// Connects to whichever service runs, sends a bounded number of messages
// (so that a peer that does not read cannot block it), and leaves: client 0
// with the goodbye, after which the service closes first, the others with a
// reset, as a crashing client would.
void logOverTcp(const std::atomic<bool>& stop, const std::atomic<int>& port,
                std::atomic<long long>& connections, int id) {
    const std::string body = "DEBUG+ZPLOG_FILE+client " + std::to_string(id);
    const int messages = id == 0 ? kMessagesBeforeGoodbye : kMessagesBeforeReset;
    while (!stop.load()) {
        int number = port.load();
        if (number == 0) {
            std::this_thread::yield();
            continue;
        }
        nsSocket::Socket client("127.0.0.1", number);
        if (client.isOpen()) connections.fetch_add(1);
        for (int i = 0; i < messages && client.isOpen(); ++i) client.write(body);
        if (id != 0) resetConnection(client);
    }
}

}  // namespace

// The loggers' DEBUG records fall below the file threshold, so however many
// are queued, draining them costs no I/O; only the rounds' own lines are
// written.
TEST(InitFiniCycles, LoggersInsideAndOverTcpSurviveRepeatedStartAndStop) {
    TempDir dir;
    std::atomic<bool> stop{false};
    std::atomic<int> port{0};  // the running service's number, 0 between runs
    std::atomic<long long> connections{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kInProcessLoggers; ++t)
        threads.emplace_back(logInProcess, std::cref(stop), t);
    for (int c = 0; c < kTcpClients; ++c)
        threads.emplace_back(logOverTcp, std::cref(stop), std::cref(port), std::ref(connections),
                             c);

    std::map<std::string, std::string> config = {{"logDir", dir.path()},
                                                 {"logfileThreshold", "ERROR"}};
    for (int round = 0; round < kCycles; ++round) {
        ASSERT_TRUE(LogMgrInit(config, dir.path())) << round;
        port.store(std::atoi(std::getenv("ZPLOGPORT")));
        logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "round %d", round);
        LogMgrFini();  // while the clients may still be connected or connecting
        port.store(0);
    }
    stop.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_GT(connections.load(), 0);  // the clients did reach the services

    std::vector<std::string> lines = testsupport::readLines(dir.file("Zephra.log"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kCycles));
    for (int round = 0; round < kCycles; ++round)
        EXPECT_EQ(testsupport::messageOf(lines[round]), "round " + std::to_string(round));
}

// Threads that log for a moment and end, so that new ones keep making their
// first call and ended ones stop counting, while the service starts and
// stops: no call may reach a stopped manager (ASan, TSan), and no stop may
// wait for a thread that has ended.
TEST(InitFiniCycles, ShortLivedLoggingThreadsSurviveRepeatedStartAndStop) {
    TempDir dir;
    std::atomic<bool> stop{false};
    std::atomic<long long> ended{0};
    std::vector<std::thread> spawners;
    for (int s = 0; s < kThreadSpawners; ++s)
        spawners.emplace_back(spawnShortLivedLoggers, std::cref(stop), std::ref(ended), s);

    std::map<std::string, std::string> config = {{"logDir", dir.path()},
                                                 {"logfileThreshold", "ERROR"}};
    for (int round = 0; round < kChurnCycles; ++round) {
        ASSERT_TRUE(LogMgrInit(config, dir.path())) << round;
        logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "round %d", round);
        const long long before = ended.load();
        // Some threads end while this service runs.
        ASSERT_TRUE(testsupport::waitFor([&] { return ended.load() > before; })) << round;
        LogMgrFini();
    }
    stop.store(true);
    for (std::thread& t : spawners) t.join();

    std::vector<std::string> lines = testsupport::readLines(dir.file("Zephra.log"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kChurnCycles));
    for (int round = 0; round < kChurnCycles; ++round)
        EXPECT_EQ(testsupport::messageOf(lines[round]), "round " + std::to_string(round));
}
