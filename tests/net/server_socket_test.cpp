// The log server and its client connections over real TCP: framing edge
// cases, the message grammar, the goodbye, hostile input and shutdown.
// Records are read where they land, in the queue manager's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"
#include "net_test_support.h"
#include "platform/socket_api.h"

using nettest::fileMessage;
using nettest::frame;
using nettest::message;
using nettest::RawPeer;
using nettest::ServerHarness;

namespace {

using Clock = std::chrono::steady_clock;

// Fixture that gives each test its own running server through ServerHarness. Records are read from
// the queue manager's queue, and diagnostics are read from the server's debug output. Tests send
// frames through RawPeer, where each frame is a six-character length field followed by the body.
class LogServer : public ::testing::Test {
protected:
    // Sends a probe through a fresh connection and waits for its record:
    // proof that the server still serves.
    void expectStillServing(const std::string& marker) {
        // A new connection is used so that the probe also shows the server still accepts
        // connections, not only that it still reads from old ones.
        RawPeer probe(harness.port);
        ASSERT_TRUE(probe.send(frame(fileMessage(marker))));
        // Waits for exactly one record that starts with the marker. A dropped or stuck server
        // makes this fail, not hang.
        EXPECT_TRUE(harness.waitForMessages(marker, 1)) << marker;
    }

    // Built fresh for every TEST_F, so no records, diagnostics or connections carry over between
    // tests.
    ServerHarness harness;
};

}  // namespace

TEST_F(LogServer, ListensAndSaysSoInItsDiagnostics) {
    // The server has to be open and listening on the port the harness chose before any client
    // connects.
    EXPECT_TRUE(harness.server->isOpen());
    EXPECT_TRUE(harness.server->listening);
    EXPECT_EQ(harness.server->port, harness.port);
    // The construction diagnostic must appear exactly once. A second line would mean the server
    // was set up twice.
    EXPECT_EQ(
        harness.countDiagnostic("LogMgr:DEBUG ServerSocket() - Pointer Initialization Successful"),
        1);
    // The probe body is the 16-character "INFO+ZPLOG_FILE+" prefix plus "hello", so the server
    // logs MSGSize = 21 for it.
    expectStillServing("hello");
    EXPECT_TRUE(harness.waitForDiagnostic("LogMgr:DEBUG " LOGMGR_TAG_SERVING
                                          ": Accepted a new client...\n"));
    // Matched as a substring because the text in front of it names the descriptor.
    EXPECT_TRUE(harness.waitForDiagnostic("became readable, handling it"));
    EXPECT_TRUE(harness.waitForDiagnostic("LogMgr:DEBUG ClientSocket::readData(): MSGSize = 21\n"));
}

TEST_F(LogServer, LengthFieldsThatFrameABodyAreHonoured) {
    // Every spelling the receiver reads as the same length.
    std::string body = fileMessage("len-ok");
    // For a 22-byte body ("INFO+ZPLOG_FILE+len-ok"), size is "22". The three fields become
    // "000022", "+00022" and "22    ", and all of them are six characters wide.
    std::string size = std::to_string(body.size());
    std::string zeroPadded = std::string(6 - size.size(), '0') + size;
    std::string plusSigned = "+" + std::string(5 - size.size(), '0') + size;
    std::string leftAligned = size + std::string(6 - size.size(), ' ');
    RawPeer peer(harness.port);
    // All three frames go through one connection, back to back, so each field must be parsed
    // correctly for the next frame to line up.
    for (const std::string& field : {zeroPadded, plusSigned, leftAligned})
        ASSERT_TRUE(peer.send(field + body));
    // A body with a zero byte ends there, and the stream stays in step.
    std::string withZero = fileMessage("len-ok cut") + std::string(1, '\0') + "hidden";
    ASSERT_TRUE(peer.send(frame(withZero) + frame(fileMessage("len-ok after zero"))));
    // The largest body a frame can carry.
    std::string largest = fileMessage("len-ok large ");
    // The body is padded to 999999 bytes, the most a six-digit length field can state.
    largest += std::string(999999 - largest.size(), 'L');
    ASSERT_TRUE(peer.send(frame(largest)));

    // Six records must arrive: three from the length spellings, the cut one, the one after the
    // zero, and the large one.
    ASSERT_TRUE(harness.waitForMessages("len-ok", 6));
    std::vector<std::string> got = harness.messagesStartingWith("len-ok");
    EXPECT_EQ(got[0], "len-ok");
    EXPECT_EQ(got[1], "len-ok");
    EXPECT_EQ(got[2], "len-ok");
    EXPECT_EQ(got[3], "len-ok cut");
    EXPECT_EQ(got[4], "len-ok after zero");
    // The large record's text is the body less the 16-byte level and target prefix, so 999983
    // bytes.
    EXPECT_EQ(got[5].size(), 999999 - std::string("INFO+ZPLOG_FILE+").size());
    // Everything after "len-ok large " must be padding, so no bytes were lost or reordered across
    // the many reads a megabyte frame needs.
    EXPECT_EQ(got[5].find_first_not_of('L', std::string("len-ok large ").size()),
              std::string::npos);
    // None of these frames may have made the server drop the connection.
    EXPECT_TRUE(peer.isOpen());
}

TEST_F(LogServer, ConnectionGivesBackTheMemoryOfALargeFrameOnceHandled) {
    RawPeer peer(harness.port);
    std::string largest = fileMessage("mem large ");
    // A full-size body is used so that the receive buffer has to grow to about a megabyte while it
    // handles it.
    largest += std::string(999999 - largest.size(), 'M');
    // Part of a next frame follows: only (what has arrived of) that part is kept.
    const std::string partial = "    40INFO+ZPLOG_FILE+mem partial";
    ASSERT_TRUE(peer.send(frame(largest) + frame(fileMessage("mem small")) + partial));
    ASSERT_TRUE(harness.waitForMessages("mem small", 1));
    // Serving is stopped before the server's client list is inspected, so the test does not read
    // the buffer while the serving loop changes it.
    harness.stopServing();
    ASSERT_EQ(harness.server->clients.size(), 1u);
    const std::string& kept = harness.server->clients[0].receiveBuffer;
    // The kept bytes must be a prefix of the partial frame. How much has arrived may vary, but
    // nothing of the finished frames may remain.
    EXPECT_EQ(partial.compare(0, kept.size(), kept), 0) << kept;
    // A thousand idle connections must not hold a megabyte each.
    EXPECT_LE(kept.capacity(), 256u * 1024u);
}

// Each case is a six-byte length field that cannot frame a body. The expected diagnostic names the
// field, with non-printable bytes shown as '?'.
TEST_F(LogServer, LengthFieldsThatFrameNoBodyEndOnlyTheirConnection) {
    struct Case {
        std::string field;
        const char* diagnostic;
    } cases[] = {
        {"     0",
         "LogMgr:WARN ClientSocket::readData(): call to readMsg() returned 0, socket client "
         "closed"},
        {"abcdef",
         "LogMgr:WARN ClientSocket::readData(): Invalid length field [abcdef] (not a number), "
         "closing"},
        {"      ",
         "LogMgr:WARN ClientSocket::readData(): Invalid length field [      ] (not a number), "
         "closing"},
        {"   -12",
         "LogMgr:WARN ClientSocket::readData(): Invalid length field [   -12] (negative), closing"},
        {"-99999",
         "LogMgr:WARN ClientSocket::readData(): Invalid length field [-99999] (negative), closing"},
        {std::string("\x01\x02zz\0q", 6), "Invalid length field [??zz?q] (not a number)"},
    };
    // The counter gives each case its own marker, so records from earlier cases do not count
    // toward later ones.
    int n = 0;
    for (const Case& c : cases) {
        std::string marker = "bad-" + std::to_string(n++);
        SCOPED_TRACE(marker);
        // A new connection per case is needed because each bad field ends the connection it
        // arrives on.
        RawPeer peer(harness.port);
        // The frame before the bad field is still handled; what follows it is not.
        ASSERT_TRUE(peer.send(frame(fileMessage(marker + " before")) + c.field +
                              fileMessage(marker + " after")));
        std::string extra;
        // The server closes the connection and sends nothing first. The extra bytes received
        // before end of stream must therefore be empty.
        EXPECT_TRUE(peer.waitForEndOfStream(&extra));
        EXPECT_EQ(extra, "");
        EXPECT_TRUE(harness.waitForDiagnostic(c.diagnostic));
        // Only the frame before the bad field is recorded. The body that follows the field is
        // never read as a frame.
        EXPECT_EQ(harness.messagesStartingWith(marker),
                  std::vector<std::string>{marker + " before"});
        // Each case ends with a probe, so a bad field must not stop the server from accepting and
        // serving others.
        expectStillServing(marker + "-probe");
    }
    // The zero-length case reaches the body read with a size of 0 before the connection is closed.
    EXPECT_GE(harness.countDiagnostic("LogMgr:DEBUG ClientSocket::readData(): MSGSize = 0"), 1);
}

TEST_F(LogServer, FrameSentByteByByteWithPausesArrivesWhole) {
    RawPeer peer(harness.port);
    // Two frames with different levels and targets, so the second record also shows that parsing
    // went on correctly after the first.
    std::string bytes =
        frame(fileMessage("slow one")) + frame(message("DEBUG", "ZPLOG_SYSLOG", "slow two"));
    for (char byte : bytes) {
        // Each send carries a single byte, and the 2 ms pauses make it likely the server sees one
        // byte per read, so frames must be rebuilt across many reads.
        ASSERT_TRUE(peer.send(std::string(1, byte)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(harness.waitForMessages("slow", 2));
    std::vector<InternalLogObj> records = harness.records();
    // Exactly two records, so no partial frame was ever handled as a whole one.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].getMessage(), "slow one");
    EXPECT_EQ(records[1].getMessage(), "slow two");
    EXPECT_EQ(records[1].getSeverity(), nsCLog::SEVERITY_DEBUG);
    EXPECT_EQ(records[1].getTarget(), nsCLog::TARGET_SYSLOG);
}

TEST_F(LogServer, ManyFramesInOneSendAllArriveInOrder) {
    // Two thousand frames in one send arrive in large reads that end mid-frame, so the buffer has
    // to carry leftovers from read to read.
    const int count = 2000;
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += frame(fileMessage("batch " + std::to_string(i)));
    RawPeer peer(harness.port);
    ASSERT_TRUE(peer.send(bytes));
    ASSERT_TRUE(harness.waitForMessages("batch ", count));
    std::vector<std::string> got = harness.messagesStartingWith("batch ");
    ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
    // Records keep send order; any swap or loss shows up at its index.
    for (int i = 0; i < count; ++i) EXPECT_EQ(got[i], "batch " + std::to_string(i));
}

// Each case is one body, whether it should be queued, and the severity, target and text it should
// give.
TEST_F(LogServer, MessageGrammar) {
    struct Case {
        std::string body;
        bool queued;
        nsCLog::eSeverity severity;
        nsCLog::eTarget target;
        std::string text;
    } cases[] = {
        {"INFO+ZPLOG_FILE+g1 a+b+c", true, nsCLog::SEVERITY_INFO, nsCLog::TARGET_FILE, "g1 a+b+c"},
        {"ZPLOG_WARN+ZPLOG_SYSLOG+g2", true, nsCLog::SEVERITY_WARN, nsCLog::TARGET_SYSLOG, "g2"},
        {"warning+ZPLOG_FILE+g3", true, nsCLog::SEVERITY_WARN, nsCLog::TARGET_FILE, "g3"},
        {"fatal+ZPLOG_FILE+g4", true, nsCLog::SEVERITY_FATAL, nsCLog::TARGET_FILE, "g4"},
        // Unknown keywords are not rejected: they take the conversions' fallbacks.
        {"Warn+ZPLOG_FILE+g5", true, nsCLog::kUnknownLevelFallback, nsCLog::TARGET_FILE, "g5"},
        {"ERROR+zplog_syslog+g6", true, nsCLog::SEVERITY_ERROR, nsCLog::kUnknownTargetFallback,
         "g6"},
        {" INFO+ZPLOG_SYSLOG+g7", true, nsCLog::kUnknownLevelFallback, nsCLog::TARGET_SYSLOG, "g7"},
        {"DEBUG++g8 empty target", true, nsCLog::SEVERITY_DEBUG, nsCLog::kUnknownTargetFallback,
         "g8 empty target"},
        {"INFO+ZPLOG_FILE+", true, nsCLog::SEVERITY_INFO, nsCLog::TARGET_FILE, ""},
        {"INFO+ZPLOG_FILE", false, nsCLog::SEVERITY_INFO, nsCLog::TARGET_FILE, ""},
        {"g11 no separator at all", false, nsCLog::SEVERITY_INFO, nsCLog::TARGET_FILE, ""},
    };
    RawPeer peer(harness.port);
    // Pointers to the queued cases only, in send order, so they can be paired index by index with
    // the records. Dropped bodies leave no gap.
    std::vector<const Case*> queued;
    for (const Case& c : cases) {
        // All bodies go over one connection, so a malformed body must not end it.
        ASSERT_TRUE(peer.send(frame(c.body)));
        if (c.queued) queued.push_back(&c);
    }
    // Malformed bodies are dropped but the connection goes on.
    ASSERT_TRUE(peer.send(frame(fileMessage("grammar end"))));
    // The marker frame is sent last, so once it is queued every earlier frame has been handled.
    ASSERT_TRUE(harness.waitForMessages("grammar end", 1));

    std::vector<InternalLogObj> records = harness.records();
    // One extra record, the marker, beyond the queued cases.
    ASSERT_EQ(records.size(), queued.size() + 1);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(queued[i]->body);
        // A text like "g1 a+b+c" shows that only the first two '+' split the body; later '+' signs
        // stay in the message.
        EXPECT_EQ(records[i].getSeverity(), queued[i]->severity);
        EXPECT_EQ(records[i].getTarget(), queued[i]->target);
        EXPECT_EQ(records[i].getMessage(), queued[i]->text);
    }
    // A body with one '+' has a level but no target and message part, so it is rejected with this
    // diagnostic, exactly once.
    EXPECT_EQ(harness.countDiagnostic("LogMgr:ERROR ClientSocket::convertToLogObj() - Invalid "
                                      "Target & Msg field [INFO+ZPLOG_FILE]"),
              1);
    // A body with no '+' at all is rejected as an invalid level field.
    EXPECT_EQ(harness.countDiagnostic("LogMgr:ERROR ClientSocket::convertToLogObj() - Invalid "
                                      "Level field [g11 no separator at all]"),
              1);
    // Both rejected bodies left the connection open.
    EXPECT_TRUE(peer.isOpen());
}

// Each case gives a level keyword, the text sent and the text expected after the server's
// line-feed handling. The DEBUG and ZPLOG_DEBUG cases expect different treatment.
TEST_F(LogServer, LineFeedsBecomeBlanksExceptTheFirstOnesOfDebugText) {
    struct Case {
        const char* level;
        std::string text;
        std::string expected;
    } cases[] = {
        {"DEBUG", "lf1 a\nb\nc", "lf1 a\nb c"},
        {"INFO", "lf2 a\nb\nc", "lf2 a b c"},
        {"ZPLOG_DEBUG", "lf3 one\n", "lf3 one "},
        {"WARN", "lf4 x\r\ny\n", "lf4 x\r y "},
        {"DEBUG", "lf5 no line feed", "lf5 no line feed"},
    };
    // One connection is used for every case, so records come back in the order of the cases.
    RawPeer peer(harness.port);
    for (const Case& c : cases)
        ASSERT_TRUE(peer.send(frame(message(c.level, "ZPLOG_FILE", c.text))));
    ASSERT_TRUE(harness.waitForMessages("lf", 5));
    std::vector<std::string> got = harness.messagesStartingWith("lf");
    // The texts are matched by position. The WARN case also shows that a carriage return is left
    // as it is.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected);
}

TEST_F(LogServer, QuitIsAcknowledgedAndClosedAfterTheDelayWhileOthersAreServed) {
    // Two connections are open at once, so the test can check that one waiting for its close does
    // not hold up the other.
    RawPeer quitting(harness.port);
    RawPeer other(harness.port);
    ASSERT_TRUE(other.send(frame(fileMessage("other 0"))));
    // The other connection is known to be served before the goodbye starts.
    ASSERT_TRUE(harness.waitForMessages("other 0", 1));

    ASSERT_TRUE(quitting.send(frame("<QUIT>")));
    // The reply is a frame of 11 bytes: a six-character field holding 5, then the five bytes of
    // "<ACK>".
    EXPECT_EQ(quitting.receive(11), "     5<ACK>");
    // The close delay is measured from here.
    Clock::time_point acknowledged = Clock::now();

    // The other connection is served while the quitting one waits for its close.
    ASSERT_TRUE(other.send(frame(fileMessage("other 1"))));
    // The other connection is served during the quitting one's delay, not after it.
    ASSERT_TRUE(harness.waitForMessages("other 1", 1));
    Clock::time_point otherServed = Clock::now();

    std::string extra;
    // The server closes the quitting connection without sending anything beyond the
    // acknowledgement.
    ASSERT_TRUE(quitting.waitForEndOfStream(&extra));
    Clock::time_point closed = Clock::now();
    EXPECT_EQ(extra, "");
    // The server counts the delay from its send of the <ACK>, this test from
    // its receipt, which can come milliseconds later (seen under wine): the
    // close must not come before the delay less that transit.
    const std::chrono::milliseconds kTransit(50);
    // With the delay in ACK_CLOSE_DELAY_MILLIS, the close may come at most kTransit earlier than
    // that, as seen here, and never sooner.
    EXPECT_GE(closed - acknowledged,
              std::chrono::milliseconds(ServerSocket::ACK_CLOSE_DELAY_MILLIS) - kTransit);
    // The other connection was served before the delayed close, so the wait does not block the
    // serving loop.
    EXPECT_LT(otherServed, closed);

    // The goodbye and its acknowledgement each appear exactly once in the diagnostics.
    EXPECT_EQ(
        harness.countDiagnostic("LogMgr:DEBUG ClientSocket::readData() - Got a <QUIT> from client"),
        1);
    EXPECT_EQ(harness.countDiagnostic(
                  "LogMgr:DEBUG ClientSocket::writeData(): Successfully sent an <ACK>"),
              1);
    // The acknowledgement is sent when the connection becomes writeable, and the close is logged
    // after it.
    EXPECT_TRUE(harness.waitForDiagnostic("became writeable, handling it"));
    EXPECT_TRUE(harness.waitForDiagnostic("successfully closed"));
    // The other connection is still open and served.
    ASSERT_TRUE(other.send(frame(fileMessage("other 2"))));
    // The other connection still works after the quitting one has gone.
    EXPECT_TRUE(harness.waitForMessages("other 2", 1));
}

// "<QUIT>" anywhere in a frame's text makes it a goodbye.
TEST_F(LogServer, TextContainingQuitIsAQuitRequestAndNothingAfterItIsRead) {
    RawPeer peer(harness.port);
    // Two frames in one send: the one with "<QUIT>" and a frame after it, which must be ignored.
    ASSERT_TRUE(
        peer.send(frame(fileMessage("please <QUIT> now")) + frame(fileMessage("after quit"))));
    // The goodbye is acknowledged exactly as a bare "<QUIT>" frame would be.
    EXPECT_EQ(peer.receive(11), "     5<ACK>");
    EXPECT_TRUE(peer.waitForEndOfStream());
    expectStillServing("probe");
    // The frame carrying the goodbye is not queued as a record.
    EXPECT_TRUE(harness.messagesStartingWith("please").empty());
    // Bytes that come after the goodbye are not read as frames.
    EXPECT_TRUE(harness.messagesStartingWith("after").empty());
}

TEST_F(LogServer, HalfClosedClientIsStillHeardAndAnswered) {
    // The test connects by hand so it holds the descriptor and can shut down just the sending
    // side.
    std::uint32_t loopback = 0;
    ASSERT_TRUE(logmgr::platform::resolveIPv4("127.0.0.1", loopback));
    struct Case {
        std::string last;
        bool acknowledged;
    } cases[] = {{frame(fileMessage("half-0 last")), false}, {frame("<QUIT>"), true}};
    int n = 0;
    for (const Case& c : cases) {
        std::string marker = "half-" + std::to_string(n++);
        SCOPED_TRACE(marker);
        int fd = logmgr::platform::createTcpSocket();
        // RawPeer is built on the descriptor made here, and the test connects that descriptor
        // itself.
        RawPeer peer(static_cast<unsigned int>(fd));
        ASSERT_TRUE(
            logmgr::platform::connectTo(fd, loopback, static_cast<unsigned short>(harness.port)));
        // The client stops sending right after its last frame.
        ASSERT_TRUE(peer.send(frame(fileMessage(marker + " first")) + c.last));
        // After this the server sees end of stream, but can still write to the client.
        ASSERT_TRUE(logmgr::platform::shutdownSending(fd));
        std::string reply;
        // The server closes its end once it has handled everything, so the wait ends. Whatever it
        // sent first is collected in reply.
        EXPECT_TRUE(peer.waitForEndOfStream(&reply));
        EXPECT_EQ(reply, c.acknowledged ? "     5<ACK>" : "");
        std::vector<std::string> expected{marker + " first"};
        // Without a goodbye, the last frame is still recorded even though end of stream follows it
        // at once.
        if (!c.acknowledged) expected.push_back(marker + " last");
        EXPECT_EQ(harness.messagesStartingWith(marker), expected);
    }
}

// The real client class is used against the real server, so both sides of the goodbye exchange
// must agree.
TEST_F(LogServer, ClientClassGoodbyeCompletesAgainstTheServer) {
    nsSocket::Socket client("127.0.0.1", harness.port);
    ASSERT_TRUE(client.write(fileMessage("class says hi")));
    client.gracefulClose();
    // gracefulClose leaves the client open unless the acknowledgement arrived, so a closed client
    // shows the goodbye completed.
    EXPECT_FALSE(client.isOpen());  // closed because the "<ACK>" came
    EXPECT_EQ(harness.messagesStartingWith("class"), std::vector<std::string>{"class says hi"});
}

// Each case sends a whole frame and then part of the next one before the peer closes. The
// diagnostic shows whether the length field or the body was cut short.
TEST_F(LogServer, ClientVanishingMidFrameLosesOnlyThatFrame) {
    struct Case {
        std::string partial;
        const char* diagnostic;
    } cases[] = {
        {"   ",
         "LogMgr:WARN ClientSocket::readData(): call to readMsgLen() returned 0, socket client "
         "closed"},
        {"    40INFO+ZPLOG_FILE+vanish",
         "LogMgr:WARN ClientSocket::readData(): call to readMsg() returned 0, socket client "
         "closed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string marker = "vanish-" + std::to_string(n++);
        SCOPED_TRACE(marker);
        {
            RawPeer peer(harness.port);
            // The peer is destroyed at the end of this block, closing the connection right after
            // the partial bytes.
            ASSERT_TRUE(peer.send(frame(fileMessage(marker + " whole")) + c.partial));
        }
        // Three bytes of a six-byte field end the connection in the length read. A full field with
        // a short body ends it in the body read.
        EXPECT_TRUE(harness.waitForDiagnostic(c.diagnostic));
        expectStillServing(marker + " probe");
        // Only the whole frame and the probe are recorded, so the cut frame is dropped without
        // touching other records.
        EXPECT_EQ(harness.messagesStartingWith(marker),
                  (std::vector<std::string>{marker + " whole", marker + " probe"}));
    }
    // A peer that closes cleanly leaves no pending error to report.
    EXPECT_EQ(harness.countDiagnostic("Encountered an error with client socket"), 0);
}

TEST_F(LogServer, WakeEndsTheWaitWellBeforeThePollInterval) {
    // stopServing runs on another thread so the wait can be timed.
    auto stopped = std::async(std::launch::async, [&] { harness.stopServing(); });
    // SERVER_SELECT_POLL_INTERVAL is in seconds. Finishing two seconds before it shows the stop
    // wakes the serving loop, not its poll timeout.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(ServerSocket::SERVER_SELECT_POLL_INTERVAL - 2)),
              std::future_status::ready);
    stopped.get();
}

// Frames sent after serving stops are still handled when the server closes.
TEST_F(LogServer, CloseHandlesTheFramesClientsSentBeforeTheStop) {
    RawPeer peer(harness.port);
    ASSERT_TRUE(peer.send(frame(fileMessage("early"))));
    ASSERT_TRUE(harness.waitForMessages("early", 1));
    // Serving stops, but the connection stays open, so later frames pile up in it.
    harness.stopServing();

    // Sent while nobody serves: the frames wait in the connection.
    ASSERT_TRUE(
        peer.send(frame(fileMessage("late 1")) + frame(fileMessage("late 2")) + "    30INFO+part"));
    // close reads the two whole frames that piled up, queues them, and then closes every
    // connection and the listener.
    harness.server->close();
    EXPECT_EQ(harness.messagesStartingWith("late"), (std::vector<std::string>{"late 1", "late 2"}));
    EXPECT_FALSE(harness.server->isOpen());
    EXPECT_FALSE(harness.server->listening);
    // No connection is kept after close.
    EXPECT_TRUE(harness.server->clients.empty());
    EXPECT_TRUE(peer.waitForEndOfStream());

    // A second close on a closed server is allowed.
    harness.server->close();
    // The second close logs its exit but not its entry, giving one entry and two exits.
    EXPECT_EQ(harness.countDiagnostic("LogMgr:DEBUG Enter: ServerSocket::close()"), 1);
    EXPECT_EQ(harness.countDiagnostic("LogMgr:DEBUG Exit: ServerSocket::close()"), 2);
}

TEST(LogServerLimits, ConnectionBeyondTheLimitWaitsAndIsServedWhenAPlaceFreesUp) {
    // Diagnostics on, and a limit of three served connections.
    ServerHarness harness(true, 3);
    std::vector<std::unique_ptr<RawPeer>> admitted;
    for (int i = 0; i < 3; ++i) {
        admitted.emplace_back(new RawPeer(harness.port));
        std::string marker = "admitted " + std::to_string(i);
        ASSERT_TRUE(admitted.back()->send(frame(fileMessage(marker))));
        // Each admitted connection is known to be served before the next one connects, so the
        // fourth is the only one beyond the limit.
        ASSERT_TRUE(harness.waitForMessages(marker, 1));
    }
    // Connected by the kernel, but left in the backlog: its frame waits there.
    RawPeer waiting(harness.port);
    ASSERT_TRUE(waiting.send(frame(fileMessage("waiting"))));
    // The limit warning shows the fourth connection was not accepted.
    EXPECT_TRUE(
        harness.waitForDiagnostic("LogMgr:WARN " LOGMGR_TAG_SERVING
                                  ": Limit of 3 client connections reached, new connections wait "
                                  "until one ends"));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(admitted[i]->send(frame(fileMessage("again " + std::to_string(i)))));
    // The admitted connections are still served while one waits, and the waiting frame is still
    // not read.
    EXPECT_TRUE(harness.waitForMessages("again", 3));
    EXPECT_TRUE(harness.messagesStartingWith("waiting").empty());

    // A place that frees up is taken by the waiting connection.
    admitted[0]->close();
    // When one admitted connection closes, its place goes to the waiting connection, and that
    // connection's frame, sent long before, is then read.
    EXPECT_TRUE(harness.waitForMessages("waiting", 1));
    EXPECT_TRUE(
        harness.waitForDiagnostic("Below the limit of 3 client connections, accepting again"));
    ASSERT_TRUE(waiting.send(frame("<QUIT>")));
    // The connection accepted late is fully served, goodbye included.
    EXPECT_EQ(waiting.receive(11), "     5<ACK>");
    // Said once each time the places fill up, not for every waiting connection.
    EXPECT_EQ(harness.countDiagnostic("Limit of 3 client connections reached"), 2);
}

TEST(LogServerLimits, ClientsChurningAtTheLimitAllHaveTheirRecordsAndGoodbyes) {
    const int kLimit = 8;
    const int kClients = 20;
    ServerHarness harness(true, kLimit);
    // The refused count is a process-wide statistic, so it is read before and compared after, not
    // checked against zero.
    std::uint64_t refusedBefore = LogMgrGetStats().connectionsRefused;
    // All connect and say everything at once; at most kLimit are served at
    // a time, the others wait in the backlog.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kClients; ++i) {
        peers.emplace_back(new RawPeer(harness.port));
        // Each peer sends a record and a goodbye in one send, so every connection ends by itself
        // and frees its place for one waiting in the backlog.
        ASSERT_TRUE(
            peers.back()->send(frame(fileMessage("churn " + std::to_string(i))) + frame("<QUIT>")));
    }
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(peers[i]->receive(11), "     5<ACK>") << "client " << i;
    EXPECT_EQ(harness.messagesStartingWith("churn ").size(), static_cast<std::size_t>(kClients));
    // Connections beyond the limit wait in the backlog and are never refused.
    EXPECT_EQ(LogMgrGetStats().connectionsRefused, refusedBefore);
}

TEST(LogServerLimits, AcknowledgedConnectionsWaitingForTheirCloseHoldNoPlace) {
    // A limit of two, so two acknowledged connections would fill every place if they still
    // counted.
    ServerHarness harness(true, 2);
    // Both places taken by connections that have said goodbye and keep their
    // end open: the server holds them for the close delay.
    std::vector<std::unique_ptr<RawPeer>> leaving;
    for (int i = 0; i < 2; ++i) {
        leaving.emplace_back(new RawPeer(harness.port));
        ASSERT_TRUE(leaving.back()->send(frame("<QUIT>")));
        // After the acknowledgement, the server holds the connection only for the close delay.
        ASSERT_EQ(leaving.back()->receive(11), "     5<ACK>");
    }
    // Two newcomers are served at once, not refused nor kept waiting.
    std::vector<std::unique_ptr<RawPeer>> newcomers;
    for (int i = 0; i < 2; ++i) {
        newcomers.emplace_back(new RawPeer(harness.port));
        ASSERT_TRUE(newcomers.back()->send(frame(fileMessage("newcomer " + std::to_string(i))) +
                                           frame("<QUIT>")));
    }
    // Both newcomers are served during the close delay of the first two.
    for (auto& peer : newcomers) EXPECT_EQ(peer->receive(11), "     5<ACK>");
    EXPECT_EQ(harness.messagesStartingWith("newcomer").size(), 2u);
    // The acknowledged connections are still closed once their delay ends.
    for (auto& peer : leaving) EXPECT_TRUE(peer->waitForEndOfStream());
}

TEST(LogServerLimits, CloseHandlesTheConnectionsStillWaitingToBeAccepted) {
    // With a limit of one, the three later connections all stay in the backlog.
    ServerHarness harness(true, 1);
    RawPeer served(harness.port);
    ASSERT_TRUE(served.send(frame(fileMessage("served"))));
    ASSERT_TRUE(harness.waitForMessages("served", 1));
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.emplace_back(new RawPeer(harness.port));
        // Each waiting connection sends a whole frame and then an incomplete one.
        ASSERT_TRUE(waiting.back()->send(frame(fileMessage("waiting " + std::to_string(i))) +
                                         "    30INFO+part"));
    }
    // The limit warning shows the waiting connections were left in the backlog.
    ASSERT_TRUE(harness.waitForDiagnostic("Limit of 1 client connections reached"));
    // Stopping has to accept the backlog, read the whole frames there, queue them and close every
    // connection.
    harness.stop();
    // The whole frames are recorded in connection order. The partial tails are not.
    EXPECT_EQ(harness.messagesStartingWith("waiting"),
              (std::vector<std::string>{"waiting 0", "waiting 1", "waiting 2"}));
    for (auto& peer : waiting) EXPECT_TRUE(peer->waitForEndOfStream());
}

TEST(LogServerLimits, FullQueuePausesReadingUntilTheQueueCatchesUp) {
    ServerHarness harness;
    // No thread drains this queue until the writer starts below, so records pile up in it.
    QueueMgr& queue = *harness.manager.queueMgr;
    const std::size_t limit = 64 * 1024;
    // The backlog limit is 64 KiB, far less than the burst below.
    queue.setBacklogLimit(limit);

    // Far more than the limit, in one burst that the kernel buffers whole.
    const int kRecords = 400;
    // Each record carries about a thousand bytes of padding, so 400 of them are about 400 KB.
    std::string padding(1000, 'x');
    std::string burst;
    for (int i = 0; i < kRecords; ++i)
        burst += frame(fileMessage("r" + std::to_string(i) + " " + padding));
    RawPeer peer(harness.port);
    ASSERT_TRUE(peer.send(burst));

    // Nothing drains the queue: reading stops near the limit, not at the end
    // of what the client sent.
    ASSERT_TRUE(harness.waitForDiagnostic("LogMgr:WARN " LOGMGR_TAG_SERVING
                                          ": record queue over 65536 bytes, reading from "
                                          "clients paused"));
    // Reading paused before all records were read.
    EXPECT_LT(harness.recordCount(), static_cast<std::size_t>(kRecords));
    // The queue may overshoot the limit by one read of up to 256 KiB plus a frame's worth, but no
    // more.
    EXPECT_LE(queue.backlogBytes(), limit + 256 * 1024 + 2048);

    // Once the queue thread writes, reading resumes and every record arrives,
    // in order.
    std::thread writer([&queue] { queue.runQueueMgr(); });
    std::string logFile = harness.dir.file("net.log");
    // Success means every record has reached the log file, counted by lines from the NetTest
    // source at INFO level.
    bool allWritten = testsupport::waitFor([&] {
        return testsupport::countLinesContaining(logFile, " | NetTest | INFO    | r") == kRecords;
    });
    // Serving stops before the flush, so nothing new reaches the queue while it is flushed and the
    // writer joined.
    harness.stopServing();
    queue.flush();
    writer.join();
    ASSERT_TRUE(allWritten);
    EXPECT_GE(harness.countDiagnostic("reading from clients resumed"), 1);
    std::vector<std::string> lines = testsupport::readLines(logFile);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords));
    // Lines are compared by index, so any loss or swap while reading was paused and resumed shows
    // up.
    for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(testsupport::messageOf(lines[i]), "r" + std::to_string(i) + " " + padding);
}

// Clients that stall inside frames of 999,999 bytes: the frames held
// incomplete never take more than their budget (as much as the record queue
// may hold) plus one receive chunk per connection. The other connections
// wait, with what they sent, until room frees up; then every frame arrives.
TEST(LogServerLimits, StalledLargeFramesHoldNoMoreThanTheirBudget) {
    ServerHarness harness;
    // A 4 MiB backlog limit, which is about four of the 999,999-byte frames.
    const std::size_t limit = 4 * 1024 * 1024;
    harness.manager.queueMgr->setBacklogLimit(limit);
    const int kPeers = 16;
    const std::string prefix = "INFO+ZPLOG_FILE+large ";
    std::vector<std::string> frames;
    for (int i = 0; i < kPeers; ++i) {
        std::string text = std::to_string(i) + " ";
        // Each body is padded to exactly 999,999 bytes, and the index after the prefix keeps the
        // bodies distinguishable.
        frames.push_back(
            frame(prefix + text + std::string(999999 - prefix.size() - text.size(), 'x')));
    }
    // Each peer holds back the last ten bytes of its frame, so every frame stays incomplete until
    // finish is set.
    const std::size_t kStallBefore = 10;  // the frame's last bytes
    std::mutex mutex;
    std::condition_variable resumed;
    bool finish = false;
    std::vector<std::thread> peers;
    for (int i = 0; i < kPeers; ++i)
        peers.emplace_back([&, i] {
            RawPeer peer(harness.port);
            const std::string& whole = frames[i];
            peer.send(whole.substr(0, whole.size() - kStallBefore));
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate guards against spurious wakeups and against a notify that comes before
            // this wait.
            resumed.wait(lock, [&] { return finish; });
            lock.unlock();
            peer.send(whole.substr(whole.size() - kStallBefore));
            peer.send(frame("<QUIT>"));
            peer.receive(11);
        });

    // The diagnostic shows the server made some connections wait rather than buffering every large
    // frame.
    const bool waited = harness.waitForDiagnostic("connections with large frames wait for room");
    // Serving is stopped so the receive buffers can be read while the serving loop is paused. It
    // restarts right after.
    harness.stopServing();
    std::size_t held = 0;
    for (const ClientSocket& client : harness.server->clients)
        held += client.receiveBuffer.capacity();
    harness.startServing();
    EXPECT_TRUE(waited);
    // The budget is the backlog limit plus 128 KiB per connection. With sixteen peers that is 4
    // MiB plus 2 MiB.
    EXPECT_LE(held, limit + kPeers * 128 * 1024) << "incomplete frames hold " << held << " bytes";

    // The queue thread writes what arrives; the stalled clients send the rest.
    QueueMgr& queue = *harness.manager.queueMgr;
    // The writer is started before the stalled peers are released, so the queue can drain and make
    // room for the waiting frames.
    std::thread writer([&queue] { queue.runQueueMgr(); });
    {
        std::lock_guard<std::mutex> lock(mutex);
        // finish is set under the mutex, so a peer that checks the predicate cannot miss the
        // change.
        finish = true;
    }
    resumed.notify_all();
    // Each peer finishes only after receiving its acknowledgement, so every connection has been
    // served.
    for (std::thread& peer : peers) peer.join();
    const std::string logFile = harness.dir.file("net.log");
    const bool allWritten = testsupport::waitFor([&] {
        return testsupport::countLinesContaining(logFile, " | NetTest | INFO    | large ") ==
               kPeers;
    });
    harness.stopServing();
    queue.flush();
    writer.join();
    EXPECT_TRUE(allWritten);
}

// The bind failure diagnostic must name the port the caller gave, not the reduced one.
TEST(LogServerLifecycle, BindFailureReportsThePortAsGiven) {
    nettest::RawListener taken;
    testsupport::TempDir dir;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, true, dir.path());
    // The given number is over 65535 but has the same low sixteen bits as the taken port. If the
    // listener holds 40000, the server is given 105536 and still collides.
    int given = taken.port() + 65536;
    ServerSocket server(given);
    EXPECT_FALSE(server.isOpen());
    EXPECT_FALSE(server.listening);
    std::string diagnostics = testsupport::readFile(dir.file("ZPLogMgrDebug.log"));
    EXPECT_NE(diagnostics.find("LogMgr:ERROR ServerSocket::openSocket(): bind() failed for port: " +
                               std::to_string(given) + " - "),
              std::string::npos);
    // A failed bind never reaches the construction success line.
    EXPECT_EQ(diagnostics.find("Pointer Initialization Successful"), std::string::npos);
}

// A server the host built and kept beyond its manager neither serves for
// it nor logs into it once it is gone.
TEST(LogServerLifecycle, OutlivesItsManager) {
    testsupport::TempDir dir;
    std::unique_ptr<LogMgr> manager(new LogMgr(LogMgr::DiagnosticsOnly{}, true, dir.path()));
    // The server is built while the manager exists, so it opens normally.
    std::unique_ptr<ServerSocket> server(new ServerSocket(nettest::freeTcpPort()));
    ASSERT_TRUE(server->isOpen());
    // The manager is destroyed before the server is used.
    manager.reset();
    server->acceptConnections();  // returns at once: no manager runs
    server->close();
    server.reset();
}

// A port above 65535 listens on its low sixteen bits but keeps the number as given.
TEST(LogServerLifecycle, ListensOnTheLowSixteenBitsOfThePort) {
    testsupport::TempDir dir;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, false, dir.path());
    int tcpPort = nettest::freeTcpPort();
    ServerSocket server(tcpPort + 65536);
    ASSERT_TRUE(server.isOpen());
    EXPECT_EQ(server.port, tcpPort + 65536);
    // isPortOpen gives false here because the server holds the port. The copy test shows it
    // turning true after close.
    EXPECT_FALSE(nsSocket::isPortOpen(tcpPort));
}

// A new server can bind the same port while the old server's closed connections still linger.
TEST(LogServerLifecycle, RestartBindsWhileClosedConnectionsLinger) {
    int port;
    {
        ServerHarness first;
        port = first.port;
        // The server closes first after its "<ACK>", so its side of the
        // connection lingers in TIME_WAIT on the listening port.
        RawPeer peer(port);
        // The goodbye makes the server close first, which leaves its side of the connection in
        // TIME_WAIT.
        ASSERT_TRUE(peer.send(frame("<QUIT>")));
        EXPECT_EQ(peer.receive(11), "     5<ACK>");
        // The old server has closed this connection before the harness is destroyed.
        EXPECT_TRUE(peer.waitForEndOfStream());
    }
    testsupport::TempDir dir;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, false, dir.path());
    // Binding must succeed even with the TIME_WAIT connection still there.
    ServerSocket restarted(port);
    EXPECT_TRUE(restarted.isOpen());
}

// Copy assignment moves the listener to the target and leaves the source not open.
TEST(LogServerLifecycle, CopyTakesTheListenerOver) {
    testsupport::TempDir dir;
    LogMgr manager(LogMgr::DiagnosticsOnly{}, false, dir.path());
    int port = nettest::freeTcpPort();
    ServerSocket copy;
    {
        ServerSocket original(port);
        ASSERT_TRUE(original.isOpen());
        // After assignment only the copy holds the listener.
        copy = original;
        EXPECT_FALSE(original.isOpen());
        ServerSocket& same = copy;
        // Assigning the copy to itself must not close or lose its listener.
        copy = same;
        EXPECT_TRUE(copy.isOpen());
    }
    // Destroying the emptied original closed nothing: the copy still listens.
    EXPECT_TRUE(copy.isOpen());
    EXPECT_FALSE(nsSocket::isPortOpen(port));
    copy.close();
    // After the copy closes, the port is free again.
    EXPECT_TRUE(nsSocket::isPortOpen(port));
}
