// What every back-end's sockets, poll and waker must do. Written against the
// neutral platform interface only.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/poller.h"
#include "platform/socket_api.h"
#include "platform/waker.h"
#include "socket_pair.h"

namespace {

namespace platform = logmgr::platform;
using platform::PollEntry;
using platformtest::TcpPair;

// Long enough for loopback traffic to arrive on a loaded machine; only
// reached when the back-end is broken.
const int kReadyWaitMillis = 10000;

// Polls one socket with the given interest and returns its ready bits. A failed poll comes back as
// POLL_INVALID, so the cases can forbid a broken pollEntries as a bit instead of mistaking it for
// no readiness.
unsigned readinessOf(platform::SocketHandle socket, bool wantRead, bool wantWrite, int timeout) {
    std::vector<PollEntry> entries{PollEntry{socket, wantRead, wantWrite, 0}};
    if (platform::pollEntries(entries, timeout) < 0) return platform::POLL_INVALID;
    return entries[0].ready;
}

// True only when one sendBytes call takes the whole text. A partial send counts as failure, and
// the 100 KiB test relies on that from its sender thread.
bool sendText(platform::SocketHandle socket, const std::string& text) {
    return platform::sendBytes(socket, text.data(), text.size()) == static_cast<long>(text.size());
}

TEST(WakerContract, WakeAndDrainSetAndClearReadability) {
    struct Case {
        const char* name;
        int wakes;
        bool drainAfter;
        bool readable;
    } cases[] = {
        {"never woken", 0, false, false},
        {"woken once", 1, false, true},
        {"woken many times before any wait", 5000, false, true},
        {"woken, then drained", 1, true, false},
        {"woken many times, then drained once", 5000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh waker per case, so one case's wakes cannot leak into the next.
        platform::Waker waker;
        ASSERT_TRUE(waker.isValid());
        // 5000 wakes with nobody draining must still leave one readable state that a single drain
        // clears.
        for (int i = 0; i < c.wakes; ++i) waker.wake();
        if (c.drainAfter) waker.drain();
        // A case expecting readability waits up to kReadyWaitMillis for a slow wake. A case
        // expecting none polls with 0, which checks the state at once instead of sitting out the
        // whole wait.
        int timeout = c.readable ? kReadyWaitMillis : 0;
        unsigned ready = readinessOf(waker.socket(), true, false, timeout);
        EXPECT_EQ((ready & platform::POLL_READABLE) != 0, c.readable) << ready;
    }
}

TEST(WakerContract, WorksAgainAfterADrain) {
    platform::Waker waker;
    ASSERT_TRUE(waker.isValid());
    // Three rounds show that a drain leaves the waker able to signal again.
    for (int round = 0; round < 3; ++round) {
        waker.wake();
        EXPECT_NE(
            readinessOf(waker.socket(), true, false, kReadyWaitMillis) & platform::POLL_READABLE,
            0u);
        waker.drain();
        // After a drain, a zero-timeout poll must report no bits at all, not merely no READABLE
        // bit.
        EXPECT_EQ(readinessOf(waker.socket(), true, false, 0), 0u);
    }
}

// The server's stop path: a wait without a time limit ends when another
// thread wakes it, and only the waker's entry is ready.
TEST(WakerContract, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    platform::Waker waker;
    TcpPair pair;
    ASSERT_TRUE(waker.isValid());
    ASSERT_TRUE(pair.isConnected());
    // An idle accepted socket sits beside the waker, so the test can tell that the wake alone
    // ended the wait.
    std::vector<PollEntry> entries{PollEntry{waker.socket(), true, false, 0},
                                   PollEntry{pair.accepted, true, false, 0}};
    std::thread waking([&waker] { waker.wake(); });
    // -1 means no time limit. The wake may land before the poll starts; the waker stays readable
    // until drained, so the wait still ends and returns 1 ready entry.
    int ready = platform::pollEntries(entries, -1);
    waking.join();
    EXPECT_EQ(ready, 1);
    EXPECT_NE(entries[0].ready & platform::POLL_READABLE, 0u);
    EXPECT_EQ(entries[1].ready, 0u);
}

TEST(PollContract, ReadinessBitsFollowTheConnection) {
    struct Case {
        const char* name;
        std::function<void(TcpPair&)> act;
        bool wantRead;
        bool wantWrite;
        unsigned mustHave;
        unsigned mustNotHave;
    } cases[] = {
        {"idle, watched for reading", [](TcpPair&) {}, true, false, 0u,
         platform::POLL_READABLE | platform::POLL_ERROR | platform::POLL_HANGUP |
             platform::POLL_INVALID},
        {"idle, watched for writing", [](TcpPair&) {}, false, true, platform::POLL_WRITABLE,
         platform::POLL_READABLE | platform::POLL_INVALID},
        {"data arrived", [](TcpPair& p) { ASSERT_TRUE(sendText(p.accepted, "x")); }, true, false,
         platform::POLL_READABLE, platform::POLL_INVALID},
        {"peer closed", [](TcpPair& p) { p.closeAccepted(); }, true, false, platform::POLL_READABLE,
         platform::POLL_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPair pair;
        ASSERT_TRUE(pair.isConnected());
        c.act(pair);
        // Cases that need a bit wait for it. The idle case polls at 0, and "peer closed" must show
        // READABLE because end of stream reads as readable.
        int timeout = c.mustHave != 0 ? kReadyWaitMillis : 0;
        unsigned ready = readinessOf(pair.connected, c.wantRead, c.wantWrite, timeout);
        EXPECT_EQ(ready & c.mustHave, c.mustHave) << ready;
        EXPECT_EQ(ready & c.mustNotHave, 0u) << ready;
    }
}

TEST(PollContract, NoSocketEntriesAreIgnored) {
    platform::Waker waker;
    ASSERT_TRUE(waker.isValid());
    waker.wake();
    // The kNoSocket entry asks for both reading and writing, yet it must count toward neither the
    // result nor get any bits.
    std::vector<PollEntry> entries{PollEntry{platform::kNoSocket, true, true, 0},
                                   PollEntry{waker.socket(), true, false, 0}};
    EXPECT_EQ(platform::pollEntries(entries, kReadyWaitMillis), 1);
    EXPECT_EQ(entries[0].ready, 0u);
    EXPECT_NE(entries[1].ready & platform::POLL_READABLE, 0u);
}

TEST(SocketContract, WholeBufferArrivesAndAClosedPeerReadsAsEnd) {
    TcpPair pair;
    ASSERT_TRUE(pair.isConnected());
    const std::string text(100 * 1024, 'z');
    // The send runs on its own thread because 100 KiB may not fit the socket buffers until this
    // side reads.
    std::thread sender([&] { EXPECT_TRUE(sendText(pair.accepted, text)); });
    std::string received;
    char buffer[8192];
    // A receive can return fewer bytes than asked, so the loop appends until the whole text has
    // arrived. A result of n <= 0 stops it, so a broken back-end fails the comparison instead of
    // spinning.
    while (received.size() < text.size()) {
        long n = platform::receiveBytes(pair.connected, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    sender.join();
    EXPECT_EQ(received, text);
    pair.closeAccepted();
    // Once the peer has closed, a receive returns 0 (end), not -1 (error).
    EXPECT_EQ(platform::receiveBytes(pair.connected, buffer, sizeof buffer), 0);
}

// A send to a peer that has gone fails with an error (the process is not
// killed by SIGPIPE, which a test program does not ignore).
TEST(SocketContract, SendToAClosedPeerFailsWithoutASignal) {
    TcpPair pair;
    ASSERT_TRUE(pair.isConnected());
    pair.closeAccepted();
    const std::string chunk(64 * 1024, 'y');
    long result = 0;
    // The first sends may still be taken before the peer's reset arrives.
    for (int i = 0; i < 1000 && result >= 0; ++i)
        result = platform::sendBytes(pair.connected, chunk.data(), chunk.size());
    EXPECT_EQ(result, -1);
    EXPECT_NE(platform::lastError(), 0);
}

// A caller reads lastError() after cleaning up: a successful close in between
// must not replace the error it is about to report.
TEST(SocketContract, SuccessfulCloseKeepsTheLastError) {
    // Nobody listens on unusedPort(), so the connect is refused and lastError() holds a real code.
    std::uint32_t loopback = 0;
    ASSERT_TRUE(platform::parseIPv4Address("127.0.0.1", loopback));
    platform::SocketHandle refused = platform::createTcpSocket();
    platform::SocketHandle spare = platform::createTcpSocket();
    ASSERT_NE(refused, platform::kNoSocket);
    ASSERT_NE(spare, platform::kNoSocket);
    ASSERT_FALSE(platform::connectTo(refused, loopback, platformtest::unusedPort()));
    const int error = platform::lastError();
    EXPECT_NE(error, 0);
    // Closing a socket that never failed, then the failed one itself, must each leave that code in
    // place.
    EXPECT_TRUE(platform::closeSocketHandle(spare));
    EXPECT_EQ(platform::lastError(), error);
    EXPECT_TRUE(platform::closeSocketHandle(refused));
    EXPECT_EQ(platform::lastError(), error);
}

TEST(SocketContract, SocketPairCarriesBytesBothWays) {
    platform::SocketHandle first = platform::kNoSocket;
    platform::SocketHandle second = platform::kNoSocket;
    ASSERT_TRUE(platform::createSocketPair(first, second));
    // Checks both directions, first to second and then second to first.
    for (auto ends : {std::make_pair(first, second), std::make_pair(second, first)}) {
        ASSERT_TRUE(sendText(ends.first, "ping"));
        ASSERT_NE(readinessOf(ends.second, true, false, kReadyWaitMillis) & platform::POLL_READABLE,
                  0u);
        // Zero-filled, so the four bytes of "ping" are followed by a terminator for the string
        // comparison.
        char buffer[8] = {0};
        EXPECT_EQ(platform::receiveBytes(ends.second, buffer, sizeof buffer), 4);
        EXPECT_EQ(std::string(buffer), "ping");
    }
    // Both ends are non-blocking: an empty receive says "would block".
    char byte;
    EXPECT_EQ(platform::receiveBytes(first, &byte, 1), -1);
    EXPECT_TRUE(platform::isWouldBlock(platform::lastError()));
    platform::closeSocketHandle(first);
    platform::closeSocketHandle(second);
}

}  // namespace
