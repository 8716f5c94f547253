// logmgrd run as a real process: the child-process mode, configuration,
// the address it listens on, and the errors it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/socket_primitives.h"
#include "platform/file_system.h"
#include "service_daemon.h"
#include "support/reachability.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using logmgr::platform::joinPath;
using testsupport::fileExists;
using testsupport::messageOf;
using testsupport::reachable;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The arguments, then "--" and a command that succeeds.
std::vector<std::string> withCommandThatSucceeds(std::vector<std::string> args) {
    // Appends "--" and then the words of commandThatSucceeds to the given settings, so the service
    // starts, runs a command that exits at once, and ends.
    args.push_back("--");
    std::vector<std::string> command = commandThatSucceeds();
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

}  // namespace

// The path is inside an empty temporary directory, so the program cannot exist; logmgrd must
// answer with 127, the shell's status for a command that cannot be found.
TEST(LogmgrdChild, CommandThatCannotRunGivesTheShellsStatus) {
    TempDir dir;
    const std::string program = dir.file("no-such-program");
    ToolResult result = runLogmgrd(dir.path(), {"--", program});
    EXPECT_EQ(result.status, 127);
    EXPECT_NE(result.err.find("cannot run '" + program + "'"), std::string::npos) << result.err;
}

// The command's words reach it as they were given, however the system
// passes them on (Windows hands a child one command line to split).
TEST(LogmgrdChild, CommandWordsReachTheChildUnchanged) {
    // Double spaces, quotes, an empty word, a trailing backslash, a backslash before a quote and a
    // tab are the cases that splitting one command line could change.
    const std::vector<std::string> words = {"two  spaces", "say \"hi\"",  "",         "ends in\\",
                                            "\\\"",        "back\\slash", "tab\there"};
    std::vector<std::string> args = {"--", "zplog"};
    args.insert(args.end(), words.begin(), words.end());
    TempDir dir;
    ToolResult result = runLogmgrd(dir.path(), args);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string message;  // zplog's words are one message, joined by spaces
    // Joins with single spaces the way zplog does; because the empty word follows a non-empty
    // message, it adds a bare space, so the message holds "say \"hi\"  ends in\\" with two spaces.
    for (const std::string& word : words) message += (message.empty() ? "" : " ") + word;
    EXPECT_EQ(messagesOf(logPath(dir.path(), "Zephra.log")), std::vector<std::string>{message});
}

TEST(LogmgrdUsage, BadUsageExitsWithTwoWithoutStarting) {
    TempDir dir;
    // The second line has no '=', so the expected error names the file followed by ":2:".
    writeFile(dir.file("bad.conf"), "logFile=a.log\nthis line has no equals sign\n");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--config"}, "option --config needs a value"},
        {{"--config", dir.file("missing.conf")}, "cannot read configuration file"},
        {{"--config", dir.file("bad.conf")}, dir.file("bad.conf") + ":2: expected KEY=VALUE"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"=value"}, "unexpected argument '=value'"},
        {{"--"}, "'--' must be followed by a command"},
        {{"--port-file"}, "option --port-file needs a value"},
        {{"--service", "--install-service"}, "only one of --service, --install-service"},
        {{"--install-service", "--", "x"}, "--install-service runs no command"},
        {{"--register-event-source"}, "--register-event-source takes no settings"},
    };
    // Every case must exit with 2, name its own problem and print the usage line.
    for (const Case& c : cases) {
        ToolResult result = runLogmgrd(dir.path(), c.args);
        EXPECT_EQ(result.status, 2) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("usage: logmgrd"), std::string::npos);
    }
    // No file named log appears in the directory, so none of the bad usages got as far as starting
    // the service.
    EXPECT_FALSE(fileExists(dir.file("log")));
}

// Settings apply in argument order: a later file or KEY=VALUE wins.
TEST(LogmgrdConfig, LaterSettingsWinAndUnknownKeysAreWarnedAbout) {
    TempDir dir;
    writeFile(dir.file("site.conf"),
              "# comment\n\n  logFile = from-file.log \nsource=FileSource\nbogusKey=1\n");
    struct Case {
        std::vector<std::string> settings;
        std::string logFile;
    };
    // The first case reads the file before logFile=cli.log, so cli.log wins; the second reverses
    // the order, so the file's from-file.log wins.
    const std::vector<Case> cases = {
        {{"--config", dir.file("site.conf"), "logFile=cli.log"}, "cli.log"},
        {{"logFile=cli.log", "--config=" + dir.file("site.conf")}, "from-file.log"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.settings;
        // enableLogMgrDebug=true makes logmgrd report the diagnostic log's path and fill that
        // file; zplog with the single word "configured" writes exactly one line.
        args.insert(args.end(), {"enableLogMgrDebug=true", "--", "zplog", "configured"});
        ToolResult result = runLogmgrd(dir.path(), args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("site.conf:5: unknown key 'bogusKey'"), std::string::npos)
            << result.err;
        std::string logFile = logPath(dir.path(), c.logFile);
        EXPECT_NE(result.err.find("log file " + logFile + "\n"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("diagnostic log " + logPath(dir.path(), "ZPLogMgrDebug.log")),
                  std::string::npos)
            << result.err;
        std::vector<std::string> lines = readLines(logFile);
        ASSERT_EQ(lines.size(), 1u) << logFile;
        // Neither case sets source on the command line, so the file's FileSource must appear in
        // the written line.
        EXPECT_NE(lines[0].find("| FileSource |"), std::string::npos) << lines[0];
        EXPECT_EQ(messageOf(lines[0]), "configured");
        EXPECT_FALSE(readFile(logPath(dir.path(), "ZPLogMgrDebug.log")).empty());
    }
}

// Values the service would quietly replace are named before it starts; the
// service still starts with the replacement.
TEST(LogmgrdConfig, ValuesTheServiceWouldReplaceAreWarnedAbout) {
    struct Case {
        std::string setting;
        std::string expected;  // empty: no warning
    };
    // Where a fallback is named, it is taken from what the text allows: "3x" keeps its leading 3
    // and "abc" gives 0. "-2", lowercase "warning" and "64M" are accepted without a word. An
    // expected text ending in "\n" also checks that nothing follows on that line.
    const std::vector<Case> cases = {
        {"syslogThreshold=LOUD", "syslogThreshold=LOUD is not a severity word"},
        {"enableLogMgrDebug=yes", "enableLogMgrDebug=yes leaves the diagnostic log off"},
        {"maxBackupIndex=abc",
         "maxBackupIndex=abc is not a whole number; the service will use 0 (no backups kept)"},
        {"maxBackupIndex=3x", "maxBackupIndex=3x is not a whole number; the service will use 3\n"},
        {"maxBackupIndex=-2", ""},
        {"logfileThreshold=warning", ""},
        {"maxQueueBytes=lots",
         "maxQueueBytes=lots is not a size in bytes (such as 268435456 or 256M; 0 for no bound); "
         "the service will use 268435456\n"},
        {"queueFullPolicy=block",
         "queueFullPolicy=block is not wait or drop; the service will use wait\n"},
        {"queueFullWaitMs=1s",
         "queueFullWaitMs=1s is not a whole number of milliseconds (0 or more); the service will "
         "use 1000\n"},
        {"maxQueueBytes=64M", ""},
    };
    for (const Case& c : cases) {
        // A fresh directory per case keeps one case's logs and output apart from the next.
        TempDir dir;
        ToolResult result = runLogmgrd(dir.path(), withCommandThatSucceeds({c.setting}));
        EXPECT_EQ(result.status, 0) << result.err;
        // With no warning expected, the word "warning" must not appear anywhere on standard error.
        if (c.expected.empty())
            EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
        else
            EXPECT_NE(result.err.find("logmgrd: warning: " + c.expected), std::string::npos)
                << result.err;
    }
}

TEST(LogmgrdStart, FailureToStartIsExplainedWithExitOne) {
    TempDir dir;
    const std::string taken = logPath(dir.path(), "taken.log");
    // A directory sits where the log file would be, so opening the log file fails.
    std::filesystem::create_directories(taken);
    struct Case {
        std::vector<std::string> settings;
        std::string expected;
    };
    // The service does not create a missing log directory's parents, so logDir two levels below a
    // missing directory fails and names the missing parent.
    const std::vector<Case> cases = {
        {{"logDir=" + joinPath(dir.file("missing"), "deeper")},
         "its parent " + dir.file("missing") + " does not exist"},
        {{"logFile=taken.log"}, "the log file " + taken + " is a directory"},
        {{"--listen", "localhost"}, "listen address 'localhost' is not an IPv4 address"},
        {{"listenAddress=1.2.3"}, "listen address '1.2.3' is not an IPv4 address"},
    };
    for (const Case& c : cases) {
        ToolResult result = runLogmgrd(dir.path(), withCommandThatSucceeds(c.settings));
        EXPECT_EQ(result.status, 1) << c.expected;
        EXPECT_NE(result.err.find("the log service did not start"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        // The library's own line on standard output would say it twice.
        EXPECT_EQ(result.out, "") << c.expected;
    }
}

// 192.0.2.1 (an address reserved for documentation) is a valid address but
// not this machine's: no port can fix that, so none is tried, and the user
// reads the system's own words for it.
TEST(LogmgrdStart, AnotherMachinesAddressIsNamedWithoutTryingPorts) {
    TempDir dir;
    ToolResult result = runLogmgrd(
        dir.path(), withCommandThatSucceeds({"--listen", "192.0.2.1", "enableLogMgrDebug=true"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("the log service did not start: cannot listen on 192.0.2.1: "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("(192.0.2.1 is not an address of this machine)"), std::string::npos)
        << result.err;
    // Standard error must not mention enableLogMgrDebug; the diagnostic file must hold the
    // LogMgr() line and must not hold "bind() failed".
    EXPECT_EQ(result.err.find("enableLogMgrDebug"), std::string::npos) << result.err;
    const std::string diagnostics = readFile(logPath(dir.path(), "ZPLogMgrDebug.log"));
    EXPECT_NE(diagnostics.find("LogMgr(): cannot listen on 192.0.2.1: "), std::string::npos)
        << diagnostics;
    EXPECT_EQ(diagnostics.find("bind() failed"), std::string::npos) << diagnostics;
}

TEST(LogmgrdStart, NoFreePortIsExplained) {
    std::vector<unsigned int> listeners;
    // Opens a listener on every candidate port so that logmgrd finds none free. Each candidate is
    // reduced modulo 65536 to a TCP port: 99900 becomes 34364 and 99999 becomes 34463, the range
    // the expected message names. A port already held elsewhere fails to open here and is skipped,
    // since it is in use either way.
    for (int port = LogMgr::FIRST_PORT; port <= LogMgr::LAST_PORT; ++port) {
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        unsigned int handle =
            nsSocket::openSocket(static_cast<unsigned short>(port % 65536), state);
        if (handle != nsSocket::NO_SOCKET) listeners.push_back(handle);
    }
    TempDir dir;
    ToolResult result = runLogmgrd(dir.path(), withCommandThatSucceeds({}));
    // Every listener opened above is closed once logmgrd has exited.
    for (unsigned int handle : listeners) nsSocket::closeSocket(handle);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(
                  "no free port: every candidate port 99900-99999 (TCP 34364-34463) is in use"),
              std::string::npos)
        << result.err;
}

// logmgrd keeps the port to this machine unless told otherwise. 127.0.0.2
// is this machine too, but only a listener on every interface answers there.
TEST(LogmgrdListen, ListensOnLoopbackUnlessToldOtherwise) {
    struct Case {
        std::vector<std::string> settings;
        std::string announced;
        bool reachableElsewhere;
    };
    const std::vector<Case> cases = {
        {{}, "listening on 127.0.0.1 (this machine only)\n", false},
        {{"--listen", "0.0.0.0"}, "listening on every interface (0.0.0.0)", true},
        {{"--listen=0.0.0.0", "listenAddress=127.0.0.1"}, "listening on 127.0.0.1", false},
        {{"listenAddress=0.0.0.0"}, "listening on every interface (0.0.0.0)", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ServiceDaemon service(dir.path(), c.settings);
        ASSERT_TRUE(service.ready()) << service.banner();
        EXPECT_NE(service.banner().find("logmgrd: " + c.announced), std::string::npos)
            << service.banner();
        EXPECT_TRUE(reachable("127.0.0.1", service.port));
        EXPECT_EQ(reachable("127.0.0.2", service.port), c.reachableElsewhere) << service.banner();
        // Stops the service with the default signal and expects exit status 0 before the next case
        // starts.
        finishService(service);
    }
}

// Unlike the service's own log directory, the base directory is made with
// all its missing levels.
TEST(LogmgrdStart, MissingBaseDirectoryIsCreatedWithItsParents) {
    TempDir dir;
    // The tool's output goes to the existing directory, not the new one.
    auto runWithBase = [&dir](const std::string& base, const std::vector<std::string>& command) {
        std::vector<std::string> argv = {logmgrdPath(), "--base-dir", base, "--"};
        argv.insert(argv.end(), command.begin(), command.end());
        return runTool(argv, dir.path(), withToolsOnPath());
    };
    // Three levels, a/b/c, are missing, and all of them must be created.
    std::string base = joinPath(joinPath(dir.file("a"), "b"), "c");
    ToolResult result = runWithBase(base, {"zplog", "in a new tree"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(messagesOf(logPath(base, "Zephra.log")), std::vector<std::string>{"in a new tree"});

    // plain is an ordinary file, so a base directory below it cannot be made, and logmgrd exits
    // with 1 and names plain.
    writeFile(dir.file("plain"), "");
    result = runWithBase(joinPath(dir.file("plain"), "sub"), commandThatSucceeds());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("base directory: " + dir.file("plain") + " is not a directory"),
              std::string::npos)
        << result.err;
}

TEST(LogmgrdUsage, VersionAndHelpGoToStandardOutput) {
    TempDir dir;
    ToolResult version = runTool({logmgrdPath(), "--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    // The first eight characters must be "logmgrd ", the name followed by a space, and a digit
    // must appear somewhere after it.
    EXPECT_EQ(version.out.compare(0, 8, "logmgrd "), 0) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    ToolResult help = runTool({logmgrdPath(), "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen ADDRESS"), std::string::npos) << help.out;
}
