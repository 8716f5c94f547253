// Output faults while the queue runs: a full disk, a log directory removed
// and unwritable, a journal daemon restarted. Each time the queue keeps
// running, says what went wrong, counts what was lost and recovers.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log/diagnostic_tags.h"
#include "log/statistics.h"
#include "platform/file_system.h"
#include "platform/linux/event_log_paths.h"
#include "queue_harness.h"
#include "support/file_attributes.h"
#include "support/journal_reader.h"
#include "support/small_disk.h"

extern char** environ;

using namespace queuetest;
using logmgr::stats::counters;
using testsupport::fillUp;
using testsupport::setImmutable;
using testsupport::TmpfsMount;
using testsupport::waitFor;

namespace {

// A systemd-journald of its own namespace, so stopping it disturbs nobody
// else's journal.
class PrivateJournald {
public:
    PrivateJournald() : space("logmgrtest" + std::to_string(testsupport::processId())) {}
    ~PrivateJournald() {
        stop();
        std::system(("rm -rf /run/systemd/journal." + space + " " + storage()).c_str());
    }
    PrivateJournald(const PrivateJournald&) = delete;
    PrivateJournald& operator=(const PrivateJournald&) = delete;

    bool start() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string program = "/lib/systemd/systemd-journald";
        char* argv[] = {&program[0], &space[0], nullptr};
        int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid = -1;
            return false;
        }
        return waitFor([this] { return accepting(); });
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    std::string socket() const { return "/run/systemd/journal." + space + "/socket"; }

    // Where this journald keeps its files: "<machine id>.<namespace>" under
    // /var/log/journal when that exists, else under /run/log/journal.
    std::string storage() const {
        std::string found = "/run/log/journal/none." + space;
        const std::string suffix = "." + space;
        for (const char* root : {"/run/log/journal", "/var/log/journal"}) {
            DIR* dir = ::opendir(root);
            if (!dir) continue;
            while (const dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name.size() > suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    found = std::string(root) + "/" + name;
            }
            ::closedir(dir);
        }
        return found;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const journaltest::Entry& entry :
             journaltest::readEntries("SYSLOG_IDENTIFIER", "Zephra", storage()))
            texts.push_back(entry.at("MESSAGE"));
        return texts;
    }

private:
    bool accepting() const {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::string space;
    pid_t pid = -1;
};

// The service's alerts about this log file in the system journal.
std::vector<std::string> alertsAbout(const std::string& logPath, size_t count) {
    std::vector<std::string> alerts;
    waitFor([&] {
        alerts = testsupport::journalMessagesContaining("Log file " + logPath + " ");
        return alerts.size() >= count;
    });
    return alerts;
}

// Standard error goes to a file for the object's lifetime; text() reads what
// has arrived so far.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) : path(path), saved(::dup(2)) {
        std::fflush(stderr);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }
    std::string text() const { return testsupport::readBytes(path); }

private:
    std::string path;
    int saved;
};

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// With the disk full, records are lost, not acknowledged into nothing: the
// counters count them, the journal hears when it starts and when it ends
// (with the number lost), and once there is room again the next lines arrive
// whole, with no fragment of a lost one glued to them.
TEST(OutputFaults, FullDiskIsReportedAndLinesStayWhole) {
    ASSERT_TRUE(journaltest::journalRunning()) << "scripts/journald.sh start";
    QueueHarness h;
    const std::string disk = h.dir.file("disk");
    ASSERT_TRUE(logmgr::platform::makeDirectory(disk));
    TmpfsMount tmpfs(disk, "size=256k");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(tmpfs.error);
    h.build(200, 100, true, disk);
    const std::string logPath = disk + "/" + QueueHarness::kLogFile;
    h.queue->setAlertStderr(true);
    testing::internal::CaptureStderr();
    h.startThread();
    auto& c = counters();
    const std::uint64_t failedBefore = c.fileFailed.load();

    h.queue->push(record(900, 200, "before the disk filled"));
    ASSERT_TRUE(waitFor([&] { return testsupport::readLines(logPath).size() == 1; }));
    ASSERT_TRUE(fillUp(disk + "/filler"));
    // Longer than what is left of the file's last page, so the first one
    // also fails midway.
    const std::string filling(6000, 'x');
    for (int i = 0; i < 5; ++i) h.queue->push(record(900, 200, "lost " + filling));
    ASSERT_TRUE(waitFor([&] { return c.fileFailed.load() - failedBefore == 5; }));
    EXPECT_TRUE(h.queue->queueMgrRunning());

    ASSERT_TRUE(logmgr::platform::removeFile(disk + "/filler"));
    for (int i = 0; i < 3; ++i) h.queue->push(record(900, 200, "after " + std::to_string(i)));
    ASSERT_TRUE(waitFor([&] { return testsupport::readLines(logPath).size() == 4; }));
    h.stopThread();
    const std::string toldOnStderr = testing::internal::GetCapturedStderr();

    std::vector<std::string> messages;
    for (const std::string& line : testsupport::readLines(logPath))
        messages.push_back(testsupport::messageOf(line));
    EXPECT_EQ(messages, (std::vector<std::string>{"before the disk filled", "after 0", "after 1",
                                                  "after 2"}));
    EXPECT_EQ(c.fileFailed.load() - failedBefore, 5u);

    std::vector<std::string> alerts = alertsAbout(logPath, 2);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(endsWith(alerts[0], "| ERROR   | Log file " + logPath +
                                        " cannot be written; records are being lost"))
        << alerts[0];
    EXPECT_TRUE(endsWith(
        alerts[1], "| ERROR   | Log file " + logPath + " is written again; 5 records were lost"))
        << alerts[1];
    EXPECT_EQ(toldOnStderr, "logmgr: Log file " + logPath +
                                " cannot be written; records are being lost\n"
                                "logmgr: Log file " +
                                logPath + " is written again; 5 records were lost\n");
    // Each alert is an event of its own (the Windows message table holds a
    // sentence for each).
    std::vector<std::string> alertIds;
    for (const journaltest::Entry& entry : journaltest::readEntries("SYSLOG_IDENTIFIER", "Zephra"))
        if (entry.count("MESSAGE") &&
            entry.at("MESSAGE").find("Log file " + logPath + " ") != std::string::npos)
            alertIds.push_back(entry.at("ZPLOG_EVENT_ID"));
    EXPECT_EQ(alertIds, (std::vector<std::string>{"4097", "4098"}));
    EXPECT_EQ(countContaining(h.diagLines(), "Failed to write [lost x"), 5);
    EXPECT_EQ(countContaining(h.diagLines(), "LogMgr:WARN QueueMgr::raiseAlert() - Log file"), 2);
}

// After a line cut short, the fragment taken back leaves room for a short
// line: with long and short lines in turns, writes fail and work by turns.
// That is one failure, said once; "written again" is said only once writes
// have kept working, with every record lost in between, and without waiting
// for a stop.
TEST(OutputFaults, WritesFailingByTurnsRaiseOneAlertEachWay) {
    QueueHarness h;
    h.build(500, 100, false);  // no diagnostic log: it would outgrow the limit
    h.queue->setAlertStderr(true);
    StderrToFile told(h.dir.file("stderr"));
    h.startThread();
    auto& c = counters();
    const std::uint64_t failedBefore = c.fileFailed.load();
    const std::uint64_t processedBefore = c.fileProcessed.load();
    h.queue->push(record(900, 200, "before the limit"));
    ASSERT_TRUE(waitFor([&] { return c.fileProcessed.load() == processedBefore + 1; }));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = testsupport::readBytes(h.logPath()).size() + 4096;
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int kTurns = 8;
    for (int i = 1; i <= kTurns; ++i) {
        h.queue->push(record(900, 200, "long " + std::string(8192, 'x')));
        ASSERT_TRUE(waitFor([&] { return c.fileFailed.load() == failedBefore + i; }));
        h.queue->push(record(900, 200, "short " + std::to_string(i)));
        ASSERT_TRUE(waitFor([&] { return c.fileProcessed.load() == processedBefore + 1 + i; }));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    const std::string failing =
        "logmgr: Log file " + h.logPath() + " cannot be written; records are being lost\n";
    const std::string recovered = "logmgr: Log file " + h.logPath() + " is written again; " +
                                  std::to_string(kTurns) + " records were lost\n";
    EXPECT_TRUE(waitFor([&] { return told.text() == failing + recovered; })) << told.text();
    h.stopThread();
    EXPECT_EQ(told.text(), failing + recovered);
}

// The log directory removed while the service runs, and its parent made
// unwritable: the loss is noticed, each record that cannot be written is
// counted and reported; once the parent is writable again the directory
// and the file are made anew and take the next records.
TEST(OutputFaults, RemovedLogDirectoryIsRecreated) {
    QueueHarness h;
    const std::string parent = h.dir.file("parent");
    const std::string logDir = parent + "/log";
    const std::string logPath = logDir + "/" + QueueHarness::kLogFile;
    ASSERT_TRUE(logmgr::platform::makeDirectory(parent));
    ASSERT_TRUE(logmgr::platform::makeDirectory(logDir));
    h.build(200, 100, true, logDir);
    h.startThread();
    auto& c = counters();
    const std::uint64_t failedBefore = c.fileFailed.load();
    h.queue->push(record(900, 200, "before"));
    ASSERT_TRUE(waitFor([&] { return testsupport::readLines(logPath).size() == 1; }));

    ASSERT_EQ(std::system(("rm -rf '" + logDir + "'").c_str()), 0);
    if (!setImmutable(parent, true)) GTEST_SKIP() << "the immutable attribute is not available";
    struct Restore {
        std::string path;
        ~Restore() { setImmutable(path, false); }
    } restore{parent};
    // The loss is looked for at each batch: probe until a write fails.
    int probes = 0;
    ASSERT_TRUE(waitFor([&] {
        h.queue->push(record(900, 200, "probe " + std::to_string(probes++)));
        return c.fileFailed.load() > failedBefore;
    }));
    ASSERT_TRUE(setImmutable(parent, false));
    int later = 0;
    ASSERT_TRUE(waitFor([&] {
        h.queue->push(record(900, 200, "back " + std::to_string(later++)));
        return testsupport::fileExists(logPath) && !testsupport::readLines(logPath).empty();
    }));
    h.stopThread();

    // Whole lines only, of records pushed once the loss was noticed (probes
    // still queued when the directory came back are written too).
    for (const std::string& line : testsupport::readLines(logPath)) {
        const std::string message = testsupport::messageOf(line);
        const std::string word = message.substr(0, message.find(' '));
        EXPECT_TRUE(word == "probe" || word == "back") << line;
        EXPECT_EQ(message.find_first_not_of("0123456789", word.size() + 1), std::string::npos)
            << line;
    }
    const std::uint64_t lost = c.fileFailed.load() - failedBefore;
    std::vector<std::string> diag = h.diagLines();
    EXPECT_EQ(countContaining(diag, "LogMgr:WARN FileLogAppender::writeLog(): " + logPath +
                                        " was removed or replaced; reopening it"),
              1);
    EXPECT_EQ(countContaining(diag, "LogMgr:ERROR " LOGMGR_TAG_FILE_WRITE ": " + logPath +
                                        " could NOT be created"),
              static_cast<int>(lost));
    std::vector<std::string> alerts = alertsAbout(logPath, 2);
    ASSERT_EQ(alerts.size(), 2u);
    const std::string lostText =
        std::to_string(lost) + (lost == 1 ? " record was lost" : " records were lost");
    EXPECT_TRUE(endsWith(alerts[1], "is written again; " + lostText)) << alerts[1];
}

// The journal daemon stopped and started again: events fail (and are
// counted) while it is away, and the next ones reach it without a new
// registration.
TEST(OutputFaults, EventLogReconnectsToARestartedJournal) {
    PrivateJournald journald;
    if (!journald.start()) GTEST_SKIP() << "cannot start a systemd-journald of its own namespace";
    QueueHarness h;
    h.build(200, 100);
    logmgr::platform::ScopedEventLogSocketPaths eventLogPaths(journald.socket(),
                                                              h.dir.file("no-syslog"));
    h.startThread();
    auto& c = counters();
    const std::uint64_t failedBefore = c.eventLogFailed.load();

    h.queue->push(record(800, 400, "before the restart"));
    ASSERT_TRUE(waitFor([&] { return journald.messages().size() == 1; }));
    journald.stop();
    for (int i = 0; i < 3; ++i) h.queue->push(record(800, 400, "while away"));
    ASSERT_TRUE(waitFor([&] { return c.eventLogFailed.load() - failedBefore == 3; }));
    ASSERT_TRUE(journald.start());
    h.queue->push(record(800, 400, "after the restart"));
    ASSERT_TRUE(waitFor([&] { return journald.messages().size() == 2; }));
    h.stopThread();

    std::vector<std::string> messages = journald.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(endsWith(messages[0], "| before the restart")) << messages[0];
    EXPECT_TRUE(endsWith(messages[1], "| after the restart")) << messages[1];
    EXPECT_EQ(c.eventLogFailed.load() - failedBefore, 3u);
    EXPECT_EQ(countContaining(h.diagLines(), "Failed to write [while away] to Event Log"), 3);
}
