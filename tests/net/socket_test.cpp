// The client class against a raw peer that plays the server's part.
#include "logmgr/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_handle.h"
#include "net_test_support.h"
#include "platform/poller.h"
#include "platform/socket_api.h"
#include "support/wine.h"

using nettest::frame;
using nettest::RawListener;
using nettest::RawPeer;

namespace {

using Clock = std::chrono::steady_clock;

// A client connected to a raw peer.
struct ClientAndPeer {
    ClientAndPeer() : client("127.0.0.1", listener.port()), peer(listener.accept()) {}
    RawListener listener;
    nsSocket::Socket client;
    RawPeer peer;
};

// Plays the server's side of the goodbye: reads the "<QUIT>" frame, answers
// with `reply`, and returns the time from the reply to the client's close.
std::future<Clock::duration> answerGoodbye(RawPeer& peer, const std::string& reply) {
    return std::async(std::launch::async, [&peer, reply] {
        EXPECT_EQ(peer.receive(12), frame("<QUIT>"));
        EXPECT_TRUE(peer.send(frame(reply)));
        Clock::time_point answered = Clock::now();
        std::string extra;
        EXPECT_TRUE(peer.waitForEndOfStream(&extra));
        EXPECT_EQ(extra, "");
        return Clock::now() - answered;
    });
}

namespace platform = logmgr::platform;
using logmgr::net::toPlatformSocket;

// Small socket buffers, so that a large frame cannot fit into them and a
// send has to stop part-way while the peer does not read.
void shrinkSendBuffer(unsigned int handle) {
    ASSERT_TRUE(platform::setSendBufferSize(toPlatformSocket(handle), 4096));
}
void shrinkReceiveBuffer(unsigned int handle) {
    ASSERT_TRUE(platform::setReceiveBufferSize(toPlatformSocket(handle), 4096));
}

bool becomesReadable(unsigned int handle) {
    std::vector<platform::PollEntry> entries{{toPlatformSocket(handle), true, false, 0}};
    return platform::pollEntries(entries, 20000) == 1;
}

// Closes with a reset: the peer's pending send fails at once.
void resetConnection(unsigned int handle) {
    platform::setAbortiveClose(toPlatformSocket(handle));
    platform::closeSocketHandle(toPlatformSocket(handle));
}

}  // namespace

TEST(ClientSocketClass, ConnectsAndSendsOneFramePerMessage) {
    ClientAndPeer link;
    ASSERT_TRUE(link.client.isOpen());
    EXPECT_EQ(link.client.state, nsSocket::SOCKET_OPEN);
    EXPECT_EQ(link.client.lastError, 0);
    EXPECT_TRUE(link.client.write("INFO+ZPLOG_FILE+one"));
    EXPECT_TRUE(link.client.write("INFO+ZPLOG_FILE+two"));
    EXPECT_EQ(link.peer.receive(50), frame("INFO+ZPLOG_FILE+one") + frame("INFO+ZPLOG_FILE+two"));
    link.client.close();
}

TEST(ClientSocketClass, PortNumberIsCutToItsLowSixteenBits) {
    RawListener listener;
    nsSocket::Socket client("127.0.0.1", listener.port() + 65536);
    EXPECT_TRUE(client.isOpen());
    RawPeer peer(listener.accept());
    EXPECT_TRUE(client.write("x"));
    EXPECT_EQ(peer.receive(7), frame("x"));
    client.close();
}

TEST(ClientSocketClass, BadHostIsReportedAsBadAddress) {
    nsSocket::Socket client("no such host!", nettest::freeTcpPort());
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(client.state, nsSocket::SOCKET_BAD_ADDRESS);
}

TEST(ClientSocketClass, RefusedConnectionKeepsTheErrorNumber) {
    nsSocket::Socket client("127.0.0.1", nettest::freeTcpPort());
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(client.state, nsSocket::SOCKET_CLOSED);
    EXPECT_TRUE(platform::isConnectionRefused(client.lastError)) << client.lastError;
    // Every call on a client without a socket fails at once.
    EXPECT_FALSE(client.write("INFO+ZPLOG_FILE+nowhere"));
    int length = 0;
    EXPECT_FALSE(client.readMsgLen(length));
}

TEST(ClientSocketClass, CopyMovesTheHandleAndTheSourceSaysNothing) {
    RawListener listener;
    auto* source = new nsSocket::Socket("127.0.0.1", listener.port());
    RawPeer peer(listener.accept());

    nsSocket::Socket copy(*source);
    EXPECT_TRUE(copy.isOpen());
    EXPECT_EQ(copy.state, nsSocket::SOCKET_OPEN);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(source->state, nsSocket::SOCKET_CLOSED);
    EXPECT_EQ(source->lastError, 0);

    delete source;  // holds no socket: sends no goodbye, closes nothing
    EXPECT_TRUE(copy.write("from the copy"));
    EXPECT_EQ(peer.receive(19), frame("from the copy"));
    copy.close();
    std::string extra;
    EXPECT_TRUE(peer.waitForEndOfStream(&extra));
    EXPECT_EQ(extra, "");
}

TEST(ClientSocketClass, AssignmentClosesTheTargetWithoutGoodbyeThenTakesTheSource) {
    RawListener listener;
    nsSocket::Socket target("127.0.0.1", listener.port());
    RawPeer targetPeer(listener.accept());
    nsSocket::Socket source("127.0.0.1", listener.port());
    RawPeer sourcePeer(listener.accept());

    target = source;
    std::string sentToOldTarget;
    EXPECT_TRUE(targetPeer.waitForEndOfStream(&sentToOldTarget));
    EXPECT_EQ(sentToOldTarget, "");  // closed, and no "<QUIT>"
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(source.state, nsSocket::SOCKET_CLOSED);
    EXPECT_TRUE(target.write("moved"));
    EXPECT_EQ(sourcePeer.receive(11), frame("moved"));
    target.close();
}

TEST(ClientSocketClass, SelfAssignmentChangesNothing) {
    ClientAndPeer link;
    nsSocket::Socket& same = link.client;
    link.client = same;
    EXPECT_TRUE(link.client.isOpen());
    EXPECT_EQ(link.client.state, nsSocket::SOCKET_OPEN);
    EXPECT_TRUE(link.client.write("still here"));
    EXPECT_EQ(link.peer.receive(16), frame("still here"));
    link.client.close();
}

TEST(ClientSocketClass, DestructorSaysGoodbyeAndClosesAfterTheAcknowledgement) {
    RawListener listener;
    auto* client = new nsSocket::Socket("127.0.0.1", listener.port());
    RawPeer peer(listener.accept());
    auto closeTime = answerGoodbye(peer, "<ACK>");
    Clock::time_point start = Clock::now();
    delete client;
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
    // The client pauses 1000 ms after the acknowledgement before closing.
    EXPECT_GE(closeTime.get(), std::chrono::milliseconds(1000));
}

TEST(ClientSocketClass, ReplyWithoutAcknowledgementLeavesTheSocketOpen) {
    ClientAndPeer link;
    std::future<void> peerSide = std::async(std::launch::async, [&] {
        EXPECT_EQ(link.peer.receive(12), frame("<QUIT>"));
        EXPECT_TRUE(link.peer.send(frame("<NOPE>")));
    });
    link.client.gracefulClose();
    peerSide.get();
    EXPECT_TRUE(link.client.isOpen());
    link.client.close();
    EXPECT_TRUE(link.peer.waitForEndOfStream());
}

TEST(ClientSocketClass, SecondGracefulCloseDoesNothing) {
    ClientAndPeer link;
    auto closeTime = answerGoodbye(link.peer, "<ACK>");
    link.client.gracefulClose();
    closeTime.get();
    EXPECT_FALSE(link.client.isOpen());
    link.client.gracefulClose();
    EXPECT_FALSE(link.client.isOpen());
}

TEST(ClientSocketClass, PeerThatClosesMakesTheNextReadFailAndCloseTheClient) {
    ClientAndPeer link;
    link.peer.close();
    int length = 0;
    EXPECT_FALSE(link.client.readMsgLen(length));
    EXPECT_FALSE(link.client.isOpen());
    // The destructor finds nothing to say goodbye on.
}

TEST(ClientSocketClass, BodyTooLongForTheLengthFieldIsRefusedAndTheClientStaysOpen) {
    ClientAndPeer link;
    EXPECT_FALSE(link.client.write(std::string(1000000, 'x')));
    EXPECT_TRUE(link.client.isOpen());
    EXPECT_TRUE(link.client.write("after"));
    EXPECT_EQ(link.peer.receive(11), frame("after"));
    link.client.close();
}

TEST(ClientSocketClass, MessageThatMentionsQuitIsRefusedAndTheClientStaysOpen) {
    ClientAndPeer link;
    const char* bodies[] = {"INFO+ZPLOG_FILE+type <QUIT> to leave", "INFO+ZPLOG_FILE+<QUIT>",
                            "<QUIT><QUIT>", " <QUIT>"};
    for (const char* body : bodies) {
        EXPECT_FALSE(link.client.write(body)) << body;
        EXPECT_TRUE(link.client.isOpen()) << body;
    }
    EXPECT_TRUE(link.client.write("INFO+ZPLOG_FILE+after"));
    EXPECT_EQ(link.peer.receive(27), frame("INFO+ZPLOG_FILE+after"));
    link.client.close();
}

// A frame cut short by a failing connection is not reported as sent: the
// receiver would have read whatever followed as the rest of it.
TEST(ClientSocketClass, FrameCutShortIsAFailedWrite) {
    // Wine at times misses a reset that arrives while a blocking send waits
    // for room, and the send then never returns; Windows fails it.
    if (testsupport::runningUnderWine())
        GTEST_SKIP() << "wine may never end a blocking send when the peer resets";
    RawListener listener;
    nsSocket::Socket client("127.0.0.1", listener.port());
    ASSERT_TRUE(client.isOpen());
    unsigned int peer = listener.accept();
    shrinkSendBuffer(client.socket);
    shrinkReceiveBuffer(peer);
    std::future<bool> written = std::async(std::launch::async, [&client] {
        return client.write("INFO+ZPLOG_FILE+" + std::string(nsSocket::MAX_BODY_LENGTH - 16, 'x'));
    });
    // The first bytes have arrived and the rest cannot fit: the send is
    // stuck part-way when the peer resets the connection.
    ASSERT_TRUE(becomesReadable(peer));
    resetConnection(peer);
    EXPECT_FALSE(written.get());
    EXPECT_FALSE(client.isOpen());
}

TEST(ClientSocketClass, GoodbyeToAServerThatNeverAnswersGivesUp) {
    RawListener listener;
    auto* client = new nsSocket::Socket("127.0.0.1", listener.port());
    RawPeer peer(listener.accept());
    std::future<void> destroyed = std::async(std::launch::async, [client] { delete client; });
    EXPECT_EQ(peer.receive(12), frame("<QUIT>"));
    bool gaveUp = destroyed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Closing our side releases a client that would otherwise wait forever.
    if (!gaveUp) peer.close();
    destroyed.get();
    ASSERT_TRUE(gaveUp) << "the client still waited for the acknowledgement after 30 s";
    std::string extra;
    EXPECT_TRUE(peer.waitForEndOfStream(&extra));
    EXPECT_EQ(extra, "");
}
