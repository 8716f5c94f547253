// A queue manager driven the way the log manager drives it: a manager with
// its own diagnostic log in a temporary directory, and the queue thread run
// on a std::thread until the running flag falls.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "support/event_log_records.h"
#include "support/test_support.h"

namespace queuetest {

inline nsCLog::eSeverity severity(int value) { return static_cast<nsCLog::eSeverity>(value); }
inline nsCLog::eTarget target(int value) { return static_cast<nsCLog::eTarget>(value); }

inline InternalLogObj record(int targetValue, int severityValue, const std::string& message) {
    return InternalLogObj(target(targetValue), severity(severityValue), message);
}

class QueueHarness {
public:
    static constexpr const char* kLogFile = "queue.log";

    // logDir empty: the temporary directory itself.
    void build(int syslogThreshold, int logfileThreshold, bool diagnostics = true,
               std::string logDir = "") {
        mgr.reset(new LogMgr(LogMgr::DiagnosticsOnly{}, diagnostics, dir.path()));
        queue.reset(new QueueMgr(severity(syslogThreshold), severity(logfileThreshold),
                                 logDir.empty() ? dir.path() : logDir, kLogFile, 3, "QueueTest"));
    }

    void startThread() {
        mgr->running = true;
        worker = std::thread([this] { queue->runQueueMgr(); });
        testsupport::waitFor([this] { return queue->queueMgrRunning(); });
    }

    // The log manager's order: clear the running flag, wake, join.
    void stopThread() {
        if (!worker.joinable()) return;
        mgr->running = false;
        queue->flush();
        worker.join();
    }

    ~QueueHarness() {
        if (worker.joinable()) {
            mgr->running = false;
            queue->flush();
            worker.join();
        }
        queue.reset();
        mgr.reset();
    }

    std::string logPath() const { return dir.file(kLogFile); }
    std::string diagPath() const { return dir.file("ZPLogMgrDebug.log"); }

    // The message part of every line of the log file, in file order.
    std::vector<std::string> fileMessages() const {
        std::vector<std::string> messages;
        for (const std::string& line : testsupport::readLines(logPath()))
            messages.push_back(testsupport::messageOf(line));
        return messages;
    }

    std::vector<std::string> diagLines() const { return testsupport::readLines(diagPath()); }

    bool queueEmpty() {
        pthread_mutex_lock(&queue->queueMutex);
        const bool empty = queue->logQueue.empty();
        pthread_mutex_unlock(&queue->queueMutex);
        return empty;
    }

    testsupport::TempDir dir;
    std::unique_ptr<LogMgr> mgr;
    std::unique_ptr<QueueMgr> queue;
    std::thread worker;
};

// Holds the log file's lock, so that the queue thread stops at its next
// file write, as it would at a frozen file system.
class WriterHold {
public:
    explicit WriterHold(QueueMgr& queue) : queue(queue) { queue.fileAppender.mutexLock(); }
    ~WriterHold() { release(); }
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;
    void release() {
        if (held) queue.fileAppender.mutexUnlock();
        held = false;
    }

private:
    QueueMgr& queue;
    bool held = true;
};

// A text that no earlier run left in the journal.
inline std::string uniqueTag(const char* what) {
    static std::atomic<int> counter{0};
    return std::string(what) + "-" + std::to_string(testsupport::processId()) + "-" +
           std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
           std::to_string(counter++);
}

inline int countContaining(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace queuetest
