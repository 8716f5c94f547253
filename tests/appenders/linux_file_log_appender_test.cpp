// What the rolling file does on Linux only: recorded creation times in an
// extended attribute, inode attributes, file size limits and /dev/full.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "log/diagnostic_tags.h"
#include "rolling_file_fixture.h"
#include "support/file_attributes.h"

using testsupport::setAppendOnly;

// A rollover needs no room: the live file becomes ".1" by a rename, which
// takes the same time at any size, not by a copy as large as the file. With
// no file allowed to grow past 10 bytes, the backups still move up and the
// old lines become ".1"; only the triggering line, too long, is lost.
TEST_F(RollingFileTest, RolloverNeedsNoRoomForACopy) {
    manager.reset();  // no diagnostic file: only the appender's files grow
    for (int n = 1; n <= 3; ++n)
        testsupport::writeFile(backup(n), "backup " + std::to_string(n) + "\n");
    auto appender = makeAppender(3);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "old"));
    struct stat before {};
    ASSERT_EQ(::stat(live().c_str(), &before), 0);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 10;  // no file may grow past 10 bytes: a copy would fail
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    testNow = kMarch2026 + kDay + 1;
    bool written = appender->writeLog(SEVERITY_INFO, "no room");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    std::vector<std::string> files;
    for (int n = 0; n <= 4; ++n) files.push_back(describe(n ? backup(n) : live()));
    EXPECT_EQ(files, (std::vector<std::string>{"", "old", "backup 1", "backup 2", "absent"}));
    struct stat after {};
    ASSERT_EQ(::stat(backup(1).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the backup is not the file that was live";

    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "with room"));
    EXPECT_EQ(describe(live()), "with room");
}

// A live file that can be neither renamed nor emptied (append-only: the
// counterpart of a file another program holds on Windows) is not copied
// either: its lines would then be in two files. It keeps them all, is
// appended to, and the rollover is tried again a day later.
TEST_F(RollingFileTest, LiveFileThatCannotMoveKeepsEveryLineOnce) {
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "old"));
    if (!setAppendOnly(live(), true)) GTEST_SKIP() << "append-only attribute not available here";
    struct Unlock {
        std::string path;
        ~Unlock() { setAppendOnly(path, false); }
    } unlock{live()};

    long long failedAt = kMarch2026 + kDay + 1;
    testNow = failedAt;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "trigger"));
    EXPECT_EQ(describe(live()), "old,trigger");
    EXPECT_EQ(describe(backup(1)), "absent");
    EXPECT_EQ(FileLogAppender::startTime.load(), failedAt);
    EXPECT_TRUE(diagnosed("LogMgr:ERROR FileLogAppender::rollover(): " + live() +
                          " can be neither renamed nor emptied; it is kept"));
    EXPECT_TRUE(diagnosed("LogMgr:WARN " LOGMGR_TAG_FILE_WRITE
                          ": deletion during rollover failed for MSG=trigger"));

    testNow = failedAt + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "retry"));
    EXPECT_EQ(diagnosedCount("can be neither renamed nor emptied"), 2);
    EXPECT_EQ(describe(live()), "old,trigger,retry");
    EXPECT_EQ(describe(backup(1)), "absent");

    // Once it may move again, it does.
    ASSERT_TRUE(setAppendOnly(live(), false));
    testNow = failedAt + 2 * kDay + 2;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "moved"));
    EXPECT_EQ(describe(live()), "moved");
    EXPECT_EQ(describe(backup(1)), "old,trigger,retry");
}

// A backup that cannot move (immutable: the counterpart of one another
// program holds on Windows) stops the shift: no backup is replaced, every
// one stays where it was, the live file keeps its lines, and the next try a
// day later completes once it may move.
TEST_F(RollingFileTest, BackupThatCannotMoveKeepsEveryBackupInPlace) {
    for (int n = 1; n <= 2; ++n)
        testsupport::writeFile(backup(n), "backup " + std::to_string(n) + "\n");
    auto appender = makeAppender(3);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "old"));
    if (!testsupport::setImmutable(backup(2), true))
        GTEST_SKIP() << "immutable attribute not available here";
    struct Unlock {
        std::string path;
        ~Unlock() { testsupport::setImmutable(path, false); }
    } unlock{backup(2)};

    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "held"));
    std::vector<std::string> files;
    for (int n = 0; n <= 3; ++n) files.push_back(describe(n ? backup(n) : live()));
    EXPECT_EQ(files, (std::vector<std::string>{"old,held", "backup 1", "backup 2", "absent"}));
    EXPECT_TRUE(diagnosed("LogMgr:WARN " LOGMGR_TAG_BACKUP_SHIFT ": " + backup(2) +
                          " could not be moved; every backup stays where it was"));

    ASSERT_TRUE(testsupport::setImmutable(backup(2), false));
    testNow = kMarch2026 + 2 * kDay + 2;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "free"));
    files.clear();
    for (int n = 0; n <= 3; ++n) files.push_back(describe(n ? backup(n) : live()));
    EXPECT_EQ(files, (std::vector<std::string>{"free", "old,held", "backup 1", "backup 2"}));
}

// Without a usable recorded creation time the file system's birth time counts.
TEST_F(RollingFileTest, UnrecordedFileIsMeasuredFromItsBirthTime) {
    for (const char* attribute : {"", "12ab"}) {
        SCOPED_TRACE(attribute);
        TempDir here;
        std::string path = here.file("app.log");
        testsupport::writeFile(path, "unrecorded\n");
        if (*attribute) {
            ASSERT_EQ(::setxattr(path.c_str(), "user.logmgr.created", attribute,
                                 std::strlen(attribute), 0),
                      0);
        }
        // The file system stamps from a clock of its own, which can be a
        // second ahead of time() at the turn of a second.
        long long afterCreation = std::time(nullptr) + 1;
        FileLogAppender::startTime = 0;
        testNow = afterCreation + kDay + 2;
        FileLogAppender appender("Billing", here.path(), "app.log", 2, kQueuePattern, testClock);
        EXPECT_LE(FileLogAppender::startTime.load(), afterCreation);
        EXPECT_GT(FileLogAppender::startTime.load(), afterCreation - 60);
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "later"));
        EXPECT_EQ(describe(path), "later");
        EXPECT_EQ(describe(path + ".1"), "unrecorded");
    }
}

// A recorded creation time at either end of the 64-bit range (a damaged or
// planted attribute) must not overflow the rollover test: the far future is
// simply not due, the far past is.
TEST_F(RollingFileTest, ExtremeRecordedCreationTimes) {
    struct Case {
        const char* attribute;
        const char* live;
        const char* firstBackup;
    } cases[] = {
        {"9223372036854775807", "earlier,now", "absent"},
        {"-9223372036854775808", "now", "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        TempDir here;
        std::string path = here.file("app.log");
        testsupport::writeFile(path, "earlier\n");
        ASSERT_EQ(::setxattr(path.c_str(), "user.logmgr.created", c.attribute,
                             std::strlen(c.attribute), 0),
                  0);
        FileLogAppender::startTime = 0;
        testNow = kMarch2026;
        FileLogAppender appender("Billing", here.path(), "app.log", 2, kQueuePattern, testClock);
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "now"));
        EXPECT_EQ(describe(path), c.live);
        EXPECT_EQ(describe(path + ".1"), c.firstBackup);
    }
}

// A write the file system refuses is reported, not passed off as written.
TEST_F(RollingFileTest, FailedWriteReturnsFalse) {
    ASSERT_EQ(::symlink("/dev/full", live().c_str()), 0);
    auto appender = makeAppender(1);
    FileLogAppender::startTime = kMarch2026;
    EXPECT_FALSE(appender->writeLog(SEVERITY_INFO, "no space"));
    EXPECT_FALSE(appender->writeLog(SEVERITY_INFO, "still no space"));
}

// A write that fails midway (the file may not grow further, as when the disk
// fills) must take its fragment back out: otherwise the next line is glued
// to it and both records are corrupted.
TEST_F(RollingFileTest, FailedWriteLeavesNoFragment) {
    manager.reset();  // no diagnostic file: only the live file grows
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "first"));
    // Also after a rollover, whose new live file is opened afresh.
    testNow = kMarch2026 + kDay + 1;
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "rolled"));
    const std::string before = readFile(live());

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = before.size() + 20;  // room for part of the next line only
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool written = appender->writeLog(SEVERITY_INFO, "does not fit in the room that is left");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(live()), before);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "after"));
    // Whole lines only: no leftover, and no gap where the fragment was.
    EXPECT_EQ(readFile(live()), before + "Mar 08 2026 02:50:46 | Billing | INFO    | after\n");
}

// A batch cut short by the file system keeps its whole lines, and the
// fragment of the next is taken back; each line reports its own outcome.
TEST_F(RollingFileTest, BatchCutShortKeepsItsWholeLines) {
    manager.reset();  // no diagnostic file: only the live file grows
    auto appender = makeAppender(1);
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "first"));
    const std::string before = readFile(live());
    const std::string lineOf = "Mar 07 2026 02:50:45 | Billing | INFO    | ";
    const std::vector<std::string> messages = {"fits", "fits too", "does not fit", "nor this"};

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = before.size() + 2 * lineOf.size() + 13 + 20;  // two lines and a bit
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<FileLogAppender::PendingLine> lines = pendingLines(messages);
    appender->writeLogs(lines);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    std::vector<bool> outcomes;
    for (const auto& line : lines) outcomes.push_back(line.written);
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(readFile(live()), before + lineOf + "fits\n" + lineOf + "fits too\n");
    ASSERT_TRUE(appender->writeLog(SEVERITY_INFO, "after"));
    EXPECT_EQ(describe(live()), "first,fits,fits too,after");
}
