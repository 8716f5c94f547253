// zplog run as a real process: usage errors, unreachable services, and
// messages from the command line and standard input arriving intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/socket_primitives.h"
#include "support/test_support.h"
#include "tool_process.h"
#include "zplog_to_service.h"

using namespace toolstest;
using testsupport::TempDir;

// Each case runs zplog as its own process, with ZPLOGPORT removed or set to the case's text. The
// case must exit with status 2, and standard error must contain the expected phrase. The phrase is
// also streamed with a failed status check, so the failing case can be told apart.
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
        // withoutPort also points ZPLOGPORT_FILE at a missing file, so the "no port known" case
        // cannot pick up a port from a service running on this machine.
        Environment environment = withoutPort();
        if (!c.portVariable.empty()) environment.set["ZPLOGPORT"] = c.portVariable;
        std::vector<std::string> argv = {zplogPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ToolResult result = runTool(argv, dir.path(), environment);
        EXPECT_EQ(result.status, 2) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
}

// Only the shape of the version line is checked: it starts with "zplog " and holds at least one
// digit, whatever the exact version text.
TEST(ZplogUsage, VersionAndHelpGoToStandardOutput) {
    TempDir dir;
    ToolResult version = runTool({zplogPath(), "--version"}, dir.path(), withoutPort());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.compare(0, 6, "zplog "), 0) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    ToolResult help = runTool({zplogPath(), "--help"}, dir.path(), withoutPort());
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

TEST(ZplogUsage, UnreachableServiceExitsWithOne) {
    // A result of 0 means no candidate port was free, so the test stops instead of trying a port
    // that a service might answer on.
    int port = unusedServicePort();
    ASSERT_NE(port, 0);
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The second case names a host under the reserved .invalid domain, which never resolves, so
    // the failure comes from name lookup rather than from connecting.
    const std::vector<Case> cases = {
        {{"-p", std::to_string(port), "hello"},
         "cannot reach the log service at 127.0.0.1 port " + std::to_string(port)},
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

TEST_F(ZplogToService, StreamsEveryStdinLineCompleteAndInOrder) {
    const int lineCount = 1000;
    std::vector<std::string> sent;
    std::string input;
    for (int i = 0; i < lineCount; ++i) {
        sent.push_back("streamed " + std::to_string(i) + " a+b\tc " +
                       std::string(i % 97 * 20, 'x'));
        input += sent.back() + "\n";
    }
    ToolResult result = zplog({"-l", "warn"}, input);
    ASSERT_EQ(result.status, 0) << result.err;
    // messagesWith waits until sent.size() matching lines are in the log, so a half-written log is
    // not compared.
    EXPECT_EQ(messagesWith(service.logFile, "streamed ", sent.size()), sent);
    EXPECT_EQ(severitiesWith(service.logFile, "streamed "),
              std::vector<std::string>(lineCount, "WARN   "));
}

TEST_F(ZplogToService, RefusesWhatCannotArriveIntactAndSendsTheRest) {
    const std::string prefix = "ZPLOG_INFO+ZPLOG_FILE+";
    // "largest " plus the filler is MAX_BODY_LENGTH minus the prefix's 22 characters, so prefix
    // and message together come to exactly MAX_BODY_LENGTH.
    const std::string largest =
        "largest " + std::string(nsSocket::MAX_BODY_LENGTH - prefix.size() - 8, 'L');
    std::string input = "refusal before\n" + std::string(nsSocket::MAX_BODY_LENGTH, 'a') + "\n" +
                        "refusal x <QUIT> y\n" + largest + "\nrefusal after\n";
    ToolResult result = zplog({}, input);
    // A single refused line makes the exit status 1, even though the other lines were sent.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("too long for one frame"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("contains <QUIT>"), std::string::npos) << result.err;
    // Each refusal names its line of the input.
    EXPECT_NE(result.err.find("zplog: line 2: message of"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("zplog: line 3: message contains <QUIT>"), std::string::npos)
        << result.err;
    EXPECT_EQ(messagesWith(service.logFile, "refusal ", 2),
              (std::vector<std::string>{"refusal before", "refusal after"}));
    // The largest body that fits one frame arrives whole.
    EXPECT_EQ(messagesWith(service.logFile, "largest ", 1), std::vector<std::string>{largest});
    // No piece of the refused a-line, not even a shortened one, may reach the log.
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "aaaaaaaa"), 0);
}
