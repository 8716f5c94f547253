// zplog cases that need what only Linux offers: the journal, a FIFO for
// standard input, a service stopped by a signal, and command lines longer
// than Windows takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "service_daemon.h"
#include "support/journal_reader.h"
#include "support/test_support.h"
#include "tool_process.h"
#include "zplog_to_service.h"

using namespace toolstest;
using testsupport::messageOf;
using testsupport::TempDir;
using testsupport::waitFor;

TEST_F(ZplogToService, WordsAreOneMessageAndAliasesBecomeKeywords) {
    // Entries of earlier runs stay in the journal: the marker is this run's.
    const std::string journalText = "alias check journal " + dir.path();
    ToolResult toFile = zplog({"-l", "Warning", "-t", "FILE", "alias", "check", "one"});
    ToolResult toJournal = zplog({"--level=ZPLOG_ERROR", "-tsyslog", journalText});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    ASSERT_EQ(toJournal.status, 0) << toJournal.err;
    ASSERT_EQ(messagesWith(service.logFile, "alias check one", 1),
              std::vector<std::string>{"alias check one"});
    EXPECT_EQ(severitiesWith(service.logFile, "alias check one"),
              std::vector<std::string>{"WARN   "});
    std::vector<std::string> entries;
    EXPECT_TRUE(waitFor([&] {
        entries = testsupport::journalMessagesContaining(journalText);
        return !entries.empty();
    }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), journalText);
    EXPECT_EQ(severitiesWith(service.logFile, journalText).size(), 0u);
}

// Windows takes at most 32,767 characters for a whole command line, far
// less than one frame holds, so only here can a command-line message be too
// long.
TEST_F(ZplogToService, TooLongCommandLineMessageIsRefusedBeforeConnecting) {
    // Ten words of 100,000 bytes: one argument may not exceed 128 KiB.
    std::vector<std::string> words(10, std::string(100000, 'w'));
    ToolResult result = zplog(words);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("too long for one frame"), std::string::npos) << result.err;
    ASSERT_EQ(zplog({"marker after the refusal"}).status, 0);
    ASSERT_EQ(messagesWith(service.logFile, "marker after", 1).size(), 1u);
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "wwwwwwww"), 0);
}

// A service that stops while zplog streams: the goodbye goes unanswered,
// and zplog says so instead of exiting with success.
TEST(ZplogServiceGone, StoppedServiceMidStreamExitsWithOne) {
    TempDir dir;
    ServiceDaemon service(dir.path());
    ASSERT_TRUE(service.ready()) << service.banner();
    std::string fifo = dir.file("stdin.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing first, so that zplog's open of its end does not
    // block; zplog sees the end of its input when this is closed.
    int input = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(input, 0);
    auto send = [input](const std::string& line) {
        return ::write(input, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    ToolProcess client({zplogPath(), "-p", std::to_string(service.port)}, dir.path(), withoutPort(),
                       fifo);
    ASSERT_TRUE(send("while the service runs\n"));
    ASSERT_EQ(messagesWith(service.logFile, "while the service", 1).size(), 1u);
    EXPECT_EQ(service.stop(), 0);
    EXPECT_TRUE(send("after the service stopped\n"));
    ::close(input);
    int status = -1;
    ASSERT_TRUE(client.waitExit(status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(client.err().find("zplog: "), std::string::npos);
    EXPECT_EQ(testsupport::countLinesContaining(service.logFile, "after the service stopped"), 0);
}
