// The spdlog sink with Debian's spdlog: lines logged in-process and from a
// second process (the example program, over TCP) reach the log file in
// order with their mapped levels; what cannot be delivered is counted and
// reported through spdlog's error handler, never thrown at the program.
#include "logmgr/spdlog_sink.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "support/journal_reader.h"
#include "support/test_support.h"

using testsupport::messageOf;
using testsupport::TempDir;

namespace {

const spdlog::level::level_enum kLevels[] = {spdlog::level::trace, spdlog::level::debug,
                                             spdlog::level::info,  spdlog::level::warn,
                                             spdlog::level::err,   spdlog::level::critical};
// The seven-character names the file gets for the levels above, in order.
const char* const kSeverities[] = {"DEBUG  ", "DEBUG  ", "INFO   ",
                                   "WARN   ", "ERROR  ", "FATAL  "};

std::string uniqueMarker() {
    return "spdlog-" + std::to_string(testsupport::processId()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void logNumbered(spdlog::logger& logger, const std::string& name, int from, int to) {
    for (int i = from; i < to; ++i) logger.log(kLevels[i % 6], "{} line {} from spdlog", name, i);
}

// "SEVERITY | message" of each file line that mentions the marker.
std::vector<std::string> linesWith(const std::string& path, const std::string& marker) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::readLines(path)) {
        if (line.find(marker) == std::string::npos) continue;
        const std::size_t bar = line.find(" | ", line.find(" | ") + 3);
        found.push_back(line.substr(bar + 3, 7) + " | " + messageOf(line));
    }
    return found;
}

void expectNumbered(std::vector<std::string>& expected, const std::string& name, int from, int to) {
    for (int i = from; i < to; ++i)
        expected.push_back(std::string(kSeverities[i % 6]) + " | " + name + " line " +
                           std::to_string(i) + " from spdlog");
}

}  // namespace

// The host logs, then waits for a second process that logs over TCP, then
// logs again: the file holds the three runs one after the other, each in
// order. The second process's lines also reach the journal, marked remote.
TEST(SpdlogSink, InProcessAndSecondProcessLinesArriveInOrder) {
    TempDir dir;
    ASSERT_TRUE(LogMgrInit({{"logDir", dir.path()}, {"syslogThreshold", "DEBUG"}}, dir.path()));
    const std::string host = uniqueMarker() + "-host";
    const std::string child = host.substr(0, host.size() - 4) + "child";
    const int lines = 300;
    auto sink = std::make_shared<logmgr::spdlog_sink_mt>();
    spdlog::logger logger("host", sink);
    logger.set_level(spdlog::level::trace);
    logNumbered(logger, host, 0, lines);
    // The example sends over TCP to the number LogMgrInit published in
    // ZPLOGPORT; it exits once the service has acknowledged its goodbye.
    const std::string command = std::string(LOGMGR_SPDLOG_EXAMPLE) + " --lines " +
                                std::to_string(lines) + " --name " + child + " --target both";
    const int status = std::system(command.c_str());
    logNumbered(logger, host, lines, 2 * lines);
    LogMgrFini();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(sink->unsent(), 0u);

    std::vector<std::string> expected;
    expectNumbered(expected, host, 0, lines);
    expectNumbered(expected, child, 0, lines);
    expectNumbered(expected, host, lines, 2 * lines);
    const std::string marker = host.substr(0, host.size() - 5);
    EXPECT_EQ(linesWith(dir.file("Zephra.log"), marker), expected);

    std::vector<std::string> remote;
    ASSERT_TRUE(testsupport::waitFor([&] {
        remote.clear();
        for (const journaltest::Entry& entry : journaltest::readEntries("ZPLOG_REMOTE", "1"))
            if (entry.at("MESSAGE").find(child) != std::string::npos)
                remote.push_back(entry.at("MESSAGE"));
        return remote.size() >= static_cast<std::size_t>(lines);
    }));
    EXPECT_EQ(remote.size(), static_cast<std::size_t>(lines));
}

// Without a service in the process and without ZPLOGPORT nothing can be
// delivered; a message holding <QUIT> is refused in any case. Both are
// counted and go to spdlog's error handler; the logging call returns.
TEST(SpdlogSink, UndeliverableMessagesAreCountedAndReported) {
    const char* saved = std::getenv("ZPLOGPORT");
    const std::string savedPort = saved ? saved : "";
    ::unsetenv("ZPLOGPORT");
    auto sink = std::make_shared<logmgr::spdlog_sink_mt>();
    spdlog::logger logger("nowhere", sink);
    std::vector<std::string> errors;
    logger.set_error_handler([&errors](const std::string& text) { errors.push_back(text); });
    logger.info("no service runs");
    logger.info("a <QUIT> inside");
    if (saved) ::setenv("ZPLOGPORT", savedPort.c_str(), 1);
    EXPECT_EQ(sink->unsent(), 2u);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("cannot reach the log service"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("<QUIT>"), std::string::npos) << errors[1];
}
