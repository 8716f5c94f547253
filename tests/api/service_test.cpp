/*
 * Exercises the service from inside the test process. It starts it with LogMgrInit or the
 * fixture's start, logs through logMessage, logDebugMessage, logText and TCP clients on the
 * published port, stops it with LogMgrFini, then reads back the log file and the diagnostic log.
 * Most tests call LogMgrFini before reading, so the file holds every record that was queued.
 * Between tests currentLogMgr is expected to be null. The helpers pick exact lines out of the
 * diagnostic log, and one holds every candidate port so that a start can be forced to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "logmgr/api.h"
#include "logmgr/client_socket.h"
#include "logmgr/log_mgr.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"
#include "support/reachability.h"
#include "support/service_fixture.h"

using testsupport::messageOf;
using testsupport::messagesIn;
using testsupport::reachable;
using testsupport::readLines;
using testsupport::ServiceTest;
using testsupport::TempDir;

namespace {

// Matches whole lines rather than substrings, so every diagnostic line looked for below must be
// given complete.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the diagnostic log that are one of the given texts, in order.
std::vector<std::string> linesAmong(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& wanted) {
    // Duplicates are kept in the log's own order, so a line written twice appears twice; the
    // shutdown-sequence tests count on that.
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (contains(wanted, line)) found.push_back(line);
    return found;
}

// Holds listeners on every free candidate port while it lives.
class CandidatePortsTaken {
public:
    // A port whose openSocket returns NO_SOCKET is skipped; only sockets that did open are
    // remembered so they can be closed later.
    CandidatePortsTaken() {
        for (int port = LogMgr::FIRST_PORT; port <= LogMgr::LAST_PORT; ++port) {
            nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
            unsigned int s = nsSocket::openSocket(static_cast<unsigned short>(port), state);
            if (s != nsSocket::NO_SOCKET) sockets.push_back(s);
        }
    }
    // Closing releases the ports. The failing start test resets its unique_ptr on each pass, so
    // later cases and tests can start normally.
    ~CandidatePortsTaken() {
        for (unsigned int s : sockets) nsSocket::closeSocket(s);
    }

private:
    std::vector<unsigned int> sockets;
};

}  // namespace

TEST_F(ServiceTest, EmptyMapStartsWithTheDefaults) {
    // The second argument is a base directory. With no logDir key the log is written in its log
    // subdirectory, as the read of log/Zephra.log shows.
    ASSERT_TRUE(LogMgrInit({}, dir.path()));
    // The default threshold is DEBUG, which is why the DEBUG record below reaches the file.
    EXPECT_EQ(getCurrentThresholdLevel(), "DEBUG");
    logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "default %s", "file");
    LogMgrFini();
    std::vector<std::string> lines = readLines(dir.file("log/Zephra.log"));
    ASSERT_EQ(lines.size(), 1u);
    // A file line holds the default source Zephra and the level padded to seven characters,
    // followed by the text.
    EXPECT_NE(lines[0].find(" | Zephra | DEBUG   | default file"), std::string::npos) << lines[0];
    // The diagnostic log is off by default.
    EXPECT_FALSE(testsupport::fileExists(dir.file("log/ZPLogMgrDebug.log")));
}

TEST_F(ServiceTest, LogDirectoryIsCreatedOneLevelDeep) {
    // Existing: used as it is.
    ASSERT_TRUE(LogMgrInit({{"logDir", dir.path()}}, "/nonexistent"));
    LogMgrFini();
    // Missing with an existing parent: created.
    ASSERT_TRUE(LogMgrInit({{"logDir", dir.file("fresh")}}, "/nonexistent"));
    LogMgrFini();
    EXPECT_TRUE(testsupport::fileExists(dir.file("fresh/Zephra.log")));
    // Missing parent: the message on standard output, and false.
    std::string deep = dir.file("no/such");
    testing::internal::CaptureStdout();
    bool started = LogMgrInit({{"logDir", deep}}, "/nonexistent");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(started);
    EXPECT_EQ(printed, LOGMGR_TAG_INIT_OUTPUT " - Could not create directory " + deep + "\n");
    // UNKNOWN is what getCurrentThresholdLevel reports when no manager runs, which shows the
    // failed start left none behind.
    EXPECT_EQ(getCurrentThresholdLevel(), "UNKNOWN");
}

TEST_F(ServiceTest, InitFiniInitPublishesAPortEachTime) {
    for (int round = 0; round < 2; ++round) {
        // Clearing ZPLOGPORT every round means a non-empty publishedPort can only come from this
        // round's start.
        testsupport::unsetEnvironment("ZPLOGPORT");
        ASSERT_TRUE(start()) << round;
        std::string port = publishedPort();
        ASSERT_FALSE(port.empty());
        // isPortOpen is false while the service listens on the port and true once LogMgrFini has
        // closed it.
        EXPECT_FALSE(nsSocket::isPortOpen(std::stoi(port)));
        // Without openLogAPI: the later manager serves the calls.
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "round %d", round);
        LogMgrFini();
        EXPECT_TRUE(nsSocket::isPortOpen(std::stoi(port)));
        // Dropped: no manager runs.
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "after fini %d", round);
    }
    std::vector<std::string> messages = messagesIn(logFile());
    // Only the in-service records are written; the "after fini" calls find no manager and are
    // dropped.
    EXPECT_EQ(messages, (std::vector<std::string>{"round 0", "round 1"}));
}

TEST_F(ServiceTest, FiniWithoutInitAndTwiceIsHarmless) {
    // Called with no manager, LogMgrFini must do nothing. The second LogMgrFini after a real start
    // must add no diagnostic line.
    LogMgrFini();
    ASSERT_TRUE(start());
    LogMgrFini();
    size_t lines = readLines(diagnosticFile()).size();
    LogMgrFini();
    EXPECT_EQ(readLines(diagnosticFile()).size(), lines);
    EXPECT_EQ(currentLogMgr.load(), nullptr);
}

TEST_F(ServiceTest, SecondInitWhileRunningIsRefused) {
    ASSERT_TRUE(start());
    LogMgr* first = currentLogMgr.load();
    std::string port = publishedPort();
    // The refused start leaves the first manager's pointer and port in place, and never creates
    // other.log.
    EXPECT_FALSE(start({{"logFile", "other.log"}}));
    EXPECT_EQ(currentLogMgr.load(), first);
    EXPECT_EQ(publishedPort(), port);
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "still served");
    LogMgrFini();
    EXPECT_EQ(messagesIn(logFile()), std::vector<std::string>{"still served"});
    EXPECT_FALSE(testsupport::fileExists(dir.file("other.log")));
}

TEST_F(ServiceTest, DiagnosticLogShowsStartupAndTheShutdownSequence) {
    ASSERT_TRUE(start());
    LogMgrFini();
    std::vector<std::string> lines = readLines(diagnosticFile());
    ASSERT_FALSE(lines.empty());
    // The constructor's entry line is the first diagnostic line, and it lists the values that
    // start() passed.
    EXPECT_EQ(lines.front(), "LogMgr:DEBUG Enter: LogMgr(INFO, DEBUG, " + dir.path() +
                                 ", Zephra.log, 7, Zephra, true)");
    const std::string queueClosed = "LogMgr:DEBUG runQueueThread(): Queue Manager Thread CLOSED";
    const std::string socketClosed =
        "LogMgr:DEBUG runSockListenThread(): Server Socket Thread CLOSED";
    std::vector<std::string> sequence =
        linesAmong(lines, {"LogMgr:DEBUG Enter: LogMgr::shutdown()", queueClosed, socketClosed,
                           "LogMgr:DEBUG Exit: LogMgr::shutdown()", "LogMgr:DEBUG Enter: ~LogMgr()",
                           "LogMgr:DEBUG Exit: ~LogMgr()"});
    // The count is seven rather than six because "Exit: LogMgr::shutdown()" is written once before
    // "Enter: ~LogMgr()" and again after it, while its Enter line appears only once.
    ASSERT_EQ(sequence.size(), 7u);
    // The two threads close in either order.
    std::sort(sequence.begin() + 1, sequence.begin() + 3);
    EXPECT_EQ(sequence,
              (std::vector<std::string>{
                  "LogMgr:DEBUG Enter: LogMgr::shutdown()", queueClosed, socketClosed,
                  "LogMgr:DEBUG Exit: LogMgr::shutdown()", "LogMgr:DEBUG Enter: ~LogMgr()",
                  "LogMgr:DEBUG Exit: LogMgr::shutdown()", "LogMgr:DEBUG Exit: ~LogMgr()"}));
    // Nothing is written after the destructor's exit line.
    EXPECT_EQ(lines.back(), "LogMgr:DEBUG Exit: ~LogMgr()");
}

TEST_F(ServiceTest, FileThresholdAppliesToLevelCodes) {
    ASSERT_TRUE(start({{"logfileThreshold", "WARN"}}));
    EXPECT_EQ(getCurrentThresholdLevel(), "WARN");
    // There are two families of level codes, thousands from 1000 to 5000 and hundreds from 100 to
    // 500. Under a WARN threshold the top three of each pass, and the lines below show 3000
    // printed as WARN and 500 as FATAL.
    const unsigned int codes[] = {1000, 2000, 3000, 4000, 5000, 100, 200, 300, 400, 500};
    for (unsigned int code : codes) logMessage(code, ZPLOG_TARGET_FILE, "code %u", code);
    // Event-log-only records never reach the file.
    logMessage(ZPLOG_LEVEL_FATAL, ZPLOG_TARGET_SYSLOG, "event log only");
    LogMgrFini();
    EXPECT_EQ(messagesIn(logFile()),
              (std::vector<std::string>{"code 3000", "code 4000", "code 5000", "code 300",
                                        "code 400", "code 500"}));
    std::vector<std::string> lines = readLines(logFile());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("| WARN    | code 3000"), std::string::npos);
    EXPECT_NE(lines[5].find("| FATAL   | code 500"), std::string::npos);
}

TEST_F(ServiceTest, LineFeedRules) {
    ASSERT_TRUE(start());
    struct Case {
        unsigned int level;
        const char* text;
        const char* expected;
    } cases[] = {
        {1000, "a\nb\n", "a\nb "},  // DEBUG code: only the last line feed
        {1000, "a\nb", "a b"},         {2000, "a\nb\n", "a b "},
        {100, "a\nb\n", "a b "},  // severity value, not the DEBUG code
        {3000, "cr\r\nlf", "cr\r lf"},
    };
    // Passing the text through "%s" keeps it from being read as a format string.
    for (const Case& c : cases) logMessage(c.level, ZPLOG_TARGET_FILE, "%s", c.text);
    LogMgrFini();
    std::string content = testsupport::readFile(logFile());
    // Each expected text must follow "| " and end right at the record's own line feed. For
    // example, level 1000 with "a\nb\n" is stored as "a\nb " and then the line feed.
    for (const Case& c : cases)
        EXPECT_NE(content.find(std::string("| ") + c.expected + "\n"), std::string::npos)
            << c.expected;
}

TEST_F(ServiceTest, TextsAreCutAt1023Characters) {
    ASSERT_TRUE(start());
    // 1500 characters is more than the 1023 kept.
    std::string longText(1500, 'x');
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "%s", longText.c_str());
    logDebugMessage("main", 42, ZPLOG_LEVEL_WARN, ZPLOG_TARGET_FILE, "x\ny");
    // The line number is written as a signed decimal.
    logDebugMessage("wrap", 4294967295u, ZPLOG_LEVEL_WARN, ZPLOG_TARGET_FILE, "n");
    std::string longFile(2000, 'f');
    logDebugMessage(longFile.c_str(), 7, ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "%s",
                    longText.c_str());
    LogMgrFini();
    std::string content = testsupport::readFile(logFile());
    // Exactly 1023 x's survive: a run of them sits at the end of a line, and no run of 1024
    // appears anywhere.
    EXPECT_NE(content.find("| " + std::string(1023, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(content.find(std::string(1024, 'x')), std::string::npos);
    // logDebugMessage keeps line feeds.
    EXPECT_NE(content.find("| WARN    | main | 42 | x\ny\n"), std::string::npos);
    // 4294967295 is 2^32-1, which reads as -1 when taken as a signed 32-bit value.
    EXPECT_NE(content.find("| wrap | -1 | n\n"), std::string::npos);
    // The file name and line are part of the cut text. A 2000-character name therefore fills all
    // 1023 characters, and neither the line number nor the message survives.
    EXPECT_NE(content.find("| " + std::string(1023, 'f') + "\n"), std::string::npos);
}

TEST_F(ServiceTest, CallsBeforeInitAreDroppedAndBindOnceLater) {
    // No manager is running yet, so this record is dropped; nothing about it reaches the file or
    // the binding count below.
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "before init");
    ASSERT_TRUE(start());
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "first");
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "second");
    openLogAPI();
    // shutdownLogAPI does not stop the service: "third" is still written, and it adds no further
    // binding line.
    shutdownLogAPI();
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "third");
    LogMgrFini();
    EXPECT_EQ(messagesIn(logFile()), (std::vector<std::string>{"first", "second", "third"}));
    // One binding line from the first call, one from the explicit openLogAPI.
    EXPECT_EQ(testsupport::countLinesContaining(diagnosticFile(),
                                                "openLogAPI() - Pointer initialization Successful"),
              2);
}

TEST_F(ServiceTest, InProcessAndTcpRecordsShareOneFileAndNoneIsLost) {
    ASSERT_TRUE(start());
    // The port comes from the published environment value, the same value a separate client
    // process would read.
    int port = std::stoi(publishedPort());
    const int kClients = 4;
    const int kPerClient = 200;
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        // Each thread opens its own connection and sends records in the form LEVEL+TARGET+text.
        // The main thread's in-process records then race with all four threads.
        threads.emplace_back([port, c] {
            nsSocket::Socket client("127.0.0.1", port);
            ASSERT_TRUE(client.isOpen());
            for (int i = 0; i < kPerClient; ++i)
                ASSERT_TRUE(client.write("ZPLOG_INFO+ZPLOG_FILE+tcp " + std::to_string(c) + " " +
                                         std::to_string(i)));
        });
    }
    for (int i = 0; i < kPerClient; ++i)
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "local %d", i);
    for (std::thread& t : threads) t.join();
    LogMgrFini();

    std::vector<std::string> messages = messagesIn(logFile());
    // The total must be (4 + 1) * 200 = 1000, so no record was lost or duplicated on either path.
    EXPECT_EQ(messages.size(), static_cast<size_t>((kClients + 1) * kPerClient));
    // Each producer's records arrive complete and in its own order.
    for (int c = -1; c < kClients; ++c) {
        std::string prefix = c < 0 ? "local " : "tcp " + std::to_string(c) + " ";
        int next = 0;
        for (const std::string& m : messages)
            if (m.compare(0, prefix.size(), prefix) == 0) {
                EXPECT_EQ(m, prefix + std::to_string(next));
                ++next;
            }
        EXPECT_EQ(next, kPerClient) << prefix;
    }
}

TEST_F(ServiceTest, LoggingThreadsSurviveFiniAndInit) {
    // The loggers' DEBUG records are queued and pushed like any other but
    // fall below the file threshold, so draining them costs no I/O and the
    // race with LogMgrFini stays tight however far the loggers run ahead.
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t) {
        // The loggers start before any service exists and run through all five starts and stops.
        // Calls made while no manager runs are dropped.
        loggers.emplace_back([&stop, t] {
            for (int i = 0; !stop.load(); ++i) {
                logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "t%d %d", t, i);
                // Calling openLogAPI every 64 iterations and reading the threshold every 100 makes
                // both race with start and LogMgrFini.
                if (i % 64 == 0) openLogAPI();
                if (i % 100 == 0) (void)getCurrentThresholdLevel();
            }
        });
    }
    for (int round = 0; round < 5; ++round) {
        // An ERROR threshold keeps the loggers' DEBUG records out of the file, so only the round
        // records can appear there.
        ASSERT_TRUE(start({{"logfileThreshold", "ERROR"}, {"enableLogMgrDebug", "false"}}))
            << round;
        logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "round %d", round);
        LogMgrFini();
    }
    stop.store(true);
    for (std::thread& t : loggers) t.join();
    // A stray logger record, or a round record lost in a start or stop, would change this list.
    EXPECT_EQ(messagesIn(logFile()),
              (std::vector<std::string>{"round 0", "round 1", "round 2", "round 3", "round 4"}));
}

// A start that fails is reported and ends with the destructor's sequence
// alone: the shutdown line is written once.
TEST_F(ServiceTest, FailedStartIsReportedAndEndsOnce) {
    struct Case {
        // For the first case the test empties every candidate port, so that start fails at
        // construction and not at address checking.
        std::string listenAddress;  // empty: every candidate port is taken
        std::string printed;
        std::string error;
    };
    // Apart from the first, each case is an address that is not dotted IPv4: a host name, a short
    // form, an octet above 255, IPv6, and a trailing space.
    const std::vector<Case> cases = {
        {"", "", "LogMgr:ERROR LogMgr(): SrvSocket and/or QueueMgr instantiation Failed"},
        {"localhost", "localhost", ""},
        {"127.1", "127.1", ""},
        {"256.0.0.1", "256.0.0.1", ""},
        {"::1", "::1", ""},
        {"127.0.0.1 ", "127.0.0.1 ", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CandidatePortsTaken> taken;
        if (c.listenAddress.empty()) taken.reset(new CandidatePortsTaken);
        // Presetting ZPLOGPORT lets the check below prove that a failed start publishes no port.
        testsupport::setEnvironment("ZPLOGPORT", "unchanged");
        testing::internal::CaptureStdout();
        EXPECT_FALSE(start({{"listenAddress", c.listenAddress}})) << c.listenAddress;
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(publishedPort(), "unchanged");
        EXPECT_EQ(getCurrentThresholdLevel(), "UNKNOWN");
        std::string error = c.error;
        if (!c.printed.empty()) {
            EXPECT_EQ(printed, LOGMGR_TAG_INIT_OUTPUT " - Invalid listenAddress " + c.printed +
                                   " (expected an IPv4 address such as 127.0.0.1)\n");
            // The expected diagnostic line is built from the same address the start rejected.
            error = "LogMgr:ERROR LogMgr(): invalid listenAddress [" + c.printed +
                    "], expected an IPv4 address such as 127.0.0.1; not started";
        } else {
            EXPECT_EQ(printed, "");
        }
        std::vector<std::string> lines = readLines(diagnosticFile());
        EXPECT_TRUE(contains(lines, error)) << c.listenAddress;
        // A failed start writes no "Enter: LogMgr::shutdown()". Its shutdown exit line appears
        // only once, between the destructor's enter and exit lines.
        EXPECT_EQ(
            linesAmong(lines, {"LogMgr:DEBUG Enter: LogMgr::shutdown()",
                               "LogMgr:DEBUG Exit: LogMgr::shutdown()",
                               "LogMgr:DEBUG Enter: ~LogMgr()", "LogMgr:DEBUG Exit: ~LogMgr()"}),
            (std::vector<std::string>{"LogMgr:DEBUG Enter: ~LogMgr()",
                                      "LogMgr:DEBUG Exit: LogMgr::shutdown()",
                                      "LogMgr:DEBUG Exit: ~LogMgr()"}))
            << c.listenAddress;
    }
}

// Whether another local address reaches the port tells every interface
// from loopback only: 127.0.0.2 is this machine too, but not 127.0.0.1.
TEST_F(ServiceTest, ListenAddressLimitsWhoCanConnect) {
    struct Case {
        std::string listenAddress;
        bool reachableElsewhere;
    };
    const std::vector<Case> cases = {{"", true}, {"0.0.0.0", true}, {"127.0.0.1", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(start({{"listenAddress", c.listenAddress}})) << c.listenAddress;
        int port = std::stoi(publishedPort());
        EXPECT_TRUE(reachable("127.0.0.1", port)) << c.listenAddress;
        EXPECT_EQ(reachable("127.0.0.2", port), c.reachableElsewhere) << c.listenAddress;
        LogMgrFini();
    }
}

// A host may keep the exported connection class after the service is gone;
// using it must not reach the destroyed manager.
TEST_F(ServiceTest, ConnectionsAfterFiniReachNoManager) {
    ASSERT_TRUE(start());
    LogMgrFini();
    EXPECT_EQ(currentLogMgr.load(), nullptr);
    // The connection is created after LogMgrFini, and writeData fails instead of reaching the
    // destroyed manager.
    ClientSocket connection;
    EXPECT_FALSE(connection.writeData());
}

// logText takes a composed text whole (no printf, no 1023-character cut),
// applies the line-feed rule and stops at a zero byte; without a service it
// queues nothing and says so, so that a caller can send the text elsewhere.
TEST_F(ServiceTest, LogTextTakesComposedTextsAndSaysWhenNoServiceRuns) {
    const std::string percent = "100% %s %d kept as written";
    // Before start, logText returns false and queues nothing.
    EXPECT_FALSE(logText(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, percent.c_str(), percent.size()));
    ASSERT_TRUE(start());
    // 5000 characters is well past the 1023 that logMessage keeps, yet logText keeps the whole
    // text.
    const std::string longText = "long " + std::string(5000, 'x') + "\nend\n";
    const std::string debugText = "debug first\nsecond\n";
    // The length of 17 includes the zero byte and "after", so the text is passed in full and only
    // logText's own rule can stop at the zero.
    const std::string zeroText = std::string("before zero\0after", 17);
    EXPECT_TRUE(logText(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, percent.c_str(), percent.size()));
    EXPECT_TRUE(logText(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_FILE, longText.c_str(), longText.size()));
    EXPECT_TRUE(logText(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, debugText.c_str(), debugText.size()));
    EXPECT_TRUE(logText(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, zeroText.data(), zeroText.size()));
    LogMgrFini();
    const std::vector<std::string> lines = testsupport::readLines(logFile());
    // There are five lines because the DEBUG text keeps its inner line feed, which puts "second "
    // on a line of its own.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(testsupport::messageOf(lines[0]), percent);
    // Both line feeds become spaces, so "long …\nend\n" is stored as "long … end ".
    EXPECT_EQ(testsupport::messageOf(lines[1]), "long " + std::string(5000, 'x') + " end ");
    EXPECT_EQ(testsupport::messageOf(lines[2]), "debug first");
    // The continuation line has no record prefix. Its final line feed became a space, following
    // the DEBUG rule.
    EXPECT_EQ(lines[3], "second ");
    // Nothing after the zero byte is written.
    EXPECT_EQ(testsupport::messageOf(lines[4]), "before zero");
}
