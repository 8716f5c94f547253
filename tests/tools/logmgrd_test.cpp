// logmgrd run as a real process: the child-process mode, stopping by
// signal, configuration, and the errors it reports.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"
#include "service_daemon.h"
#include "support/reachability.h"
#include "support/small_disk.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::fileExists;
using testsupport::messageOf;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::reachable;

namespace {

ToolResult logmgrd(const std::string& baseDir, const std::vector<std::string>& args,
                   const Environment& environment = withToolsOnPath()) {
    std::vector<std::string> argv = {logmgrdPath(), "--base-dir", baseDir};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, baseDir, environment);
}

std::string bannerPort(const std::string& banner) { return textAfter(banner, "ZPLOGPORT=", " "); }

std::vector<std::string> messagesOf(const std::string& logFile) {
    std::vector<std::string> messages;
    for (const std::string& line : readLines(logFile)) messages.push_back(messageOf(line));
    return messages;
}

// The diagnostic log shows that the service was finalised, not abandoned:
// its last line is written when the manager is destroyed.
bool finalisedCleanly(const std::string& baseDir) {
    std::vector<std::string> lines = readLines(baseDir + "/log/ZPLogMgrDebug.log");
    return !lines.empty() && lines.back() == "LogMgr:DEBUG Exit: ~LogMgr()";
}

}  // namespace

// The child inherits ZPLOGPORT, its messages are all written by the time
// logmgrd exits, and logmgrd exits with the child's status.
TEST(LogmgrdChild, PassesThePortAndReturnsTheChildsStatus) {
    struct Case {
        std::string ending;
        int status;
    };
    const std::vector<Case> cases = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
    for (const Case& c : cases) {
        TempDir dir;
        ToolResult result = logmgrd(dir.path(), {"enableLogMgrDebug=true", "--", "sh", "-c",
                                                 "zplog \"child sees $ZPLOGPORT\" && " + c.ending});
        EXPECT_EQ(result.status, c.status) << result.err;
        std::string port = bannerPort(result.err);
        ASSERT_FALSE(port.empty()) << result.err;
        EXPECT_EQ(messagesOf(dir.path() + "/log/Zephra.log"),
                  std::vector<std::string>{"child sees " + port});
        EXPECT_TRUE(finalisedCleanly(dir.path()));
    }
}

TEST(LogmgrdChild, CommandThatCannotRunGivesTheShellsStatus) {
    TempDir dir;
    ToolResult result = logmgrd(dir.path(), {"--", dir.path() + "/no-such-program"});
    EXPECT_EQ(result.status, 127);
    EXPECT_NE(result.err.find("cannot run '" + dir.path() + "/no-such-program'"), std::string::npos)
        << result.err;
}

TEST(LogmgrdChild, StopSignalIsPassedOnToTheChild) {
    TempDir dir;
    ToolProcess process({logmgrdPath(), "--base-dir", dir.path(), "--", "sleep", "600"}, dir.path());
    ASSERT_TRUE(testsupport::waitFor([&] { return !bannerPort(process.err()).empty(); })) << process.err();
    process.sendSignal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(process.waitExit(status));
    EXPECT_EQ(status, 128 + SIGTERM);
}

// Every record that zplog had handed over when the signal came is written.
TEST(LogmgrdDaemon, StopSignalLosesNothing) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        ServiceDaemon service(dir.path(), {"enableLogMgrDebug=true"});
        ASSERT_TRUE(service.ready()) << service.banner();
        EXPECT_EQ(service.logFile, dir.path() + "/log/Zephra.log");
        EXPECT_GE(service.port, int{LogMgr::FIRST_PORT});
        EXPECT_LE(service.port, int{LogMgr::LAST_PORT});

        std::vector<std::string> sent;
        std::string input;
        for (int i = 0; i < 2000; ++i) {
            sent.push_back("before the signal " + std::to_string(i));
            input += sent.back() + "\n";
        }
        writeFile(dir.file("input"), input);
        ToolResult client = runTool({zplogPath(), "-p", std::to_string(service.port)}, dir.path(),
                                    Environment(), dir.file("input"));
        ASSERT_EQ(client.status, 0) << client.err;
        EXPECT_EQ(service.stop(signal), 0);
        EXPECT_EQ(messagesOf(service.logFile), sent);
        EXPECT_TRUE(finalisedCleanly(dir.path()));
        EXPECT_NE(service.banner().find("log service stopped"), std::string::npos);
    }
}

// The last "statistics:" line on logmgrd's standard error, empty when none.
std::string lastStatistics(const std::string& err) {
    std::string::size_type at = err.rfind("logmgrd: statistics: ");
    if (at == std::string::npos) return std::string();
    std::string::size_type end = err.find('\n', at);
    return end == std::string::npos ? std::string() : err.substr(at, end - at) + " ";
}

// SIGUSR1 shows the counters while the service runs; they are shown again,
// final, when it stops.
TEST(LogmgrdDaemon, CountersOnRequestAndAtStop) {
    TempDir dir;
    ServiceDaemon service(dir.path());
    ASSERT_TRUE(service.ready()) << service.banner();
    writeFile(dir.file("input"), "one\ntwo\nthree\n");
    ToolResult client = runTool({zplogPath(), "-p", std::to_string(service.port)}, dir.path(),
                                Environment(), dir.file("input"));
    ASSERT_EQ(client.status, 0) << client.err;
    ASSERT_TRUE(testsupport::waitFor([&] { return readLines(service.logFile).size() == 3; }));

    service.signal(SIGUSR1);
    ASSERT_TRUE(testsupport::waitFor([&] { return !lastStatistics(service.banner()).empty(); }))
        << service.banner();
    std::string running = lastStatistics(service.banner());
    EXPECT_NE(running.find(" submitted=3 "), std::string::npos) << running;
    EXPECT_NE(running.find(" file.processed=3 "), std::string::npos) << running;

    {
        nsSocket::Socket bad("127.0.0.1", service.port);
        ASSERT_TRUE(bad.write("no separators here"));
    }
    EXPECT_EQ(service.stop(SIGTERM), 0);
    std::string final = lastStatistics(service.banner());
    EXPECT_NE(final.find(" frames.rejected=1 "), std::string::npos) << service.banner();
    EXPECT_NE(final.find(" file.processed=3 file.failed=0 "), std::string::npos) << final;
}

// A log file that stops taking records is said on standard error, and so is
// its recovery, with the count of what was lost.
TEST(LogmgrdDaemon, FullDiskIsSaidOnStandardError) {
    TempDir dir;
    const std::string disk = dir.file("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    testsupport::TmpfsMount tmpfs(disk, "size=128k");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(tmpfs.error);
    ServiceDaemon service(dir.path(), {"logDir=" + disk});
    ASSERT_TRUE(service.ready()) << service.banner();
    auto send = [&](const std::string& message) {
        return runTool({zplogPath(), "-p", std::to_string(service.port), message}, dir.path()).status;
    };
    ASSERT_EQ(send("before"), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return readLines(service.logFile).size() == 1; }));
    ASSERT_TRUE(testsupport::fillUp(disk + "/filler"));
    ASSERT_EQ(send("lost " + std::string(6000, 'x')), 0);
    const std::string failing = "logmgr: Log file " + service.logFile +
                                " cannot be written; records are being lost\n";
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return service.banner().find(failing) != std::string::npos; }))
        << service.banner();

    ASSERT_EQ(::unlink((disk + "/filler").c_str()), 0);
    ASSERT_EQ(send("after"), 0);
    const std::string recovered =
        "logmgr: Log file " + service.logFile + " is written again; 1 record was lost\n";
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return service.banner().find(recovered) != std::string::npos; }))
        << service.banner();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(messagesOf(service.logFile), (std::vector<std::string>{"before", "after"}));
    EXPECT_NE(lastStatistics(service.banner()).find(" file.processed=2 file.failed=1 "),
              std::string::npos)
        << service.banner();
}

TEST(LogmgrdUsage, BadUsageExitsWithTwoWithoutStarting) {
    TempDir dir;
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
    };
    for (const Case& c : cases) {
        ToolResult result = logmgrd(dir.path(), c.args);
        EXPECT_EQ(result.status, 2) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("usage: logmgrd"), std::string::npos);
    }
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
    const std::vector<Case> cases = {
        {{"--config", dir.file("site.conf"), "logFile=cli.log"}, "cli.log"},
        {{"logFile=cli.log", "--config=" + dir.file("site.conf")}, "from-file.log"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.settings;
        args.insert(args.end(), {"enableLogMgrDebug=true", "--", "zplog", "configured"});
        ToolResult result = logmgrd(dir.path(), args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("site.conf:5: unknown key 'bogusKey'"), std::string::npos) << result.err;
        std::string logFile = dir.path() + "/log/" + c.logFile;
        EXPECT_NE(result.err.find("log file " + logFile + "\n"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("diagnostic log " + dir.path() + "/log/ZPLogMgrDebug.log"),
                  std::string::npos);
        std::vector<std::string> lines = readLines(logFile);
        ASSERT_EQ(lines.size(), 1u) << logFile;
        EXPECT_NE(lines[0].find("| FileSource |"), std::string::npos) << lines[0];
        EXPECT_EQ(messageOf(lines[0]), "configured");
        EXPECT_FALSE(readFile(dir.path() + "/log/ZPLogMgrDebug.log").empty());
    }
}

// Values the service would quietly replace are named before it starts; the
// service still starts with the replacement.
TEST(LogmgrdConfig, ValuesTheServiceWouldReplaceAreWarnedAbout) {
    struct Case {
        std::string setting;
        std::string expected;  // empty: no warning
    };
    const std::vector<Case> cases = {
        {"syslogThreshold=LOUD", "syslogThreshold=LOUD is not a severity word"},
        {"enableLogMgrDebug=yes", "enableLogMgrDebug=yes leaves the diagnostic log off"},
        {"maxBackupIndex=abc", "maxBackupIndex=abc is not a whole number; the service will use 0 (no backups kept)"},
        {"maxBackupIndex=3x", "maxBackupIndex=3x is not a whole number; the service will use 3\n"},
        {"maxBackupIndex=-2", ""},
        {"logfileThreshold=warning", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ToolResult result = logmgrd(dir.path(), {c.setting, "--", "true"});
        EXPECT_EQ(result.status, 0) << result.err;
        if (c.expected.empty())
            EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
        else
            EXPECT_NE(result.err.find("logmgrd: warning: " + c.expected), std::string::npos) << result.err;
    }
}

TEST(LogmgrdStart, FailureToStartIsExplainedWithExitOne) {
    TempDir dir;
    ::mkdir(dir.file("log").c_str(), 0755);
    ::mkdir(dir.file("log/taken.log").c_str(), 0755);
    struct Case {
        std::vector<std::string> settings;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"logDir=" + dir.file("missing/deeper")}, "its parent " + dir.file("missing") + " does not exist"},
        {{"logFile=taken.log"}, "the log file " + dir.file("log/taken.log") + " is a directory"},
        {{"--listen", "localhost"}, "listen address 'localhost' is not an IPv4 address"},
        {{"listenAddress=1.2.3"}, "listen address '1.2.3' is not an IPv4 address"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.settings;
        args.insert(args.end(), {"--", "true"});
        ToolResult result = logmgrd(dir.path(), args);
        EXPECT_EQ(result.status, 1) << c.expected;
        EXPECT_NE(result.err.find("the log service did not start"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
}

TEST(LogmgrdStart, NoFreePortIsExplained) {
    std::vector<unsigned int> listeners;
    for (int port = LogMgr::FIRST_PORT; port <= LogMgr::LAST_PORT; ++port) {
        nsSocket::SocketState state = nsSocket::SOCKET_CLOSED;
        unsigned int handle = nsSocket::openSocket(static_cast<unsigned short>(port % 65536), state);
        if (handle != nsSocket::NO_SOCKET) listeners.push_back(handle);
    }
    TempDir dir;
    ToolResult result = logmgrd(dir.path(), {"--", "true"});
    for (unsigned int handle : listeners) nsSocket::closeSocket(handle);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no free port: every candidate port 99900-99999 (TCP 34364-34463) is in use"),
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
        EXPECT_NE(service.banner().find("logmgrd: " + c.announced), std::string::npos) << service.banner();
        EXPECT_TRUE(reachable("127.0.0.1", service.port));
        EXPECT_EQ(reachable("127.0.0.2", service.port), c.reachableElsewhere) << service.banner();
        EXPECT_EQ(service.stop(), 0);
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
    std::string base = dir.file("a/b/c");
    ToolResult result = runWithBase(base, {"zplog", "in a new tree"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(messagesOf(base + "/log/Zephra.log"), std::vector<std::string>{"in a new tree"});

    writeFile(dir.file("plain"), "");
    result = runWithBase(dir.file("plain/sub"), {"true"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("base directory: " + dir.file("plain") + " is not a directory"),
              std::string::npos)
        << result.err;
}

TEST(LogmgrdUsage, VersionAndHelpGoToStandardOutput) {
    TempDir dir;
    ToolResult version = runTool({logmgrdPath(), "--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.compare(0, 8, "logmgrd "), 0) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    ToolResult help = runTool({logmgrdPath(), "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen ADDRESS"), std::string::npos) << help.out;
}
