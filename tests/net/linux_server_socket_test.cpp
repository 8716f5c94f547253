// The log server on Linux: accept failing for want of descriptors, while it
// serves and when it closes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "log/diagnostic_tags.h"
#include "log/statistics.h"
#include "net_test_support.h"
#include "platform/socket_api.h"

using nettest::fileMessage;
using nettest::frame;
using nettest::message;
using nettest::RawPeer;
using nettest::ServerHarness;

namespace {

// Lowers the process's descriptor limit so that no new descriptor can be
// made, and puts the old limit back when it goes.
class DescriptorsExhausted {
public:
    // With a limit, no descriptor at or above it can be made, whatever is
    // closed; without, the next one made needs a descriptor closed first.
    explicit DescriptorsExhausted(int limit = 0) : saved() {
        getrlimit(RLIMIT_NOFILE, &saved);
        // dup() returns the lowest free descriptor: every one below it is in use.
        int lowestFree = dup(0);
        ::close(lowestFree);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(limit > 0 ? limit : lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsExhausted() { restore(); }
    void restore() { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved;
};

}  // namespace

TEST(LogServerLimits, FailingAcceptNeitherSpinsNorStopsTheOpenConnections) {
    ServerHarness harness;
    RawPeer open(harness.port);
    ASSERT_TRUE(open.send(frame(fileMessage("open before"))));
    ASSERT_TRUE(harness.waitForMessages("open before", 1));

    // The socket exists before the limit falls; its connection then waits
    // in the listener's queue, and accepting it fails for want of a descriptor.
    int pendingFd = logmgr::platform::createTcpSocket();
    ASSERT_GE(pendingFd, 0);
    RawPeer pending(static_cast<unsigned int>(pendingFd));
    std::uint32_t loopback = 0;
    ASSERT_TRUE(logmgr::platform::resolveIPv4("127.0.0.1", loopback));
    {
        DescriptorsExhausted exhausted;
        ASSERT_TRUE(logmgr::platform::connectTo(pendingFd, loopback,
                                                static_cast<unsigned short>(harness.port)));
        ASSERT_TRUE(open.send(frame(fileMessage("open during"))));
        bool served = harness.waitForMessages("open during", 1);
        exhausted.restore();
        EXPECT_TRUE(served) << "the open connection was not served while accept failed";
    }
    EXPECT_TRUE(
        harness.waitForDiagnostic("LogMgr:WARN " LOGMGR_TAG_SERVING ": accept() failed - "));
    // Once descriptors are free again, the waiting connection is taken.
    ASSERT_TRUE(pending.send(frame(fileMessage("pending after"))));
    EXPECT_TRUE(harness.waitForMessages("pending after", 1));
    // The listener rests after a failure instead of being retried at once.
    EXPECT_LE(harness.countDiagnostic("accept() failed"), 3);
}

// At a stop, the connections still waiting in the backlog are taken one at a
// time. The served ones are closed right after their last read, so the
// descriptors they free take the waiting ones in, even when descriptors are
// short. A waiting connection that still cannot be taken is reset unread by
// the close, and counted as refused: every connection is read or counted.
TEST(LogServerLimits, StopReadsTheWaitingConnectionsOrCountsThoseItCannot) {
    struct Case {
        const char* what;
        int descriptorLimit;  // see DescriptorsExhausted
        std::size_t read;     // connections whose records arrive
    } cases[] = {
        {"descriptors short", 0, 4},
        {"no descriptor at all", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerHarness harness(true, 1);
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < 4; ++i) {
            peers.emplace_back(new RawPeer(harness.port));
            ASSERT_TRUE(peers.back()->send(frame(fileMessage("peer " + std::to_string(i)))));
            if (i == 0) {
                ASSERT_TRUE(harness.waitForMessages("peer 0", 1));
            }
        }
        ASSERT_TRUE(harness.waitForDiagnostic("Limit of 1 client connections reached"));
        const std::uint64_t refusedBefore = logmgr::stats::counters().connectionsRefused.load();
        // The serving thread ends first: ending a thread makes the sanitizers
        // check types, which takes a descriptor.
        harness.stopServing();
        {
            DescriptorsExhausted exhausted(c.descriptorLimit);
            harness.server->close();
        }
        EXPECT_EQ(harness.messagesStartingWith("peer ").size(), c.read);
        EXPECT_EQ(logmgr::stats::counters().connectionsRefused.load() - refusedBefore,
                  peers.size() - c.read);
        for (auto& peer : peers) EXPECT_TRUE(peer->waitForEndOfStream());
    }
}
