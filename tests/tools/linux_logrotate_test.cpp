// The example logrotate configuration (share/logmgr/logrotate/logmgr) with
// Debian's logrotate, forced (-f, a private state file) while the service
// writes numbered lines at full speed. With its create method no line is
// lost or written twice; with copytruncate instead, what is lost is
// measured.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::TempDir;

namespace {

const char kLogrotate[] = "/usr/sbin/logrotate";
const char kShippedPath[] = "/var/log/logmgr/Zephra.log";
const int kRotations = 5;
// Bytes the live file grows by between two rotations.
const std::uintmax_t kGrowthPerRotation = 1u << 20;
// Lines the writer may be ahead of the file.
const long long kMaxAhead = 100000;

struct Outcome {
    long long written = 0;    // lines logged
    long long lines = 0;      // lines found in all files
    long long distinct = 0;   // distinct numbers among them
    long long malformed = 0;  // lines that are not a whole numbered record
    // Backups that end inside a line: logrotate's copy read the file while
    // the service's write was under way (the kernel makes an append visible
    // a page at a time), and the truncation took the rest of that line.
    long long cutByCopy = 0;
    bool liveFileEndsWhole = true;
    bool inOrder = true;  // oldest file first, every number above the last
    long long lost() const { return written - distinct; }
    long long duplicated() const { return lines - malformed - distinct; }
};

// The shipped configuration for this directory's log file; with
// copytruncate in place of create when asked.
std::string configuration(const std::string& logFile, bool copytruncate) {
    std::string text =
        testsupport::readFile(std::string(LOGMGR_SOURCE_DIR) + "/share/logmgr/logrotate/logmgr");
    const std::size_t path = text.find(std::string(kShippedPath) + " {");
    if (path != std::string::npos) text.replace(path, std::string(kShippedPath).size(), logFile);
    const std::size_t create = text.find("    create\n");
    if (copytruncate && create != std::string::npos) text.replace(create, 11, "    copytruncate\n");
    return text;
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The files' texts oldest first: the highest numbered backup (compressed or
// not) down to .1, then the live file (last).
std::vector<std::string> everyFile(const std::string& logDir, const std::string& workDir) {
    std::vector<std::string> texts;
    for (int n = kRotations + 2; n >= 1; --n) {
        const std::string backup = logDir + "/rotated/Zephra.log." + std::to_string(n);
        if (testsupport::fileExists(backup)) texts.push_back(testsupport::readFile(backup));
        if (!testsupport::fileExists(backup + ".gz")) continue;
        ToolResult unpacked = runTool({"/bin/gzip", "-dc", backup + ".gz"}, workDir);
        EXPECT_EQ(unpacked.status, 0) << unpacked.err;
        texts.push_back(unpacked.out);
    }
    texts.push_back(testsupport::readFile(logDir + "/Zephra.log"));
    return texts;
}

void count(std::vector<std::string> texts, Outcome& outcome) {
    std::set<long long> seen;
    long long last = -1;
    for (std::size_t file = 0; file < texts.size(); ++file) {
        std::string& text = texts[file];
        if (!text.empty() && text.back() != '\n') {
            if (file + 1 == texts.size())
                outcome.liveFileEndsWhole = false;
            else
                ++outcome.cutByCopy;
            text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        }
    }
    std::string all;
    for (const std::string& text : texts) all += text;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) {
        ++outcome.lines;
        const std::string message = testsupport::messageOf(line);
        long long number = -1;
        char rest = 0;
        if (std::sscanf(message.c_str(), "rotating %lld%c", &number, &rest) != 1) {
            ++outcome.malformed;
            continue;
        }
        if (number <= last) outcome.inOrder = false;
        last = number;
        seen.insert(number);
    }
    outcome.distinct = static_cast<long long>(seen.size());
}

// Logs numbered lines as fast as it can while logrotate runs kRotations
// times, each after the live file has grown by kGrowthPerRotation.
Outcome rotateWhileWriting(bool copytruncate) {
    Outcome outcome;
    TempDir dir;
    const std::string logDir = dir.file("log");
    const std::string logFile = logDir + "/Zephra.log";
    testsupport::writeFile(dir.file("logrotate.conf"), configuration(logFile, copytruncate));
    EXPECT_TRUE(LogMgrInit({{"logDir", logDir}}, dir.path()));
    std::atomic<bool> stop{false};
    std::atomic<long long> written{0};
    std::thread writer([&] {
        long long n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "rotating %lld", n++);
            // The queue stays full, so the service writes at full speed, but
            // bounded: the writer waits while it is far ahead of the file.
            while (n % 1024 == 0 && !stop.load(std::memory_order_relaxed) &&
                   n - static_cast<long long>(LogMgrGetStats().file.processed) > kMaxAhead)
                std::this_thread::yield();
        }
        written = n;
    });
    for (int rotation = 0; rotation < kRotations; ++rotation) {
        EXPECT_TRUE(testsupport::waitFor([&] { return sizeOf(logFile) >= kGrowthPerRotation; }));
        ToolResult result = runTool(
            {kLogrotate, "-f", "-s", dir.file("state"), dir.file("logrotate.conf")}, dir.path());
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return sizeOf(logFile) >= kGrowthPerRotation; }));
    stop = true;
    writer.join();
    LogMgrFini();
    outcome.written = written;
    count(everyFile(logDir, dir.path()), outcome);
    std::cout << (copytruncate ? "copytruncate" : "create") << ": " << outcome.written
              << " lines written, " << kRotations << " rotations, " << outcome.lost() << " lost, "
              << outcome.duplicated() << " duplicated, " << outcome.malformed << " malformed, "
              << outcome.cutByCopy << " backups cut inside a line\n";
    return outcome;
}

}  // namespace

TEST(Logrotate, CreateLosesAndRepeatsNothingWhileTheServiceWrites) {
    ASSERT_TRUE(testsupport::fileExists(kLogrotate))
        << "logrotate is missing: run scripts/install-deps.sh";
    Outcome outcome = rotateWhileWriting(false);
    EXPECT_GT(outcome.written, 0);
    EXPECT_EQ(outcome.malformed, 0);
    EXPECT_EQ(outcome.lost(), 0);
    EXPECT_EQ(outcome.duplicated(), 0);
    EXPECT_TRUE(outcome.inOrder);
    // A rename moves whole files: nothing ends inside a line.
    EXPECT_EQ(outcome.cutByCopy, 0);
    EXPECT_TRUE(outcome.liveFileEndsWhole);
}

// copytruncate copies the file and then empties it in place: what the
// service writes in between is lost. The lines that survive are whole; a
// copy made while a write was under way may end in the first part of a
// line, whose rest the truncation took: that line counts as lost, and only
// a copy's last line can be so cut.
TEST(Logrotate, CopytruncateLosesTheLinesBetweenCopyAndTruncation) {
    ASSERT_TRUE(testsupport::fileExists(kLogrotate))
        << "logrotate is missing: run scripts/install-deps.sh";
    Outcome outcome = rotateWhileWriting(true);
    EXPECT_GT(outcome.written, 0);
    EXPECT_EQ(outcome.malformed, 0);
    EXPECT_EQ(outcome.duplicated(), 0);
    EXPECT_TRUE(outcome.inOrder);
    EXPECT_LE(outcome.cutByCopy, kRotations);
    EXPECT_TRUE(outcome.liveFileEndsWhole);
    RecordProperty("lost", std::to_string(outcome.lost()));
}
