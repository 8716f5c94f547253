// The in-process queue's bound under a storm: the writer is held back
// through the file appender's own lock (as a stuck disk holds back a write),
// producers push far more than the bound, and what arrives, what is
// dropped, what the counters say and what the alerts tell must agree. Last,
// calls made on the queue thread itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/statistics.h"
#include "platform/event_log.h"
#include "queue_harness.h"

using namespace queuetest;
using logmgr::stats::counters;
using testsupport::waitFor;

namespace {

const std::size_t kBound = 64 * 1024;
// One record beyond the bound: a call is admitted while the queue holds
// less than the bound.
const std::size_t kSlack = sizeof(InternalLogObj) + 128;

// About 100 bytes, as a host's records are; numbered so that order and
// loss can be told.
std::string text(int producer, int sequence) {
    char head[32];
    std::snprintf(head, sizeof head, "p%d-%06d ", producer, sequence);
    return head + std::string(90, 'x');
}

void pushText(QueueMgr& queue, int producer, int sequence) {
    const std::string t = text(producer, sequence);
    queue.pushText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, t.data(), t.size());
}

// A producer thread that notes the most bytes it ever saw queued. Declared
// before a WriterHold, so that a failed assertion releases the writer
// before the producer is joined.
class Producer {
public:
    Producer(QueueMgr& queue, int id, int count) : queue(queue), id(id), count(count) {}
    ~Producer() {
        if (thread.joinable()) thread.join();
    }
    void start() {
        thread = std::thread([this] {
            for (int i = 0; i < count; ++i) {
                pushText(queue, id, i);
                const std::size_t held = queue.backlogBytes();
                if (held > mostSeen.load()) mostSeen.store(held);
            }
            done.store(true);
        });
    }
    void join() { thread.join(); }

    std::atomic<std::size_t> mostSeen{0};
    std::atomic<bool> done{false};

private:
    QueueMgr& queue;
    const int id;
    const int count;
    std::thread thread;
};

struct Counts {
    std::uint64_t submitted, full, dropped, waitMicros;
};

Counts countsNow() {
    auto& c = counters();
    return Counts{c.submitted.load(), c.queueFull.load(), c.queueDropped.load(),
                  c.queueWaitMicros.load()};
}

// The producer's number of each file line, in file order.
std::vector<int> sequencesOf(const std::vector<std::string>& messages, int producer) {
    std::vector<int> sequences;
    for (const std::string& m : messages) {
        int p = -1, s = -1;
        if (std::sscanf(m.c_str(), "p%d-%d", &p, &s) == 2 && p == producer) sequences.push_back(s);
    }
    return sequences;
}

std::vector<int> zeroTo(int count) {
    std::vector<int> all(count);
    for (int i = 0; i < count; ++i) all[i] = i;
    return all;
}

// Standard error captured for the object's lifetime, also when a failed
// assertion leaves the test early.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    ~StderrCapture() {
        if (!taken) testing::internal::GetCapturedStderr();
    }
    std::string take() {
        taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool taken = false;
};

std::vector<std::string> alertLines(const std::string& stderrText) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < stderrText.size()) {
        std::size_t end = stderrText.find('\n', start);
        if (end == std::string::npos) end = stderrText.size();
        const std::string line = stderrText.substr(start, end - start);
        if (line.find("logmgr: Log queue") == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

const char kFullWaiting[] =
    "logmgr: Log queue is full (maxQueueBytes=65536); callers wait up to 60000 ms for room, "
    "then drop their record";
const char kFullDropping[] =
    "logmgr: Log queue is full (maxQueueBytes=65536); records are being dropped";
const char kRoomAgainNoneDropped[] = "logmgr: Log queue has room again; 0 records were dropped";

}  // namespace

// With the writer stuck, callers wait at the bound instead of growing the
// queue; once it moves, every record arrives in order. Each of the three
// episodes is told once when it starts and once when the queue has room
// again.
TEST(QueueBound, WaitPolicyHoldsCallersAtTheBoundAndLosesNothing) {
    const int kEpisodes = 3, kEach = 2000;  // each about four times the bound
    QueueHarness h;
    h.build(500, 100);
    h.queue->setQueueBound(kBound, QueueBound::WAIT, 60000);
    h.queue->setAlertStderr(true);
    StderrCapture captured;
    h.startThread();
    const Counts before = countsNow();

    for (int episode = 0; episode < kEpisodes; ++episode) {
        const std::uint64_t fullBefore = countsNow().full;
        Producer producer(*h.queue, episode, kEach);
        WriterHold hold(*h.queue);
        producer.start();
        ASSERT_TRUE(waitFor([&] { return countsNow().full > fullBefore; }));
        EXPECT_FALSE(producer.done.load());
        EXPECT_LE(h.queue->backlogBytes(), kBound + kSlack);
        hold.release();
        producer.join();
        EXPECT_LE(producer.mostSeen.load(), kBound + kSlack);
        ASSERT_TRUE(waitFor([&] {
            return countContaining(h.diagLines(), "raiseAlert() - Log queue has room again") >
                   episode;
        }));
    }
    h.stopThread();
    const std::string told = captured.take();

    const std::vector<std::string> file = h.fileMessages();
    for (int episode = 0; episode < kEpisodes; ++episode)
        EXPECT_EQ(sequencesOf(file, episode), zeroTo(kEach)) << "episode " << episode;
    const Counts after = countsNow();
    EXPECT_EQ(after.submitted - before.submitted, static_cast<std::uint64_t>(kEpisodes * kEach));
    EXPECT_EQ(after.dropped, before.dropped);
    EXPECT_GT(after.waitMicros, before.waitMicros);

    // Each episode at least once (a writer that falls behind again may add
    // one), always in pairs.
    const std::vector<std::string> alerts = alertLines(told);
    ASSERT_GE(alerts.size(), static_cast<std::size_t>(2 * kEpisodes)) << told;
    ASSERT_EQ(alerts.size() % 2, 0u) << told;
    for (std::size_t i = 0; i < alerts.size(); i += 2) {
        EXPECT_EQ(alerts[i], kFullWaiting);
        EXPECT_EQ(alerts[i + 1].find(kRoomAgainNoneDropped), 0u) << alerts[i + 1];
    }
}

// Dropping at once: the calls never wait, and every record is either in
// the file or counted as dropped, with the alert giving that same count.
TEST(QueueBound, DropPolicyCountsAndTellsEveryDroppedRecord) {
    const int kCalls = 3000;
    QueueHarness h;
    h.build(500, 100, false);
    h.queue->setQueueBound(kBound, QueueBound::DROP, 60000);
    h.queue->setAlertStderr(true);
    StderrCapture captured;
    h.startThread();
    const Counts before = countsNow();
    {
        Producer producer(*h.queue, 0, kCalls);
        WriterHold hold(*h.queue);
        producer.start();
        producer.join();  // with the writer still stuck: nobody waited
        EXPECT_LE(producer.mostSeen.load(), kBound + kSlack);
    }
    // Everything written and given back: the episode's end is due, and the
    // queue thread tells it at the latest in its final drain.
    ASSERT_TRUE(waitFor([&] { return h.queue->backlogBytes() == 0; }));
    h.stopThread();
    const std::string told = captured.take();

    const Counts after = countsNow();
    const std::uint64_t dropped = after.dropped - before.dropped;
    const std::vector<int> arrived = sequencesOf(h.fileMessages(), 0);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(arrived.size() + dropped, static_cast<std::uint64_t>(kCalls));
    EXPECT_EQ(after.submitted - before.submitted, arrived.size());
    EXPECT_TRUE(std::is_sorted(arrived.begin(), arrived.end()));
    EXPECT_EQ(std::adjacent_find(arrived.begin(), arrived.end()), arrived.end());
    EXPECT_EQ(after.full - before.full, dropped);
    EXPECT_EQ(after.waitMicros, before.waitMicros);

    const std::vector<std::string> alerts = alertLines(told);
    ASSERT_EQ(alerts.size(), 2u) << told;
    EXPECT_EQ(alerts[0], kFullDropping);
    EXPECT_EQ(alerts[1], "logmgr: Log queue has room again; " + std::to_string(dropped) +
                             " records were dropped, callers waited 0 ms");
}

// An output that stays stuck: each caller at the bound gives up after the
// wait limit and its record is counted as dropped; several callers at once
// each return. The host is not hung by its disk.
TEST(QueueBound, StuckOutputReleasesCallersAfterTheWaitLimit) {
    const long kWaitMillis = 300;
    const int kLateCallers = 3;
    QueueHarness h;
    h.build(500, 100, false);
    h.queue->setQueueBound(kBound, QueueBound::WAIT, kWaitMillis);
    h.startThread();
    const Counts before = countsNow();
    WriterHold hold(*h.queue);

    int calls = 0;
    while (h.queue->backlogBytes() < kBound) pushText(*h.queue, 0, calls++);
    std::vector<std::thread> late;
    std::vector<long long> tookMillis(kLateCallers, -1);
    for (int k = 0; k < kLateCallers; ++k)
        late.emplace_back([&, k] {
            const auto start = std::chrono::steady_clock::now();
            pushText(*h.queue, 1, k);
            tookMillis[k] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        });
    for (std::thread& t : late) t.join();

    const Counts stuck = countsNow();
    EXPECT_EQ(stuck.full - before.full, static_cast<std::uint64_t>(kLateCallers));
    EXPECT_EQ(stuck.dropped - before.dropped, static_cast<std::uint64_t>(kLateCallers));
    EXPECT_GE(stuck.waitMicros - before.waitMicros,
              static_cast<std::uint64_t>(kLateCallers * kWaitMillis * 1000));
    for (long long took : tookMillis) {
        EXPECT_GE(took, kWaitMillis);
        // Returned at all, long before anything would call it hung.
        EXPECT_LT(took, kWaitMillis + 10000);
    }

    hold.release();
    h.stopThread();
    EXPECT_EQ(sequencesOf(h.fileMessages(), 0), zeroTo(calls));
    EXPECT_TRUE(sequencesOf(h.fileMessages(), 1).empty());
}

// "0": no bound. A stuck writer holds nobody back, and nothing is dropped.
TEST(QueueBound, ZeroMeansNoBound) {
    const int kCalls = 5000;  // several times the 64 KiB of the other tests
    QueueHarness h;
    h.build(500, 100, false);
    h.queue->setQueueBound(0, QueueBound::WAIT, 60000);
    h.startThread();
    const Counts before = countsNow();
    {
        WriterHold hold(*h.queue);
        for (int i = 0; i < kCalls; ++i) pushText(*h.queue, 0, i);
        EXPECT_GT(h.queue->backlogBytes(), static_cast<std::size_t>(kCalls) * 90);
    }
    h.stopThread();
    const Counts after = countsNow();
    EXPECT_EQ(after.full, before.full);
    EXPECT_EQ(sequencesOf(h.fileMessages(), 0), zeroTo(kCalls));
}

// Several producers storm a small bound while the writer runs (held at
// first, so that the bound is surely met). The byte count never passes the
// bound by more than a record; with WAIT every record arrives, with DROP
// each one arrives or is counted. Run under TSan, this checks the waits and
// the hand-backs for races.
TEST(QueueBound, StormFromSeveralThreads) {
    const int kProducers = 4, kEach = 5000;
    const std::size_t kSmallBound = 32 * 1024;
    const QueueBound::eFullPolicy policies[] = {QueueBound::WAIT, QueueBound::DROP};
    for (QueueBound::eFullPolicy policy : policies) {
        SCOPED_TRACE(policy == QueueBound::WAIT ? "wait" : "drop");
        QueueHarness h;
        h.build(500, 100, false);
        h.queue->setQueueBound(kSmallBound, policy, 60000);
        h.startThread();
        const Counts before = countsNow();
        {
            std::vector<std::unique_ptr<Producer>> producers;
            for (int p = 0; p < kProducers; ++p)
                producers.emplace_back(new Producer(*h.queue, p, kEach));
            WriterHold hold(*h.queue);
            for (auto& producer : producers) producer->start();
            ASSERT_TRUE(waitFor([&] { return countsNow().full > before.full; }));
            hold.release();
            for (auto& producer : producers) {
                producer->join();
                EXPECT_LE(producer->mostSeen.load(), kSmallBound + kSlack);
            }
        }
        h.stopThread();

        const Counts after = countsNow();
        const std::vector<std::string> file = h.fileMessages();
        std::uint64_t arrived = 0;
        for (int p = 0; p < kProducers; ++p) {
            const std::vector<int> got = sequencesOf(file, p);
            arrived += got.size();
            if (policy == QueueBound::WAIT) {
                EXPECT_EQ(got, zeroTo(kEach)) << "producer " << p;
            } else {
                EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "producer " << p;
                EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
            }
        }
        EXPECT_EQ(arrived + (after.dropped - before.dropped),
                  static_cast<std::uint64_t>(kProducers * kEach));
        if (policy == QueueBound::WAIT) {
            EXPECT_EQ(after.dropped, before.dropped);
        }
    }
}

namespace {

// Code that runs on the queue thread and logs there, as a crash handler
// does: an event-log sink whose every report pushes records, first enough
// to bring the queue to its bound, then one more.
class LoggingSink : public logmgr::platform::EventLogSink {
public:
    LoggingSink(QueueMgr& queue, std::size_t bound) : queue(queue), bound(bound) {}
    bool report(unsigned short, unsigned short, unsigned int, const std::string&,
                const logmgr::platform::EventOrigin&) override {
        int sequence = 0;
        while (queue.backlogBytes() < bound) pushText(queue, 7, sequence++);
        pushText(queue, 7, sequence++);
        pushed.store(sequence);
        return true;
    }
    bool reportMessage(unsigned short, unsigned short, unsigned int,
                       const std::vector<std::string>&, const std::string&) override {
        return true;
    }
    std::atomic<int> pushed{0};

private:
    QueueMgr& queue;
    const std::size_t bound;
};

}  // namespace

// The queue thread would wait for itself: its calls are queued beyond the
// bound, never held, never dropped, and written.
TEST(QueueBound, CallsOnTheQueueThreadNeverWait) {
    QueueHarness h;
    h.build(100, 100, false);
    // Long enough that a wait would outlast this test's deadline.
    h.queue->setQueueBound(kBound, QueueBound::WAIT, 30000);
    auto sink = std::make_shared<LoggingSink>(*h.queue, kBound);
    h.queue->eventLogAppender.eventLogHandle = sink;
    h.queue->eventLogAppender.registered = true;
    h.startThread();
    const Counts before = countsNow();

    h.queue->push(record(800, 200, "to the event log, on the queue thread"));
    ASSERT_TRUE(waitFor([&] { return sink->pushed.load() > 0; }));
    h.stopThread();

    const Counts after = countsNow();
    EXPECT_EQ(after.full, before.full);
    EXPECT_EQ(after.dropped, before.dropped);
    EXPECT_EQ(sequencesOf(h.fileMessages(), 7), zeroTo(sink->pushed.load()));
}
