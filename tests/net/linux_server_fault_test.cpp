// The log server under faults of its surroundings: more connections than it
// serves at once, descriptor numbers beyond what select() could watch, a
// client killed in the middle of a frame, a wait that keeps failing. Each
// time the service says what went wrong, keeps every record it was given and
// goes on serving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "net_test_support.h"
#include "platform/socket_api.h"
#include "support/service_fixture.h"

using nettest::fileMessage;
using nettest::frame;
using nettest::message;
using nettest::RawPeer;
using nettest::ServerHarness;

namespace {

// Raises the soft descriptor limit to at least `wanted` for the test's
// length; ok() is false when the hard limit does not allow it.
class DescriptorLimitAtLeast {
public:
    explicit DescriptorLimitAtLeast(rlim_t wanted) : saved(), raised(false) {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit higher = saved;
        if (higher.rlim_cur < wanted) higher.rlim_cur = wanted;
        raised = higher.rlim_cur <= higher.rlim_max && setrlimit(RLIMIT_NOFILE, &higher) == 0;
    }
    ~DescriptorLimitAtLeast() { setrlimit(RLIMIT_NOFILE, &saved); }
    bool ok() const { return raised; }

private:
    rlimit saved;
    bool raised;
};

// Sends a probe through a fresh connection and waits for its record.
void expectStillServing(ServerHarness& harness, const std::string& marker) {
    RawPeer probe(harness.port);
    ASSERT_TRUE(probe.send(frame(fileMessage(marker))));
    EXPECT_TRUE(harness.waitForMessages(marker, 1)) << marker;
}

}  // namespace

TEST(LogServerFaults, ElevenHundredSimultaneousConnectionsAllDeliverTheirRecords) {
    const int kPeers = 1100;  // 76 more than the server serves at once
    DescriptorLimitAtLeast limit(2 * kPeers + 256);
    ASSERT_TRUE(limit.ok()) << "cannot raise RLIMIT_NOFILE for " << kPeers << " connections";
    ServerHarness harness;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.emplace_back(new RawPeer(harness.port));
        ASSERT_TRUE(peers.back()->isOpen()) << "peer " << i;
        ASSERT_TRUE(peers.back()->send(frame(fileMessage("crowd " + std::to_string(i)))))
            << "peer " << i;
    }
    EXPECT_TRUE(
        harness.waitForDiagnostic("LogMgr:WARN " LOGMGR_TAG_SERVING
                                  ": Limit of 1024 client connections reached, new connections "
                                  "wait until one ends"));
    // The served ones leave; those that waited are taken and read.
    for (auto& peer : peers) peer->close();
    ASSERT_TRUE(harness.waitForMessages("crowd ", kPeers));
    std::vector<std::string> got = harness.messagesStartingWith("crowd ");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(),
              static_cast<std::size_t>(kPeers));
    expectStillServing(harness, "after the crowd");
}

// A host that has many files open hands the service descriptors far above
// 1023, which select() could not watch.
class HighDescriptorService : public testsupport::ServiceTest {};

TEST_F(HighDescriptorService, ServesClientsWhoseDescriptorsAreAbove1023) {
    const int kFiller = 1100;
    DescriptorLimitAtLeast limit(kFiller + 1024);
    ASSERT_TRUE(limit.ok()) << "cannot raise RLIMIT_NOFILE";
    std::vector<int> filler;
    for (int i = 0; i < kFiller; ++i) filler.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GT(filler.back(), 1023);

    ASSERT_TRUE(start());
    int port = std::stoi(publishedPort());
    const int kClients = 3;
    const int kMessages = 50;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([port, c] {
            nsSocket::Socket client("127.0.0.1", port);
            for (int m = 0; m < kMessages; ++m)
                client.write(fileMessage("high c" + std::to_string(c) + " m" + std::to_string(m)));
            client.gracefulClose();
        });
    for (std::thread& t : clients) t.join();
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "high in-process");
    LogMgrFini();
    for (int fd : filler) ::close(fd);

    EXPECT_EQ(testsupport::countLinesContaining(logFile(), "| high c"), kClients * kMessages);
    EXPECT_EQ(testsupport::countLinesContaining(logFile(), "| high in-process"), 1);
    LogMgrStats stats = LogMgrGetStats();
    EXPECT_EQ(stats.file.failed, 0u);
    EXPECT_EQ(stats.connectionsRefused, 0u);
}

TEST(LogServerFaults, ClientKilledMidFrameLosesOnlyItsUnfinishedFrame) {
    ServerHarness harness;
    // Others keep sending while the client dies.
    const int kSenders = 4;
    const int kMessages = 200;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&harness, s] {
            RawPeer peer(harness.port);
            for (int m = 0; m < kMessages; ++m)
                peer.send(
                    frame(fileMessage("steady s" + std::to_string(s) + " m" + std::to_string(m))));
            peer.send(frame("<QUIT>"));
            peer.receive(11);
        });

    // Prepared before the fork: the child makes system calls only.
    std::string whole = frame(fileMessage("killed whole"));
    std::string half = frame(fileMessage("killed half never ends"));
    half.resize(half.size() / 2);
    std::uint32_t loopback = 0;
    ASSERT_TRUE(logmgr::platform::resolveIPv4("127.0.0.1", loopback));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // never outlives a parent that failed to kill it
        int fd = logmgr::platform::createTcpSocket();
        unsigned short port = static_cast<unsigned short>(harness.port);
        bool sent = fd >= 0 && logmgr::platform::connectTo(fd, loopback, port) &&
                    logmgr::platform::sendBytes(fd, whole.data(), whole.size()) > 0 &&
                    logmgr::platform::sendBytes(fd, half.data(), half.size()) > 0;
        char byte = sent ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        for (;;) pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_TRUE(harness.waitForMessages("killed whole", 1));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(byte, 1);

    EXPECT_TRUE(
        harness.waitForDiagnostic("LogMgr:WARN ClientSocket::readData(): call to readMsg() "
                                  "returned 0, socket client closed"));
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(harness.messagesStartingWith("killed"), std::vector<std::string>{"killed whole"});
    for (int s = 0; s < kSenders; ++s) {
        std::string prefix = "steady s" + std::to_string(s) + " ";
        std::vector<std::string> got = harness.messagesStartingWith(prefix);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kMessages)) << prefix;
        for (int m = 0; m < kMessages; ++m) EXPECT_EQ(got[m], prefix + "m" + std::to_string(m));
    }
    expectStillServing(harness, "after the kill");
}

namespace {

// Lines of the diagnostic log that contain the text, read through a stream
// opened beforehand: no new descriptor is needed while descriptors are short.
int countInOpenFile(std::ifstream& in, const std::string& text) {
    in.clear();
    in.seekg(0);
    int count = 0;
    std::string line;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace

TEST(LogServerFaults, FailingWaitRestsBeforeTheNextAndServingResumes) {
    ServerHarness harness;
    const int kPeers = 8;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.emplace_back(new RawPeer(harness.port));
        ASSERT_TRUE(peers.back()->send(frame(fileMessage("before " + std::to_string(i)))));
    }
    ASSERT_TRUE(harness.waitForMessages("before ", kPeers));
    std::ifstream diagnostics(harness.dir.file("ZPLogMgrDebug.log"));
    ASSERT_TRUE(diagnostics.is_open());
    const std::string failure = "LogMgr:WARN " LOGMGR_TAG_SERVING ": call to select() failed - ";
    // Also readies the stream's machinery while descriptors are plenty (the
    // sanitizers' first checks of a type need one).
    ASSERT_EQ(countInOpenFile(diagnostics, failure), 0);

    // poll() refuses more entries than the descriptor limit: every wait of
    // the server (listener, waker and eight connections) now fails.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = 4;
    auto failing = std::chrono::steady_clock::now();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    harness.server->wake();
    bool failedTwice =
        testsupport::waitFor([&] { return countInOpenFile(diagnostics, failure) >= 2; });
    int failures = countInOpenFile(diagnostics, failure);
    auto observed = std::chrono::steady_clock::now();
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(failedTwice);
    // Each failure after the first comes after a rest of 500 ms; the one
    // wake-up above may cut a rest short.
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(observed - failing);
    long long restsPossible = elapsed.count() / 500;
    EXPECT_LE(failures, 2 + restsPossible)
        << failures << " failures in " << restsPossible << " rests";
    // Once waiting works again, the same connections are served.
    ASSERT_TRUE(peers[0]->send(frame(fileMessage("after recovery"))));
    EXPECT_TRUE(harness.waitForMessages("after recovery", 1));
}
