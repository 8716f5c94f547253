// The rolling file appender's fixture: an appender on a temporary
// directory, a test clock, and the diagnostics it writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "logmgr/file_log_appender.h"
#include "logmgr/log_mgr.h"
#include "support/test_support.h"

using nsCLog::SEVERITY_INFO;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::TempDir;

namespace rollingtest {

inline const long long kDay = 86400;
inline const long long kMarch2026 = 1772851845;  // Sat Mar 07 2026 02:50:45 UTC
inline const long long kYear2100 = 4102444800;   // Fri Jan 01 2100 00:00:00 UTC, past 32-bit time
inline const char kQueuePattern[] = "%d %t | %s | %e | %m";

inline std::atomic<long long> testNow{kMarch2026};
inline long long testClock() { return testNow.load(); }

// The messages of a log file, one per line; lines that are not log lines
// (backups planted by a test) are given whole.
inline std::string describe(const std::string& path) {
    if (!testsupport::fileExists(path)) return "absent";
    std::string out;
    for (const std::string& line : readLines(path)) {
        if (!out.empty()) out += ",";
        out += testsupport::messageOf(line);
    }
    return out;
}

// The diagnostic lines written by the file appender.
inline std::vector<std::string> appenderDiagnostics(const std::string& diagnosticFile) {
    std::vector<std::string> lines;
    for (const std::string& line : readLines(diagnosticFile))
        if (line.find("FileLogAppender") != std::string::npos ||
            line.find("FileAppender") != std::string::npos)
            lines.push_back(line);
    // Where files keep no creation time (wine), the one warning that says
    // so is left out: it is checked on its own.
    if (!testsupport::creationTimesKept())
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.find("does not keep the creation time") !=
                                              std::string::npos;
                                   }),
                    lines.end());
    return lines;
}

// One batch of lines, as the queue hands them over.
inline std::vector<FileLogAppender::PendingLine> pendingLines(
    const std::vector<std::string>& messages) {
    std::vector<FileLogAppender::PendingLine> lines;
    for (const std::string& message : messages)
        lines.push_back(FileLogAppender::PendingLine{SEVERITY_INFO, &message, false});
    return lines;
}

class RollingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useUtcTime();
        FileLogAppender::startTime = 0;
        testNow = kMarch2026;
        manager.reset(new LogMgr(LogMgr::DiagnosticsOnly{}, true, diagDir.path()));
    }
    void TearDown() override { manager.reset(); }

    std::unique_ptr<FileLogAppender> makeAppender(int maxBackupIndex,
                                                  const std::string& directory = "") {
        return std::unique_ptr<FileLogAppender>(
            new FileLogAppender("Billing", directory.empty() ? dir.path() : directory, "app.log",
                                maxBackupIndex, kQueuePattern, testClock));
    }
    std::string live() const { return dir.file("app.log"); }
    std::string backup(int n) const { return live() + "." + std::to_string(n); }

    std::vector<std::string> diagnostics() const {
        return appenderDiagnostics(diagDir.file("ZPLogMgrDebug.log"));
    }
    bool diagnosed(const std::string& line) const {
        std::vector<std::string> lines = diagnostics();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int diagnosedCount(const std::string& text) const {
        return testsupport::countLinesContaining(diagDir.file("ZPLogMgrDebug.log"), text);
    }

    TempDir dir;
    TempDir diagDir;
    std::unique_ptr<LogMgr> manager;
};

}  // namespace rollingtest

using namespace rollingtest;
