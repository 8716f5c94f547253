// zplog run as a real process: usage errors, unreachable services, and
// messages from the command line and standard input arriving intact.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/socket_primitives.h"
#include "service_daemon.h"
#include "support/journal_reader.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::messageOf;
using testsupport::readLines;
using testsupport::TempDir;
using testsupport::waitFor;

namespace {

Environment withoutPort() {
    Environment environment;
    environment.unset.push_back("ZPLOGPORT");
    return environment;
}

// A candidate port number that nothing listens on.
int unusedServicePort() {
    for (int port = LogMgr::LAST_PORT; port >= LogMgr::FIRST_PORT; --port)
        if (nsSocket::isPortOpen(port)) return port;
    return 0;
}

// The messages of the log lines that contain the marker, once `count` of
// them are there (or what is there when the deadline passes).
std::vector<std::string> messagesWith(const std::string& logFile, const std::string& marker,
                                      std::size_t count) {
    std::vector<std::string> found;
    waitFor([&] {
        found.clear();
        for (const std::string& line : readLines(logFile))
            if (line.find(marker) != std::string::npos) found.push_back(messageOf(line));
        return found.size() >= count;
    });
    return found;
}

// The seven-character severity names of the lines that contain the marker.
std::vector<std::string> severitiesWith(const std::string& logFile, const std::string& marker) {
    std::vector<std::string> severities;
    for (const std::string& line : readLines(logFile)) {
        if (line.find(marker) == std::string::npos) continue;
        std::string::size_type at = line.find(" | ", line.find(" | ") + 3);
        severities.push_back(at == std::string::npos ? std::string() : line.substr(at + 3, 7));
    }
    return severities;
}

}  // namespace

TEST(ZplogUsage, BadUsageExitsWithTwoAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string portVariable;  // empty: ZPLOGPORT unset
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"-x", "m"}, "99900", "unknown option '-x'"},
        {{"-p"}, "", "option -p needs a value"},
        {{"-l", "loud", "m"}, "99900", "unknown level 'loud'"},
        {{"-t", "printer", "m"}, "99900", "unknown target 'printer'"},
        {{"-p", "abc", "m"}, "", "-p value 'abc' is not a port number"},
        {{"-p", "131072", "m"}, "", "is not a port number"},  // low 16 bits are 0
        {{"m"}, "", "no port known"},
        {{"m"}, "junk", "ZPLOGPORT value 'junk' is not a port number"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Environment environment = withoutPort();
        if (!c.portVariable.empty()) environment.set["ZPLOGPORT"] = c.portVariable;
        std::vector<std::string> argv = {zplogPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ToolResult result = runTool(argv, dir.path(), environment);
        EXPECT_EQ(result.status, 2) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
}

TEST(ZplogUsage, UnreachableServiceExitsWithOne) {
    int port = unusedServicePort();
    ASSERT_NE(port, 0);
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"-p", std::to_string(port), "hello"}, "cannot reach the log service at 127.0.0.1 port " +
                                                     std::to_string(port)},
        {{"-H", "no-such-host.invalid", "-p", "99900", "hello"}, "cannot resolve host"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> argv = {zplogPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ToolResult result = runTool(argv, dir.path(), withoutPort());
        EXPECT_EQ(result.status, 1) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
}

class ZplogToService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.ready()) << service.banner(); }
    void TearDown() override { EXPECT_EQ(service.stop(), 0); }

    ToolResult zplog(std::vector<std::string> args, const std::string& stdinContent = std::string()) {
        args.insert(args.begin(), {zplogPath(), "-p", std::to_string(service.port)});
        std::string input;
        if (!stdinContent.empty()) {
            input = dir.file("stdin-" + std::to_string(++inputs));
            testsupport::writeFile(input, stdinContent);
        }
        return runTool(args, dir.path(), withoutPort(), input);
    }

    TempDir dir;
    ServiceDaemon service{dir.path()};
    int inputs = 0;
};

TEST_F(ZplogToService, StreamsEveryStdinLineCompleteAndInOrder) {
    const int lineCount = 1000;
    std::vector<std::string> sent;
    std::string input;
    for (int i = 0; i < lineCount; ++i) {
        sent.push_back("streamed " + std::to_string(i) + " a+b\tc " + std::string(i % 97 * 20, 'x'));
        input += sent.back() + "\n";
    }
    ToolResult result = zplog({"-l", "warn"}, input);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(messagesWith(service.logFile, "streamed ", sent.size()), sent);
    EXPECT_EQ(severitiesWith(service.logFile, "streamed "), std::vector<std::string>(lineCount, "WARN   "));
}

TEST_F(ZplogToService, WordsAreOneMessageAndAliasesBecomeKeywords) {
    // Entries of earlier runs stay in the journal: the marker is this run's.
    const std::string journalText = "alias check journal " + dir.path();
    ToolResult toFile = zplog({"-l", "Warning", "-t", "FILE", "alias", "check", "one"});
    ToolResult toJournal = zplog({"--level=ZPLOG_ERROR", "-tsyslog", journalText});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    ASSERT_EQ(toJournal.status, 0) << toJournal.err;
    ASSERT_EQ(messagesWith(service.logFile, "alias check one", 1),
              std::vector<std::string>{"alias check one"});
    EXPECT_EQ(severitiesWith(service.logFile, "alias check one"), std::vector<std::string>{"WARN   "});
    std::vector<std::string> entries;
    EXPECT_TRUE(waitFor([&] {
        entries = testsupport::journalMessagesContaining(journalText);
        return !entries.empty();
    }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), journalText);
    EXPECT_EQ(severitiesWith(service.logFile, journalText).size(), 0u);
}

TEST_F(ZplogToService, RefusesWhatCannotArriveIntactAndSendsTheRest) {
    const std::string prefix = "ZPLOG_INFO+ZPLOG_FILE+";
    const std::string largest = "largest " + std::string(nsSocket::MAX_BODY_LENGTH - prefix.size() - 8, 'L');
    std::string input = "refusal before\n" + std::string(nsSocket::MAX_BODY_LENGTH, 'a') + "\n" +
                        "refusal x <QUIT> y\n" + largest + "\nrefusal after\n";
    ToolResult result = zplog({}, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("too long for one frame"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("contains <QUIT>"), std::string::npos) << result.err;
    EXPECT_EQ(messagesWith(service.logFile, "refusal ", 2),
              (std::vector<std::string>{"refusal before", "refusal after"}));
    // The largest body that fits one frame arrives whole.
    EXPECT_EQ(messagesWith(service.logFile, "largest ", 1), std::vector<std::string>{largest});
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "aaaaaaaa"), 0);
}

TEST_F(ZplogToService, TooLongCommandLineMessageIsRefusedBeforeConnecting) {
    // Ten words of 100,000 bytes: one argument may not exceed 128 KiB.
    std::vector<std::string> words(10, std::string(100000, 'w'));
    ToolResult result = zplog(words);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("too long for one frame"), std::string::npos) << result.err;
    ASSERT_EQ(zplog({"marker after the refusal"}).status, 0);
    ASSERT_EQ(messagesWith(service.logFile, "marker after", 1).size(), 1u);
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "wwwwwwww"), 0);
}

// A service that stops while zplog streams: the goodbye goes unanswered,
// and zplog says so instead of exiting with success.
TEST(ZplogServiceGone, StoppedServiceMidStreamExitsWithOne) {
    TempDir dir;
    ServiceDaemon service(dir.path());
    ASSERT_TRUE(service.ready()) << service.banner();
    std::string fifo = dir.file("stdin.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing first, so that zplog's open of its end does not
    // block; zplog sees the end of its input when this is closed.
    int input = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(input, 0);
    auto send = [input](const std::string& line) {
        return ::write(input, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    ToolProcess client({zplogPath(), "-p", std::to_string(service.port)}, dir.path(), withoutPort(),
                       fifo);
    ASSERT_TRUE(send("while the service runs\n"));
    ASSERT_EQ(messagesWith(service.logFile, "while the service", 1).size(), 1u);
    EXPECT_EQ(service.stop(), 0);
    EXPECT_TRUE(send("after the service stopped\n"));
    ::close(input);
    int status = -1;
    ASSERT_TRUE(client.waitExit(status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(client.err().find("zplog: "), std::string::npos);
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "after the service stopped"), 0);
}
