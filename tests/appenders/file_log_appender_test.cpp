#include "logmgr/file_log_appender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "logmgr/log_mgr.h"
#include "platform/file_system.h"
#include "support/test_support.h"

using nsCLog::SEVERITY_INFO;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::TempDir;

#include "rolling_file_fixture.h"

// The boundary is strict and holds past January 2038: exactly 86400 seconds
// after the creation time no rollover, one second later the triggering line
// starts the new live file alone.
TEST_F(RollingFileTest, RolloverBoundaryIsStrict) {
    for (long long epoch : {kMarch2026, kYear2100}) {
        SCOPED_TRACE(epoch);
        TempDir here;
        FileLogAppender::startTime = 0;
        testNow = epoch;
        FileLogAppender appender("Billing", here.path(), "app.log", 2, kQueuePattern, testClock);
        std::string path = here.file("app.log");
        EXPECT_EQ(FileLogAppender::startTime.load(), epoch);

        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "first"));
        testNow = epoch + kDay;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "at boundary"));
        EXPECT_EQ(describe(path), "first,at boundary");
        EXPECT_EQ(describe(path + ".1"), "absent");

        testNow = epoch + kDay + 1;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "trigger"));
        EXPECT_EQ(describe(path), "trigger");
        EXPECT_EQ(describe(path + ".1"), "first,at boundary");
        EXPECT_EQ(FileLogAppender::startTime.load(), epoch + kDay + 1);
        long long created = 0;
        ASSERT_TRUE(logmgr::platform::readCreationTime(path, created));
        if (testsupport::creationTimesKept()) {
            EXPECT_EQ(created, epoch + kDay + 1);
        }
    }
}

TEST_F(RollingFileTest, LineLayoutAndDiagnosticsOfARollover) {
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "first"));
    // The line is in the file, with its newline, as soon as writeLog returns.
    EXPECT_EQ(readFile(live()), "Mar 07 2026 02:50:45 | Billing | INFO    | first\n");

    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "trigger"));
    std::vector<std::string> expected = {
        "LogMgr:DEBUG FileLogAppender() - Pointer Initialization Successful",
        "LogMgr:DEBUG FileLogAppender::rollover(): Renamed " + live() + " to " + backup(1),
    };
    EXPECT_EQ(diagnostics(), expected);
}

// Backup shifting for the edge cases of maxBackupIndex, starting from planted
// backups "backup N".
TEST_F(RollingFileTest, BackupShifting) {
    struct Case {
        int maxBackupIndex;
        std::vector<int> planted;
        // Expected content of the live file and of backups 1 to 4.
        std::vector<std::string> files;
        std::vector<std::string> diagnostics;  // "%L" stands for the live path
    } cases[] = {
        {1,
         {1},
         {"trigger", "old", "absent", "absent", "absent"},
         {"LogMgr:DEBUG " LOGMGR_TAG_BACKUP_SHIFT ": Deleted OLDEST file %L.1",
          "LogMgr:DEBUG FileLogAppender::rollover(): Renamed %L to %L.1"}},
        {0,
         {1},
         {"trigger", "backup 1", "absent", "absent", "absent"},
         {"LogMgr:DEBUG FileLogAppender::rollover(): maxBackupIndex=0, closing and re-opening %L ",
          "LogMgr:DEBUG " LOGMGR_TAG_ROLLOVER ": Delete - del \"%L.rolling\" >nul 2>&1"}},
        {-1,
         {},
         {"trigger", "absent", "absent", "absent", "absent"},
         {"LogMgr:DEBUG FileLogAppender::rollover(): maxBackupIndex=0, closing and re-opening %L ",
          "LogMgr:DEBUG " LOGMGR_TAG_ROLLOVER ": Delete - del \"%L.rolling\" >nul 2>&1"}},
        {3,
         {1},
         {"trigger", "old", "backup 1", "absent", "absent"},
         {"LogMgr:DEBUG " LOGMGR_TAG_BACKUP_SHIFT ": Renamed %L.1 to %L.2",
          "LogMgr:DEBUG FileLogAppender::rollover(): Renamed %L to %L.1"}},
        {3,
         {1, 2, 3},
         {"trigger", "old", "backup 1", "backup 2", "absent"},
         {"LogMgr:DEBUG " LOGMGR_TAG_BACKUP_SHIFT ": Deleted OLDEST file %L.3",
          "LogMgr:DEBUG " LOGMGR_TAG_BACKUP_SHIFT ": Renamed %L.2 to %L.3",
          "LogMgr:DEBUG " LOGMGR_TAG_BACKUP_SHIFT ": Renamed %L.1 to %L.2",
          "LogMgr:DEBUG FileLogAppender::rollover(): Renamed %L to %L.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("maxBackupIndex " + std::to_string(c.maxBackupIndex));
        manager.reset();
        TempDir diag;
        manager.reset(new LogMgr(LogMgr::DiagnosticsOnly{}, true, diag.path()));
        TempDir here;
        std::string path = here.file("app.log");
        for (int n : c.planted)
            testsupport::writeFile(path + "." + std::to_string(n),
                                   "backup " + std::to_string(n) + "\n");
        FileLogAppender::startTime = 0;
        testNow = kMarch2026;
        {
            FileLogAppender appender("Billing", here.path(), "app.log", c.maxBackupIndex,
                                     kQueuePattern, testClock);
            ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "old"));
            testNow = kMarch2026 + kDay + 1;
            ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "trigger"));
        }
        std::vector<std::string> files = {describe(path)};
        for (int n = 1; n <= 4; ++n) files.push_back(describe(path + "." + std::to_string(n)));
        EXPECT_EQ(files, c.files);

        std::vector<std::string> expected = {
            "LogMgr:DEBUG FileLogAppender() - Pointer Initialization Successful"};
        for (std::string line : c.diagnostics) {
            for (size_t at; (at = line.find("%L")) != std::string::npos;) line.replace(at, 2, path);
            expected.push_back(line);
        }
        EXPECT_EQ(appenderDiagnostics(diag.file("ZPLogMgrDebug.log")), expected);
    }
}

// Something in the place of the oldest backup that cannot be deleted (here a
// non-empty directory) does not hold the rollover up: it is set aside under
// a name of its own, and said; the live file becomes ".1".
TEST_F(RollingFileTest, UndeletableOldestBackupIsSetAside) {
    ASSERT_TRUE(logmgr::platform::makeDirectory(backup(1)));
    testsupport::writeFile(backup(1) + "/keep", "x");
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "old"));

    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "trigger"));
    EXPECT_EQ(describe(live()), "trigger");
    EXPECT_EQ(describe(backup(1)), "old");
    EXPECT_EQ(readFile(backup(1) + ".deleting/keep"), "x");
    EXPECT_TRUE(diagnosed("LogMgr:WARN " LOGMGR_TAG_BACKUP_SHIFT ": could not delete OLDEST "
                          "file " +
                          backup(1) + ", left as " + backup(1) + ".deleting"));
}

// A live file left by an earlier run and older than a day is rolled over by
// the first line; its creation time is the one the library recorded.
TEST_F(RollingFileTest, OldFileAtStartUpRollsOverAtFirstLine) {
    if (!testsupport::creationTimesKept())
        GTEST_SKIP() << "files here keep no creation time; an earlier run's time is not known";
    testsupport::writeFile(live(), "yesterday\n");
    ASSERT_TRUE(logmgr::platform::writeCreationTime(live(), kMarch2026 - kDay - 3600));
    auto appender = makeAppender(2);
    EXPECT_EQ(FileLogAppender::startTime.load(), kMarch2026 - kDay - 3600);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "today"));
    EXPECT_EQ(describe(live()), "today");
    EXPECT_EQ(describe(backup(1)), "yesterday");
}

// Each instance times its rollovers from the file it opened itself. The
// shared startTime only mirrors the instance that set it last.
TEST_F(RollingFileTest, EachInstanceTimesItsOwnFile) {
    auto first = makeAppender(1);
    testNow = kMarch2026 + 500;
    TempDir other;
    FileLogAppender second("Other", other.path(), "other.log", 1, kQueuePattern, testClock);
    EXPECT_EQ(FileLogAppender::startTime.load(), kMarch2026 + 500);

    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(second.writeLog(SEVERITY_INFO, "second, not due"));
    ASSERT_TRUE(first->writeLog(SEVERITY_INFO, "first, due"));
    EXPECT_EQ(describe(other.file("other.log")), "second, not due");
    EXPECT_EQ(describe(other.file("other.log.1")), "absent");
    EXPECT_EQ(describe(live()), "first, due");
}

// Only the backups on disk are shifted, so a maxBackupIndex of INT_MAX (what
// "9999999999" reads as) costs what the directory holds instead of two
// billion renames. Names, order and gaps come out as with a small index: the
// oldest (INT_MAX) is deleted, every other backup moves up by one, and names
// the appender never writes are left alone.
TEST_F(RollingFileTest, HugeMaxBackupIndexShiftsOnlyTheBackupsOnDisk) {
    manager.reset();  // the shifting thread must not outlive a manager
    const int kMax = std::numeric_limits<int>::max();
    for (int n : {1, 2, 4, kMax - 1, kMax})
        testsupport::writeFile(backup(n), "backup " + std::to_string(n) + "\n");
    testsupport::writeFile(live() + ".03", "not a backup\n");
    auto appender = std::shared_ptr<FileLogAppender>(makeAppender(kMax));
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "old"));

    testNow = kMarch2026 + kDay + 1;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Detached: should the rollover stall, the test fails at the deadline
    // instead of hanging.
    std::thread([appender, done] {
        appender->writeLog(SEVERITY_INFO, "trigger");
        done->store(true);
    }).detach();
    ASSERT_TRUE(testsupport::waitFor([&] { return done->load(); }, std::chrono::seconds(60)))
        << "the rollover did not finish";

    std::vector<std::string> files;
    for (int n : {0, 1, 2, 3, 4, 5, kMax - 1, kMax})
        files.push_back(describe(n ? backup(n) : live()));
    const std::string movedToTheTop = "backup " + std::to_string(kMax - 1);
    EXPECT_EQ(files, (std::vector<std::string>{"trigger", "old", "backup 1", "backup 2", "absent",
                                               "backup 4", "absent", movedToTheTop}));
    EXPECT_EQ(describe(live() + ".03"), "not a backup");
}

// A live file removed or moved away from outside (rm -rf log/, a log
// rotator) is noticed at the next batch of lines, also within the same
// second, and reopened at its path; the diagnostic log says so.
TEST_F(RollingFileTest, LiveFileRemovedFromOutsideIsReopened) {
    struct Case {
        const char* how;
        // False when this system does not let it happen to an open file.
        std::function<bool(const std::string& directory, const std::string& path)> lose;
    } cases[] = {
        {"file removed",
         [](const std::string&, const std::string& path) {
             return logmgr::platform::removeFile(path);
         }},
        // Windows refuses to remove a directory holding an open file.
        {"directory removed",
         [](const std::string& directory, const std::string&) {
             std::error_code error;
             std::filesystem::remove_all(directory, error);
             return !error;
         }},
        {"moved away and replaced",
         [](const std::string& directory, const std::string& path) {
             if (!logmgr::platform::renameFile(path,
                                               logmgr::platform::joinPath(directory, "rotated")))
                 return false;
             testsupport::writeFile(path, "");
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir diag;
        manager.reset();
        manager.reset(new LogMgr(LogMgr::DiagnosticsOnly{}, true, diag.path()));
        TempDir here;
        std::string directory = here.file("log");
        std::string path = logmgr::platform::joinPath(directory, "app.log");
        ASSERT_TRUE(logmgr::platform::makeDirectory(directory));
        testNow = kMarch2026 - 5;
        FileLogAppender appender("Billing", directory, "app.log", 1, kQueuePattern, testClock);
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "before"));
        testNow = kMarch2026;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "just before"));

        if (!c.lose(directory, path)) {
            EXPECT_STRNE(c.how, "file removed");
            continue;
        }
        // Wine keeps a removed file under its name until the last handle on
        // it is closed; no system call can then tell it from one not removed.
        if (std::string(c.how) == "file removed" && testsupport::fileExists(path)) continue;
        // The next line already, within the same second of the appender's
        // clock: no line goes into the file that is gone.
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "after"));
        EXPECT_EQ(describe(path), "after");
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "and on"));
        EXPECT_EQ(describe(path), "after,and on");
        EXPECT_EQ(
            testsupport::countLinesContaining(diag.file("ZPLogMgrDebug.log"),
                                              "LogMgr:WARN FileLogAppender::writeLog(): " + path +
                                                  " was removed or replaced; reopening it"),
            1);
        // The new file starts a new period: no rollover a day after the old one.
        testNow = kMarch2026 - 5 + kDay + 1;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "next day"));
        EXPECT_EQ(describe(path + ".1"), "absent");
    }
}

// A host-built appender that outlives its manager writes on, and no longer
// reaches the freed manager (ASan: heap-use-after-free before).
TEST_F(RollingFileTest, OutlivesItsManager) {
    auto appender = makeAppender(1);
    manager.reset();
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "first"));
    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "rolled"));
    EXPECT_EQ(describe(live()), "rolled");
    EXPECT_EQ(describe(backup(1)), "first");
}

// A service started again (LogMgrFini, then LogMgrInit) days later, whose
// live file was moved away or replaced in between, must not roll its new
// file over at the first line: that would delete the oldest backup and
// replace ".1" with a copy of a file only just begun.
TEST_F(RollingFileTest, RestartedServiceKeepsItsBackups) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a new file" : "moved away");
        TempDir here;
        std::string path = here.file("app.log");
        testsupport::writeFile(path + ".1", "backup 1\n");
        testsupport::writeFile(path + ".2", "backup 2\n");
        FileLogAppender::startTime = 0;
        testNow = kMarch2026;
        {
            FileLogAppender earlier("Billing", here.path(), "app.log", 2, kQueuePattern, testClock);
            ASSERT_TRUE(earlier.writeLog(SEVERITY_INFO, "earlier run"));
        }
        ASSERT_TRUE(logmgr::platform::renameFile(path, here.file("rotated")));
        testNow = kMarch2026 + 2 * kDay;
        if (replaced) {
            testsupport::writeFile(path, "");
            const bool kept = logmgr::platform::writeCreationTime(path, testNow);
            ASSERT_TRUE(kept || !testsupport::creationTimesKept());
        }
        FileLogAppender later("Billing", here.path(), "app.log", 2, kQueuePattern, testClock);
        ASSERT_TRUE(later.writeLog(SEVERITY_INFO, "later run"));
        EXPECT_EQ(describe(path), "later run");
        EXPECT_EQ(describe(path + ".1"), "backup 1");
        EXPECT_EQ(describe(path + ".2"), "backup 2");
    }
}

// A file that could not be opened at construction is retried at each line,
// and reopening appends to whatever the file holds by then.
TEST_F(RollingFileTest, UnopenableFileIsRetriedAndAppendedTo) {
    std::string missing = dir.file("later");
    auto appender = makeAppender(1, missing);
    std::string path = logmgr::platform::joinPath(missing, "app.log");
    EXPECT_TRUE(diagnosed("LogMgr:ERROR FileLogAppender(): " + path + " could not be created"));

    EXPECT_FALSE(appender->writeLog(SEVERITY_INFO, "lost"));
    EXPECT_TRUE(
        diagnosed("LogMgr:ERROR " LOGMGR_TAG_FILE_WRITE ": " + path + " could NOT be created"));

    ASSERT_TRUE(logmgr::platform::makeDirectory(missing));
    testsupport::writeFile(path, "earlier\n");
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "kept"));
    EXPECT_EQ(describe(path), "earlier,kept");
}

// A clock that reads kMarch2026 for its first three readings and a day and
// a second later from then on. The appender reads it once per line of a
// batch, so the fourth line of a batch is the first one past the period.
std::atomic<int> steppingClockReads{0};
long long steppingClock() { return kMarch2026 + (steppingClockReads++ < 3 ? 0 : kDay + 1); }

// A batch leaves in one write, yet each line is checked for the rollover:
// the line that triggers it is the first of the new live file.
TEST_F(RollingFileTest, BatchRollsOverAtTheTriggeringLine) {
    auto appender = makeAppender(2);
    steppingClockReads = 0;
    appender->setClock(steppingClock);
    const std::vector<std::string> messages = {"one", "two", "three", "four", "five", "six"};
    std::vector<FileLogAppender::PendingLine> lines = pendingLines(messages);
    appender->writeLogs(lines);
    for (const auto& line : lines) EXPECT_TRUE(line.written) << std::string(line.text, line.length);
    EXPECT_EQ(describe(backup(1)), "one,two,three");
    EXPECT_EQ(describe(live()), "four,five,six");
    EXPECT_EQ(describe(backup(2)), "absent");
}

// Without a manager the appender works and writes no diagnostics.
TEST_F(RollingFileTest, WorksWithoutManager) {
    manager.reset();
    ASSERT_EQ(currentLogMgr.load(), nullptr);
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "alone"));
    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "rolled"));
    EXPECT_EQ(describe(live()), "rolled");
    EXPECT_EQ(describe(backup(1)), "alone");
    EXPECT_TRUE(diagnostics().empty());
}

// Lines from several threads arrive whole, each exactly once.
TEST_F(RollingFileTest, ConcurrentWritersProduceWholeLines) {
    auto appender = makeAppender(1);
    const int kThreads = 4, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&appender, t] {
            for (int i = 0; i < kLines; ++i)
                appender->writeLog(SEVERITY_INFO,
                                   "t" + std::to_string(t) + "-" + std::to_string(i));
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> seen;
    for (const std::string& line : readLines(live())) {
        ASSERT_EQ(line.rfind("Mar 07 2026 02:50:45 | Billing | INFO    | t", 0), 0u) << line;
        seen.insert(testsupport::messageOf(line));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(readLines(live()).size(), static_cast<size_t>(kThreads * kLines));
}
