/*
 * Holds the process-wide counters in one function-local static, so they exist from first use, and
 * turns them into the public LogMgrStats snapshot and its one-line text. Every read and write is
 * relaxed, so a snapshot's fields are read one by one and need not agree with each other.
 */
#include "log/statistics.h"

#include <cstdio>

namespace logmgr {
namespace stats {

Counters& counters() {
    static Counters instance;
    return instance;
}

void reset() {
    Counters& c = counters();
    // The list names all thirteen counters of Counters; a counter added to the struct but not here
    // would keep its value across a reset.
    for (std::atomic<std::uint64_t>* counter :
         {&c.submitted, &c.discarded, &c.fileProcessed, &c.fileFailed, &c.eventLogProcessed,
          &c.eventLogFailed, &c.connectionsAccepted, &c.connectionsRefused, &c.framesRejected,
          &c.maxQueueSize, &c.queueFull, &c.queueDropped, &c.queueWaitMicros})
        counter->store(0, std::memory_order_relaxed);
}

void noteQueueSize(std::uint64_t size) {
    std::atomic<std::uint64_t>& high = counters().maxQueueSize;
    std::uint64_t seen = high.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop stops once any thread has stored
    // a mark at least as high: with seen at 40, a concurrent 50 and this size 45, the exchange
    // fails, seen becomes 50 and the loop ends.
    while (size > seen && !high.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

}  // namespace stats
}  // namespace logmgr

LogMgrStats LogMgrGetStats() {
    const logmgr::stats::Counters& c = logmgr::stats::counters();
    auto read = [](const std::atomic<std::uint64_t>& counter) {
        return static_cast<unsigned long long>(counter.load(std::memory_order_relaxed));
    };
    LogMgrStats s{};
    s.submitted = read(c.submitted);
    s.discarded = read(c.discarded);
    s.file = LogMgrOutputStats{read(c.fileProcessed), read(c.fileFailed)};
    s.eventLog = LogMgrOutputStats{read(c.eventLogProcessed), read(c.eventLogFailed)};
    s.connectionsAccepted = read(c.connectionsAccepted);
    s.connectionsRefused = read(c.connectionsRefused);
    s.framesRejected = read(c.framesRejected);
    s.maxQueueSize = read(c.maxQueueSize);
    s.queueFull = read(c.queueFull);
    s.queueDropped = read(c.queueDropped);
    // Integer division drops the rest below a millisecond: 2999 microseconds report as 2.
    s.queueWaitMillis = read(c.queueWaitMicros) / 1000;
    return s;
}

std::string LogMgrFormatStats(const LogMgrStats& s) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "submitted=%llu discarded=%llu file.processed=%llu file.failed=%llu "
                  "eventlog.processed=%llu eventlog.failed=%llu connections.accepted=%llu "
                  "connections.refused=%llu frames.rejected=%llu maxqsize=%llu queue.full=%llu "
                  "queue.dropped=%llu queue.waitms=%llu",
                  s.submitted, s.discarded, s.file.processed, s.file.failed, s.eventLog.processed,
                  s.eventLog.failed, s.connectionsAccepted, s.connectionsRefused, s.framesRejected,
                  s.maxQueueSize, s.queueFull, s.queueDropped, s.queueWaitMillis);
    return line;
}
