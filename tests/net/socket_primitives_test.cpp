// The primitives and the wire frame over real TCP connections on 127.0.0.1.
#include "logmgr/socket_primitives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include "net_test_support.h"
#include "platform/socket_api.h"

using nettest::RawListener;
using nettest::RawPeer;

namespace {

// A connected pair: `client` made by connectSocket, `server` accepted.
struct Connection {
    // Members are built in declaration order, so the listener is bound before this body runs. The
    // connect completes against its backlog, so connect then accept can run on one thread. The
    // state filled in by connectSocket is not checked here.
    Connection() {
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        client = nsSocket::connectSocket("127.0.0.1", static_cast<unsigned short>(listener.port()),
                                         state);
        server.reset(new RawPeer(listener.accept()));
    }
    // Only the client handle is closed here; the accepted peer goes with its unique_ptr and the
    // listener with its own destructor.
    ~Connection() {
        if (client != nsSocket::NO_SOCKET) nsSocket::closeSocket(client);
    }
    RawListener listener;
    unsigned int client = nsSocket::NO_SOCKET;
    std::unique_ptr<RawPeer> server;
};

}  // namespace

// A frame is a six-character length field, right-aligned with spaces, then the body. For a body of
// 5 this is "     5" plus five bytes, 11 in all. write returns the whole frame length, 6 + body
// size, and 999999 is the largest body whose length still fits six digits.
TEST(FrameWriting, LengthFieldIsSixCharactersRightAligned) {
    struct Case {
        std::size_t bodySize;
        const char* field;
    } cases[] = {{5, "     5"}, {0, "     0"}, {123456, "123456"}, {999999, "999999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodySize);
        // Each case gets its own connection, so bytes left over from one case cannot shift the
        // next one's frame.
        Connection link;
        std::string body(c.bodySize, 'x');
        std::string received;
        // The peer reads while the writer sends, so large frames need no
        // room in the socket buffers.
        std::thread reader([&] { received = link.server->receive(6 + c.bodySize); });
        EXPECT_EQ(nsSocket::write(link.client, body), static_cast<int>(6 + c.bodySize));
        // The join comes before the check so the reader's assignment to received is complete when
        // it is compared.
        reader.join();
        EXPECT_EQ(received, std::string(c.field) + body);
    }
}

TEST(FrameWriting, AcknowledgementTravelsAsElevenBytes) {
    Connection link;
    // "<ACK>" is 5 bytes, so the frame is 6 + 5 = 11.
    EXPECT_EQ(nsSocket::write(link.client, "<ACK>"), 11);
    EXPECT_EQ(link.server->receive(11), "     5<ACK>");
}

TEST(FrameWriting, BodyOfAMillionBytesIsRefusedAndNothingIsSent) {
    Connection link;
    // A length of 1000000 needs seven digits and cannot fit the six-character field, so write
    // returns -1.
    EXPECT_EQ(nsSocket::write(link.client, std::string(1000000, 'x')), -1);
    // The stream is untouched: the next frame is the first thing that arrives.
    EXPECT_EQ(nsSocket::write(link.client, "next"), 10);
    EXPECT_EQ(link.server->receive(10), "     4next");
}

// The field is parsed by atoi rules: leading whitespace (tab and newline too) is skipped, an
// optional sign is taken, and digits are read up to the first non-digit. So "12ab  " gives 12, "
// -7 " gives -7 and "abcdef" gives 0. readMsgLen returns the 6 bytes consumed whatever the value,
// so one connection serves every case. parseLengthField must agree with it on the same text.
TEST(FrameReading, LengthFieldIsReadAsAtoiReadsIt) {
    struct Case {
        const char* field;
        int length;
    } cases[] = {{"     7", 7}, {"000007", 7}, {"+7    ", 7},    {"12ab  ", 12},    {"   -7 ", -7},
                 {"abcdef", 0}, {"      ", 0}, {"\t\n  42", 42}, {"999999", 999999}};
    Connection link;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(link.server->send(c.field));
        int length = -1;
        EXPECT_EQ(nsSocket::readMsgLen(link.client, length), 6);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(nsSocket::parseLengthField(c.field), c.length);
    }
}

TEST(FrameReading, LengthFieldArrivingInPiecesIsReassembled) {
    Connection link;
    // Three 2-byte sends from another thread; readMsgLen keeps reading until it holds six bytes,
    // here "    31", which parses to 31.
    std::thread sender([&] {
        link.server->send("  ");
        link.server->send("  ");
        link.server->send("31");
    });
    int length = 0;
    EXPECT_EQ(nsSocket::readMsgLen(link.client, length), 6);
    EXPECT_EQ(length, 31);
    sender.join();
}

TEST(FrameReading, PeerClosingInsideTheLengthFieldReadsAsClosed) {
    Connection link;
    link.server->send("  1");
    // Only three of the six field bytes arrive before the close.
    link.server->close();
    int length = 99;
    EXPECT_EQ(nsSocket::readMsgLen(link.client, length), 0);
    // The old 99 is overwritten with 0, so a caller cannot mistake a stale value for a length.
    EXPECT_EQ(length, 0);
}

TEST(FrameReading, BodyIsCutAtItsFirstZeroByteButFullyConsumed) {
    Connection link;
    link.server->send(std::string("ab\0cd", 5) + "next");
    std::string body = "unchanged";
    // The return counts all 5 bytes consumed, but the string stops at the zero byte and becomes
    // "ab". The next read then starts at "next", which shows "cd" was taken off the stream.
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 5), 5);
    EXPECT_EQ(body, "ab");
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 4), 4);
    EXPECT_EQ(body, "next");
}

TEST(FrameReading, ZeroLengthBodyReadsAsClosed) {
    Connection link;
    std::string body = "unchanged";
    // A zero length returns 0, the same as a closed peer, and the body is not assigned.
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 0), 0);
    EXPECT_EQ(body, "unchanged");
}

TEST(FrameReading, NegativeOrOversizedLengthIsAnErrorWithoutReading) {
    Connection link;
    link.server->send("kept");
    std::string body = "unchanged";
    // Both bad lengths return -1 before anything is read: "kept" is still whole for the read of 4
    // below.
    EXPECT_EQ(nsSocket::readMsg(link.client, body, -7), -1);
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 1000000), -1);
    EXPECT_EQ(body, "unchanged");
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 4), 4);
    EXPECT_EQ(body, "kept");
}

TEST(FrameReading, PeerClosingInsideTheBodyLeavesTheBodyUnchanged) {
    Connection link;
    link.server->send("abc");
    link.server->close();
    std::string body = "unchanged";
    // Three of ten bytes arrive, then the close: the return is 0 and the partial "abc" is not
    // stored.
    EXPECT_EQ(nsSocket::readMsg(link.client, body, 10), 0);
    EXPECT_EQ(body, "unchanged");
}

TEST(PortProbe, FreePortIsOpenAndTakenPortIsNot) {
    RawListener listener;
    // isPortOpen is true when the port is free and false when it is taken.
    EXPECT_FALSE(nsSocket::isPortOpen(listener.port()));
    // Only the low 16 bits name the TCP port.
    EXPECT_FALSE(nsSocket::isPortOpen(listener.port() + 65536));
    EXPECT_TRUE(nsSocket::isPortOpen(nettest::freeTcpPort()));
}

// The text fails both as a dotted address and as a name lookup, which is what sets
// SOCKET_BAD_ADDRESS.
TEST(Connecting, HostThatIsNeitherANameNorAnAddressIsABadAddress) {
    nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
    EXPECT_EQ(nsSocket::connectSocket("no such host!", 80, state), nsSocket::NO_SOCKET);
    EXPECT_EQ(state, nsSocket::SOCKET_BAD_ADDRESS);
}

TEST(Connecting, RefusedConnectionLeavesTheStateAsItWas) {
    nsSocket::SocketState state = nsSocket::SOCKET_OPEN;
    int port = nettest::freeTcpPort();
    EXPECT_EQ(nsSocket::connectSocket("127.0.0.1", static_cast<unsigned short>(port), state),
              nsSocket::NO_SOCKET);
    // A refusal does not reset the state, so callers must test the returned handle, not the state
    // alone.
    EXPECT_EQ(state, nsSocket::SOCKET_OPEN);
}

// A socket bound to the very port it connects to, with no listener there,
// meets itself: the way a client whose system picks the service's free port
// as its local port would. That is no connection to a service.
TEST(Connecting, ConnectionToItselfCountsAsRefused) {
    namespace platform = logmgr::platform;
    std::uint32_t loopback = 0;
    ASSERT_TRUE(platform::parseIPv4Address("127.0.0.1", loopback));
    int port = nettest::freeTcpPort();
    int fd = platform::createTcpSocket();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(platform::bindToAddress(fd, loopback, static_cast<unsigned short>(port)));
    // With no listener on the port, the socket's connect reaches its own bound address. The
    // platform layer must report this as a failed connect whose error counts as refused.
    EXPECT_FALSE(platform::connectTo(fd, loopback, static_cast<unsigned short>(port)));
    EXPECT_TRUE(platform::isConnectionRefused(platform::lastError())) << platform::lastError();
    platform::closeSocketHandle(fd);
}

TEST(Connecting, DottedAndNamedHostsBothConnect) {
    RawListener listener;
    // The three host spellings must all reach the same loopback listener.
    for (const char* host : {"127.0.0.1", "localhost", "127.1"}) {
        SCOPED_TRACE(host);
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        unsigned int handle =
            nsSocket::connectSocket(host, static_cast<unsigned short>(listener.port()), state);
        ASSERT_NE(handle, nsSocket::NO_SOCKET);
        EXPECT_EQ(state, nsSocket::SOCKET_OPEN);
        // Each connection is accepted in its own pass, so the backlog never holds more than one.
        RawPeer accepted(listener.accept());
        // "hi" is 2 bytes, so the frame is 6 + 2 = 8; closeSocket reports success as 0.
        EXPECT_EQ(nsSocket::write(handle, "hi"), 8);
        EXPECT_EQ(accepted.receive(8), "     2hi");
        EXPECT_EQ(nsSocket::closeSocket(handle), 0);
    }
}

TEST(Listening, OpenSocketListensOnEveryInterfaceAndRefusesATakenPort) {
    RawListener taken;
    nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
    EXPECT_EQ(nsSocket::openSocket(static_cast<unsigned short>(taken.port()), state),
              nsSocket::NO_SOCKET);
    // A failed open leaves the state SOCKET_CLOSED.
    EXPECT_EQ(state, nsSocket::SOCKET_CLOSED);

    int port = nettest::freeTcpPort();
    unsigned int listener = nsSocket::openSocket(static_cast<unsigned short>(port), state);
    ASSERT_NE(listener, nsSocket::NO_SOCKET);
    EXPECT_EQ(state, nsSocket::SOCKET_OPEN);
    RawPeer client(port);
    ASSERT_TRUE(client.isOpen());
    // acceptSocket must not touch its state argument. It starts as SOCKET_BAD_ADDRESS so that any
    // write to it would show.
    nsSocket::SocketState untouched = nsSocket::SOCKET_BAD_ADDRESS;
    unsigned int accepted = nsSocket::acceptSocket(listener, untouched);
    EXPECT_NE(accepted, nsSocket::NO_SOCKET);
    EXPECT_EQ(untouched, nsSocket::SOCKET_BAD_ADDRESS);
    EXPECT_EQ(nsSocket::closeSocket(accepted), 0);
    EXPECT_EQ(nsSocket::closeSocket(listener), 0);
}
