/*
 * Checks LogMgrLog, the diagnostic writer that puts lines into ZPLogMgrDebug.log in a given
 * directory. Each test constructs it with an on/off flag and a directory, calls debug, warn or
 * error with printf-style arguments, and reads the file back. Lines carry a LogMgr:LEVEL prefix,
 * are on disk as soon as the call returns, start a fresh file on each construction, are cut at
 * 1023 characters and never interleave across threads. When switched off, or unable to open its
 * file, it writes nothing and creates nothing.
 */
#include "logmgr/log_mgr_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

using testsupport::readFile;
using testsupport::readLines;
using testsupport::TempDir;

namespace {
const char kFile[] = "ZPLogMgrDebug.log";
}

TEST(LogMgrLogTest, WritesPrefixedLinesAtEachLevel) {
    TempDir dir;
    {
        LogMgrLog log(true, dir.path());
        log.debug("Exit: LogMgr()");
        log.warn("value %d", 42);
        log.error("%s-%s", "a", "b");
    }
    // The inner braces destroy the log first, so the file is read only after the writer is gone.
    EXPECT_EQ(readFile(dir.file(kFile)),
              "LogMgr:DEBUG Exit: LogMgr()\nLogMgr:WARN value 42\nLogMgr:ERROR a-b\n");
}

TEST(LogMgrLogTest, LineIsInTheFileWhenTheCallReturns) {
    TempDir dir;
    LogMgrLog log(true, dir.path());
    log.debug("first");
    // The file is read while the log is still alive, so this passes only if each line reaches the
    // file before the call returns.
    EXPECT_EQ(readFile(dir.file(kFile)), "LogMgr:DEBUG first\n");
}

TEST(LogMgrLogTest, SwitchedOffTouchesNothing) {
    TempDir dir;
    testsupport::writeFile(dir.file(kFile), "from an earlier run\n");
    {
        LogMgrLog log(false, dir.path());
        log.debug("d");
        log.warn("w");
        log.error("e");
        // Even the lock calls are made while switched off, and the file from the earlier run must
        // still come through untouched.
        log.mutexLock();
        log.mutexUnlock();
    }
    EXPECT_EQ(readFile(dir.file(kFile)), "from an earlier run\n");

    TempDir empty;
    { LogMgrLog log(false, empty.path()); }
    // A switched-off log does not even create an empty file.
    EXPECT_FALSE(testsupport::fileExists(empty.file(kFile)));
}

TEST(LogMgrLogTest, EachStartBeginsAFreshFile) {
    TempDir dir;
    { LogMgrLog(true, dir.path()).debug("first run"); }
    { LogMgrLog(true, dir.path()).debug("second run"); }
    // The second construction starts the file over, so only the second run's line remains.
    EXPECT_EQ(readFile(dir.file(kFile)), "LogMgr:DEBUG second run\n");
}

TEST(LogMgrLogTest, TrailingSeparatorGivesTwo) {
    TempDir dir;
    { LogMgrLog(true, dir.path() + "/").debug("x"); }
    // "dir//ZPLogMgrDebug.log" names the same file.
    EXPECT_EQ(readFile(dir.file(kFile)), "LogMgr:DEBUG x\n");
}

TEST(LogMgrLogTest, UnopenableFileDropsLinesQuietly) {
    TempDir dir;
    // The directory does not exist, so the file cannot be opened. The calls that follow must still
    // return normally, and the log still reports itself enabled.
    LogMgrLog log(true, dir.file("missing/sub"));
    log.debug("dropped");
    log.error("dropped too");
    EXPECT_TRUE(log.isEnabled());
    // Nothing is created on the way: the directory stays missing.
    EXPECT_FALSE(testsupport::fileExists(dir.file("missing")));
}

TEST(LogMgrLogTest, CutsLongTextAt1023Characters) {
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{1022, 1022}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
    // Texts up to 1023 characters are kept whole; from 1024 on, only the first 1023 survive, so
    // 5000 characters become 1023.
    for (const Case& c : cases) {
        TempDir dir;
        std::string text(c.length, 'x');
        // A distinct first character makes a cut taken from the wrong end show up.
        text[0] = 'A';
        { LogMgrLog(true, dir.path()).warn("%s", text.c_str()); }
        EXPECT_EQ(readFile(dir.file(kFile)), "LogMgr:WARN " + text.substr(0, c.kept) + "\n")
            << c.length;
    }
    // A host may take the limit by reference or address: the header must
    // then provide its definition, not only a value.
    const int* limit = &LogMgrLog::MAX_MESSAGE_LENGTH;
    // Reading through a volatile pointer keeps the address in use, so the test builds only if the
    // constant has a definition, not just an in-class value.
    volatile const int* const escaped = limit;
    EXPECT_EQ(*escaped, 1023);
}

TEST(LogMgrLogTest, NewlinesInsideTheTextAreKept) {
    TempDir dir;
    { LogMgrLog(true, dir.path()).debug("one\ntwo"); }
    // The embedded newline is written as is, so one call yields two lines in the file, and only
    // one newline is added at the end.
    EXPECT_EQ(readFile(dir.file(kFile)), "LogMgr:DEBUG one\ntwo\n");
}

TEST(LogMgrLogTest, ConcurrentLinesNeverInterleave) {
    TempDir dir;
    const int kThreads = 4;
    const int kLines = 2000;
    {
        LogMgrLog log(true, dir.path());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                std::string body(200, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) log.debug("%d:%s", t, body.c_str());
            });
        }
        for (std::thread& th : threads) th.join();
    }
    std::vector<std::string> lines = readLines(dir.file(kFile));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        // Each line is the 13-character "LogMgr:DEBUG " prefix, the thread digit and a colon, then
        // 200 letters. A line mixed from two calls would differ in length or in letters.
        ASSERT_EQ(line.size(), 13u + 2u + 200u) << line;
        char id = line[13];
        // The digit at index 13 names the thread, and the body must be all of that thread's own
        // letter, 'a' plus its number.
        EXPECT_EQ(line.substr(15), std::string(200, static_cast<char>('a' + (id - '0'))));
    }
}
