// The lnav format (share/logmgr/lnav/zephra_log.json) with Debian's lnav, in
// headless mode, on a file the service wrote: every record is recognised
// with its level, time, source and text, and a DEBUG record's further lines
// belong to it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::TempDir;

namespace {

const char kLnav[] = "/usr/bin/lnav";

// "Dec 13 2026 11:51:34" as lnav shows a time: "2026-12-13 11:51:34.000".
std::string lnavTime(const std::string& stamp) {
    static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const int month = static_cast<int>(kMonths.find(stamp.substr(0, 3))) / 3 + 1;
    return stamp.substr(7, 4) + "-" + (month < 10 ? "0" : "") + std::to_string(month) + "-" +
           stamp.substr(4, 2) + " " + stamp.substr(12, 8) + ".000";
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(LnavFormat, RecognisesEveryRecordWithItsLevelTimeAndText) {
    ASSERT_TRUE(testsupport::fileExists(kLnav)) << "lnav is missing: run scripts/install-deps.sh";
    TempDir dir;
    ASSERT_TRUE(LogMgrInit({{"logDir", dir.path()}, {"source", "LnavTest"}}, dir.path()));
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "an information");
    logMessage(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_FILE, "a warning");
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "an error | with a bar");
    // A DEBUG text keeps its line feeds but the last: three lines in the file.
    logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "debug first\nsecond line\nthird line\n");
    logMessage(ZPLOG_LEVEL_FATAL, ZPLOG_TARGET_FILE, "a fatal one");
    logMessage(ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "debug on one line");
    LogMgrFini();
    const std::string logFile = dir.file("Zephra.log");
    const std::vector<std::string> fileLines = testsupport::readLines(logFile);
    ASSERT_EQ(fileLines.size(), 8u);

    // lnav keeps installed formats under $HOME/.lnav.
    Environment home;
    home.set["HOME"] = dir.file("home");
    ToolResult install = runTool(
        {kLnav, "-i", std::string(LOGMGR_SOURCE_DIR) + "/share/logmgr/lnav/zephra_log.json"},
        dir.path(), home);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    ToolResult query =
        runTool({kLnav, "-n", "-c",
                 ";SELECT log_line, log_level, log_time, source, replace(log_body, char(10), '/') "
                 "AS body FROM zephra_log",
                 "-c", ":write-csv-to -", logFile},
                dir.path(), home);
    ASSERT_EQ(query.status, 0) << query.err;

    // The records start at file lines 0, 1, 2, 3, 6 and 7.
    auto row = [&](int line, const char* level, const std::string& body) {
        return std::to_string(line) + "," + level + "," + lnavTime(fileLines[line].substr(0, 20)) +
               ",LnavTest," + body;
    };
    const std::vector<std::string> expected = {
        "log_line,log_level,log_time,source,body",
        row(0, "info", "an information"),
        row(1, "warning", "a warning"),
        row(2, "error", "an error | with a bar"),
        row(3, "debug", "debug first/second line/third line "),
        row(6, "fatal", "a fatal one"),
        row(7, "debug", "debug on one line"),
    };
    EXPECT_EQ(splitLines(query.out), expected) << query.out << query.err;
}
