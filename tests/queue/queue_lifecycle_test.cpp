// The queue manager's life: construction, flush, shutdown and destruction
// with their diagnostic lines, the final drain, and what happens to records
// pushed late.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "platform/clock.h"
#include "queue_harness.h"

using namespace queuetest;
using testsupport::waitFor;

namespace {

// The diagnostic lines written by the queue manager itself, in order.
std::vector<std::string> queueLines(const std::vector<std::string>& diag) {
    std::vector<std::string> lines;
    for (const std::string& line : diag)
        if (line.find("QueueMgr") != std::string::npos) lines.push_back(line);
    return lines;
}

// Holds the file appender's mutex, so that the queue thread stops inside its
// next file write; released at the latest when the test leaves.
class FileWriteHold {
public:
    explicit FileWriteHold(FileLogAppender& appender) : appender(appender) { appender.mutexLock(); }
    ~FileWriteHold() { release(); }
    void release() {
        if (!held) return;
        held = false;
        appender.mutexUnlock();
    }

private:
    FileLogAppender& appender;
    bool held = true;
};

// Each turn's deadline an hour ahead: only a wake-up gets a record written.
long long anHourAhead() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600;
}

}  // namespace

TEST(QueueLifecycle, FlushAndShutdownAreIdempotentWithTheirDiagnostics) {
    QueueHarness h;
    h.build(200, 100);
    EXPECT_TRUE(h.queue->isValid());
    EXPECT_FALSE(h.queue->queueMgrRunning());

    h.queue->flush();  // queue thread not started yet
    h.startThread();
    EXPECT_TRUE(h.queue->queueMgrRunning());
    // Without a flush the thread notices the cleared flag at its deadline.
    h.mgr->running = false;
    h.worker.join();

    h.queue->flush();
    EXPECT_FALSE(h.queue->queueMgrRunning());
    h.queue->flush();
    h.queue->shutdown();
    EXPECT_FALSE(h.queue->isValid());
    h.queue->shutdown();
    h.queue.reset();

    EXPECT_EQ(queueLines(h.diagLines()),
              (std::vector<std::string>{
                  "LogMgr:DEBUG QueueMgr() - Pointer Initialization Successful",
                  "LogMgr:DEBUG Exit: QueueMgr::flush()",
                  "LogMgr:DEBUG runQueueMgr() - EXITING since LogMgr is *NOT* running",
                  "LogMgr:DEBUG Enter: QueueMgr::flush()",
                  "LogMgr:DEBUG Exit: QueueMgr::flush()",
                  "LogMgr:DEBUG Exit: QueueMgr::flush()",
                  "LogMgr:DEBUG Enter: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Exit: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Exit: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Enter: ~QueueMgr()",
                  "LogMgr:DEBUG Exit: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Exit: ~QueueMgr()",
              }));
}

TEST(QueueLifecycle, DestructorShutsDownAValidQueue) {
    QueueHarness h;
    h.build(200, 100);
    h.queue.reset();
    EXPECT_EQ(queueLines(h.diagLines()),
              (std::vector<std::string>{
                  "LogMgr:DEBUG QueueMgr() - Pointer Initialization Successful",
                  "LogMgr:DEBUG Enter: ~QueueMgr()",
                  "LogMgr:DEBUG Enter: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Exit: QueueMgr::shutdown()",
                  "LogMgr:DEBUG Exit: ~QueueMgr()",
              }));
}

TEST(QueueLifecycle, WithoutAManagerItIsNotValidAndStaysSilent) {
    testsupport::TempDir dir;
    ASSERT_EQ(currentLogMgr.load(), nullptr);
    auto queue =
        std::make_unique<QueueMgr>(severity(100), severity(100), dir.path(), "q.log", 1, "S");
    EXPECT_FALSE(queue->isValid());

    // A manager built afterwards must receive nothing from it.
    LogMgr later(LogMgr::DiagnosticsOnly{}, true, dir.path());
    later.running = true;
    queue->push(record(900, 500, "dropped"));
    queue->runQueueMgr();  // returns at once: there is nothing to run
    EXPECT_FALSE(queue->queueMgrRunning());
    queue->flush();
    queue->shutdown();
    queue.reset();
    later.running = false;

    EXPECT_EQ(queueLines(testsupport::readLines(dir.file("ZPLogMgrDebug.log"))),
              std::vector<std::string>{});
    EXPECT_EQ(testsupport::readFile(dir.file("q.log")), "");
}

TEST(QueueLifecycle, ThresholdTextIsTheFileThreshold) {
    struct Case {
        int logfileThreshold;
        const char* text;
    } cases[] = {{100, "DEBUG"}, {200, "INFO"},    {300, "WARN"},    {400, "ERROR"}, {500, "FATAL"},
                 {0, "UNKNOWN"}, {250, "UNKNOWN"}, {600, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const Case& c : cases) {
        QueueHarness h;
        // The event-log threshold differs from the file's every time.
        h.build(c.logfileThreshold == 500 ? 100 : 500, c.logfileThreshold, false);
        EXPECT_EQ(h.queue->returnlogThresholdLevel(), c.text) << c.logfileThreshold;
    }
}

TEST(QueueLifecycle, IdleThreadKeepsTurning) {
    QueueHarness h;
    h.build(500, 100);
    h.startThread();
    // flush() while the manager still runs clears the flag; the next turn,
    // at the latest after the poll interval, sets it again.
    h.queue->flush();
    EXPECT_FALSE(h.queue->queueMgrRunning());
    EXPECT_TRUE(waitFor([&] { return h.queue->queueMgrRunning(); }));
    // And it still writes.
    h.queue->push(record(900, 100, "after idle turns"));
    EXPECT_TRUE(waitFor([&] { return h.fileMessages().size() == 1; }));
    h.stopThread();
    EXPECT_EQ(h.fileMessages(), std::vector<std::string>{"after idle turns"});
}

// While the queue thread is held inside a file write, producers still push
// at once; records queued when the running flag falls are written by the
// final drain, after the record being written, in push order.
TEST(QueueLifecycle, ProducersDoNotWaitForOutputAndFinalDrainWritesTheRest) {
    QueueHarness h;
    h.build(500, 100);
    h.startThread();

    FileWriteHold hold(h.queue->fileAppender);
    h.queue->push(record(900, 200, "held"));
    // Taken out of the queue: the thread is now in (or entering) the write.
    ASSERT_TRUE(waitFor([&] { return h.queueEmpty(); }));

    const int kProducers = 2, kEach = 100;
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                h.queue->push(record(900, 200, "p" + std::to_string(p) + "-" + std::to_string(i)));
            ++finished;
        });
    }
    const bool pushedWhileHeld = waitFor([&] { return finished == kProducers; });
    // The flag falls before the held write can end, so what the producers
    // queued meanwhile is left to the final drain.
    h.mgr->running = false;
    hold.release();
    h.queue->flush();
    for (std::thread& t : producers) t.join();
    h.worker.join();
    EXPECT_TRUE(pushedWhileHeld) << "a producer waited for the file write";

    std::vector<std::string> file = h.fileMessages();
    ASSERT_EQ(file.size(), 1u + kProducers * kEach);
    EXPECT_EQ(file[0], "held");
    // The rest in the order their pushes took the locks, as the push
    // diagnostics show it.
    std::vector<std::string> pushOrder;
    for (const std::string& line : h.diagLines()) {
        const std::string prefix = "LogMgr:DEBUG " LOGMGR_TAG_QUEUED " - 200|900|p";
        if (line.compare(0, prefix.size(), prefix) == 0)
            pushOrder.push_back(line.substr(prefix.size() - 1));
    }
    EXPECT_EQ(std::vector<std::string>(file.begin() + 1, file.end()), pushOrder);
    EXPECT_EQ(testsupport::countLinesContaining(
                  h.diagPath(), "runQueueMgr() - EXITING since LogMgr is *NOT* running"),
              1);
}

// A record pushed while the queue thread is busy writing finds nobody
// waiting for its signal; the thread must see it before it waits again.
TEST(QueueLifecycle, RecordPushedWhileTheThreadWritesIsNotLeftWaiting) {
    QueueHarness h;
    h.build(500, 100);
    h.queue->setClock(anHourAhead);
    h.startThread();

    FileWriteHold hold(h.queue->fileAppender);
    h.queue->push(record(900, 200, "held"));
    ASSERT_TRUE(waitFor([&] { return h.queueEmpty(); }));
    h.queue->push(record(900, 200, "between turns"));
    hold.release();

    EXPECT_TRUE(waitFor([&] { return h.fileMessages().size() == 2; }));
    h.stopThread();
    EXPECT_EQ(h.fileMessages(), (std::vector<std::string>{"held", "between turns"}));
}

// The system clock set back (by NTP, date -s, a restored virtual machine)
// must not hold records back: the queue thread's waits measure a clock that
// never jumps. The seam makes the calendar the library reads ten minutes
// ahead of the clock the system waits on, as it is right after such a step.
// Lines still carry the calendar time.
TEST(QueueLifecycle, ClockSetBackDelaysNoRecord) {
    struct CalendarStep {
        CalendarStep() { logmgr::platform::stepCalendarClockForTests(600); }
        ~CalendarStep() { logmgr::platform::stepCalendarClockForTests(0); }
    } step;
    QueueHarness h;
    h.build(500, 100);
    h.startThread();
    for (std::size_t i = 0; i < 5; ++i) {
        const long long before = logmgr::platform::calendarSeconds();
        h.queue->push(record(900, 200, "after the step " + std::to_string(i)));
        ASSERT_TRUE(waitFor([&] { return h.fileMessages().size() == i + 1; })) << i;
        const long long after = logmgr::platform::calendarSeconds();
        const std::string line = testsupport::readLines(h.logPath()).back();
        bool stampedWithTheCalendar = false;
        for (long long second = before; second <= after; ++second) {
            std::string expected;
            h.queue->fileAppender.appendLine(severity(200), "", expected, second);
            stampedWithTheCalendar |=
                line.compare(0, expected.find(" | "), expected, 0, expected.find(" | ")) == 0;
        }
        EXPECT_TRUE(stampedWithTheCalendar) << line;
    }
    h.stopThread();
}

// Records that arrive after the queue thread's final drain (as from the
// socket thread, which ends later) are written by shutdown(), once.
TEST(QueueLifecycle, ShutdownWritesRecordsPushedAfterTheFinalDrain) {
    QueueHarness h;
    h.build(500, 100);
    h.startThread();
    h.queue->push(record(900, 200, "before stop"));
    h.stopThread();
    h.queue->push(record(900, 300, "late one"));
    h.queue->push(record(1000, 300, "late two"));
    EXPECT_EQ(h.fileMessages(), std::vector<std::string>{"before stop"});

    h.queue->shutdown();
    EXPECT_EQ(h.fileMessages(), (std::vector<std::string>{"before stop", "late one", "late two"}));
    h.queue->push(record(900, 300, "after shutdown"));  // dropped: the locks are gone
    h.queue.reset();
    EXPECT_EQ(h.fileMessages(), (std::vector<std::string>{"before stop", "late one", "late two"}));
}

// A host-built queue manager that outlives its manager no longer reaches it
// (ASan: heap-use-after-free before): its loop ends at once, and what is
// pushed is still written.
TEST(QueueLifecycle, OutlivesItsManager) {
    QueueHarness h;
    h.build(200, 100);
    h.mgr.reset();
    h.queue->push(record(900, 200, "after the manager"));
    h.queue->runQueueMgr();
    h.queue->flush();
    h.queue->shutdown();
    EXPECT_EQ(h.fileMessages(), std::vector<std::string>{"after the manager"});
}
