// logmgrd cases that need what only Linux offers: a shell for the command,
// signals (to stop the service, to pass on to the child, to ask for the
// counters), and a small tmpfs to fill up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/socket.h"
#include "platform/socket_api.h"
#include "service_daemon.h"
#include "support/small_disk.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::readLines;
using testsupport::TempDir;
using testsupport::writeFile;

// The child inherits ZPLOGPORT, its messages are all written by the time
// logmgrd exits, and logmgrd exits with the child's status.
TEST(LogmgrdChild, PassesThePortAndReturnsTheChildsStatus) {
    struct Case {
        std::string ending;
        int status;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
    for (const Case& c : cases) {
        TempDir dir;
        ToolResult result =
            runLogmgrd(dir.path(), {"enableLogMgrDebug=true", "--", "sh", "-c",
                                    "zplog \"child sees $ZPLOGPORT\" && " + c.ending});
        EXPECT_EQ(result.status, c.status) << result.err;
        std::string port = bannerPort(result.err);
        ASSERT_FALSE(port.empty()) << result.err;
        EXPECT_EQ(messagesOf(dir.path() + "/log/Zephra.log"),
                  std::vector<std::string>{"child sees " + port});
        EXPECT_TRUE(finalisedCleanly(dir.path()));
    }
}

TEST(LogmgrdChild, StopSignalIsPassedOnToTheChild) {
    TempDir dir;
    ToolProcess process({logmgrdPath(), "--base-dir", dir.path(), "--", "sleep", "600"},
                        dir.path());
    ASSERT_TRUE(testsupport::waitFor([&] { return !bannerPort(process.err()).empty(); }))
        << process.err();
    process.sendSignal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(process.waitExit(status));
    EXPECT_EQ(status, 128 + SIGTERM);
}

// Every record that zplog had handed over when the signal came is written.
TEST(LogmgrdDaemon, StopSignalLosesNothing) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        ServiceDaemon service(dir.path(), {"enableLogMgrDebug=true"});
        ASSERT_TRUE(service.ready()) << service.banner();
        EXPECT_EQ(service.logFile, dir.path() + "/log/Zephra.log");
        EXPECT_GE(service.port, int{LogMgr::FIRST_PORT});
        EXPECT_LE(service.port, int{LogMgr::LAST_PORT});

        std::vector<std::string> sent;
        std::string input;
        for (int i = 0; i < 2000; ++i) {
            sent.push_back("before the signal " + std::to_string(i));
            input += sent.back() + "\n";
        }
        writeFile(dir.file("input"), input);
        ToolResult client = runTool({zplogPath(), "-p", std::to_string(service.port)}, dir.path(),
                                    Environment(), dir.file("input"));
        ASSERT_EQ(client.status, 0) << client.err;
        EXPECT_EQ(service.stop(signal), 0);
        EXPECT_EQ(messagesOf(service.logFile), sent);
        EXPECT_TRUE(finalisedCleanly(dir.path()));
        EXPECT_NE(service.banner().find("log service stopped"), std::string::npos);
    }
}

namespace {

// The last "statistics:" line on logmgrd's standard error, empty when none.
std::string lastStatistics(const std::string& err) {
    std::string::size_type at = err.rfind("logmgrd: statistics: ");
    if (at == std::string::npos) return std::string();
    std::string::size_type end = err.find('\n', at);
    return end == std::string::npos ? std::string() : err.substr(at, end - at) + " ";
}

}  // namespace

// SIGUSR1 shows the counters while the service runs; they are shown again,
// final, when it stops.
TEST(LogmgrdDaemon, CountersOnRequestAndAtStop) {
    TempDir dir;
    ServiceDaemon service(dir.path());
    ASSERT_TRUE(service.ready()) << service.banner();
    writeFile(dir.file("input"), "one\ntwo\nthree\n");
    ToolResult client = runTool({zplogPath(), "-p", std::to_string(service.port)}, dir.path(),
                                Environment(), dir.file("input"));
    ASSERT_EQ(client.status, 0) << client.err;
    ASSERT_TRUE(testsupport::waitFor([&] { return readLines(service.logFile).size() == 3; }));

    service.signal(SIGUSR1);
    ASSERT_TRUE(testsupport::waitFor([&] { return !lastStatistics(service.banner()).empty(); }))
        << service.banner();
    std::string running = lastStatistics(service.banner());
    EXPECT_NE(running.find(" submitted=3 "), std::string::npos) << running;
    EXPECT_NE(running.find(" file.processed=3 "), std::string::npos) << running;

    {
        nsSocket::Socket bad("127.0.0.1", service.port);
        ASSERT_TRUE(bad.write("no separators here"));
    }
    EXPECT_EQ(service.stop(SIGTERM), 0);
    std::string final = lastStatistics(service.banner());
    EXPECT_NE(final.find(" frames.rejected=1 "), std::string::npos) << service.banner();
    EXPECT_NE(final.find(" file.processed=3 file.failed=0 "), std::string::npos) << final;
}

// A log file that stops taking records is said on standard error, and so is
// its recovery, with the count of what was lost.
TEST(LogmgrdDaemon, FullDiskIsSaidOnStandardError) {
    TempDir dir;
    const std::string disk = dir.file("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    testsupport::TmpfsMount tmpfs(disk, "size=128k");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(tmpfs.error);
    ServiceDaemon service(dir.path(), {"logDir=" + disk});
    ASSERT_TRUE(service.ready()) << service.banner();
    auto send = [&](const std::string& message) {
        return runTool({zplogPath(), "-p", std::to_string(service.port), message}, dir.path())
            .status;
    };
    ASSERT_EQ(send("before"), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return readLines(service.logFile).size() == 1; }));
    ASSERT_TRUE(testsupport::fillUp(disk + "/filler"));
    ASSERT_EQ(send("lost " + std::string(6000, 'x')), 0);
    const std::string failing =
        "logmgr: Log file " + service.logFile + " cannot be written; records are being lost\n";
    ASSERT_TRUE(testsupport::waitFor([&] {
        return service.banner().find(failing) != std::string::npos;
    })) << service.banner();

    ASSERT_EQ(::unlink((disk + "/filler").c_str()), 0);
    ASSERT_EQ(send("after"), 0);
    const std::string recovered =
        "logmgr: Log file " + service.logFile + " is written again; 1 record was lost\n";
    ASSERT_TRUE(testsupport::waitFor([&] {
        return service.banner().find(recovered) != std::string::npos;
    })) << service.banner();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(messagesOf(service.logFile), (std::vector<std::string>{"before", "after"}));
    EXPECT_NE(lastStatistics(service.banner()).find(" file.processed=2 file.failed=1 "),
              std::string::npos)
        << service.banner();
}

// Clients that each send one frame and stay connected, more than the
// descriptors of a low limit let the service serve at once, then a stop:
// every record is written and nothing is refused. logmgrd raises its soft
// descriptor limit to the hard one, so where the hard limit allows, none is
// short while it serves; where it does not, the waiting connections are
// read at the stop.
TEST(LogmgrdDaemon, LowDescriptorLimitLosesNoWaitingConnection) {
    struct Case {
        const char* soft;
        const char* hard;
        bool descriptorsShort;
    } cases[] = {{"40", "40", true}, {"40", "4096", false}};
    const int kClients = 60;
    std::uint32_t loopback = 0;
    ASSERT_TRUE(logmgr::platform::resolveIPv4("127.0.0.1", loopback));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ulimit -n ") + c.soft + ", hard " + c.hard);
        TempDir dir;
        const std::string limits = std::string("ulimit -S -n ") + c.soft + " && ulimit -H -n " +
                                   c.hard + " && exec \"$0\" \"$@\"";
        ServiceDaemon service(dir.path(), {"enableLogMgrDebug=true"}, {"/bin/sh", "-c", limits});
        ASSERT_TRUE(service.ready()) << service.banner();
        std::vector<int> clients;
        std::vector<std::string> sent;
        auto connectAndSend = [&](const std::string& text) {
            int fd = logmgr::platform::createTcpSocket();
            if (fd < 0) return false;
            clients.push_back(fd);
            if (!logmgr::platform::connectTo(fd, loopback, nsSocket::tcpPortOf(service.port)))
                return false;
            sent.push_back(text);
            const std::string body = "INFO+ZPLOG_FILE+" + text;
            char length[8];
            std::snprintf(length, sizeof length, "%6d", static_cast<int>(body.size()));
            const std::string frame = length + body;
            return logmgr::platform::sendBytes(fd, frame.data(), frame.size()) ==
                   static_cast<long>(frame.size());
        };
        // One record goes all the way while descriptors are plenty: a
        // sanitizer build checks each type once, and that takes a descriptor.
        ASSERT_TRUE(connectAndSend("first"));
        ASSERT_TRUE(testsupport::waitFor([&] { return readLines(service.logFile).size() == 1; }));
        for (int i = 0; i < kClients; ++i)
            ASSERT_TRUE(connectAndSend("client " + std::to_string(i)));
        EXPECT_EQ(service.stop(SIGTERM), 0) << service.banner();
        for (int fd : clients) logmgr::platform::closeSocketHandle(fd);

        std::vector<std::string> written = messagesOf(service.logFile);
        std::sort(written.begin(), written.end());
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(written, sent);
        EXPECT_NE(lastStatistics(service.banner()).find(" connections.refused=0 "),
                  std::string::npos)
            << service.banner();
        EXPECT_EQ(testsupport::countLinesContaining(logPath(dir.path(), "ZPLogMgrDebug.log"),
                                                    "accept() failed") > 0,
                  c.descriptorsShort);
    }
}
