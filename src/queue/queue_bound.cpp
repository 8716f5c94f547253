/*
 * Bounds the log queue by its unwritten bytes. A caller that finds the queue at the bound calls
 * admitAtBound, which, under WAIT with a positive wait, sleeps on roomCond until room appears, the
 * queue thread stops or time runs out, and otherwise counts a drop. The thread marked by
 * markWriterThread is always admitted. After writing, that thread calls noteRoom, which wakes
 * waiters and queues one full alert per episode and a room-again alert once the backlog falls to
 * half the bound; takeAlerts hands them over and empties the list.
 */
#include "logmgr/queue_bound.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "log/statistics.h"
#include "platform/clock.h"

namespace {

// The longest single sleep of a waiting call: it looks again at least this
// often whether the queue thread still runs.
const long long kLongestSleepNanos = 100LL * 1000 * 1000;

// The queue that the calling thread writes, if it is a queue thread.
thread_local const QueueBound* writerOf = nullptr;

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// condReady records whether roomCond was set up; without it no call waits, and the destructor
// leaves the condition alone.
QueueBound::QueueBound()
    : roomCond(),
      condReady(logmgr::platform::initMonotonicCondition(roomCond)),
      maxBytes(0),
      admitBelow(0),
      policy(WAIT),
      waitMillis(DEFAULT_WAIT_MILLIS),
      waitingCalls(0),
      full(false),
      fullToBeTold(false),
      droppedInEpisode(0),
      waitedNanosInEpisode(0) {
    configure(DEFAULT_MAX_BYTES, WAIT, DEFAULT_WAIT_MILLIS);
}

QueueBound::~QueueBound() {
    if (condReady) pthread_cond_destroy(&roomCond);
}

void QueueBound::configure(std::size_t bytes, eFullPolicy fullPolicy, long millis) {
    maxBytes = bytes;
    // A bound of 0 makes admitBelow the largest size_t; a negative wait is clamped to 0, which
    // fullText reports as dropping at once.
    admitBelow = bytes == 0 ? std::numeric_limits<std::size_t>::max() : bytes;
    policy = fullPolicy;
    waitMillis = std::max(0L, millis);
    // Waiting calls are woken so that they recheck for room against the new bound.
    if (condReady && waitingCalls > 0) pthread_cond_broadcast(&roomCond);
}

bool QueueBound::admitAtBound(pthread_mutex_t& queueMutex,
                              const std::atomic<std::size_t>& unwrittenBytes,
                              const std::atomic<bool>& queueRunning) {
    // The queue thread would wait for itself.
    if (onWriterThread()) return true;
    logmgr::stats::Counters& counters = logmgr::stats::counters();
    logmgr::stats::count(counters.queueFull);
    // The first refusal opens an episode: its counts start from zero and a full alert is owed.
    if (!full) {
        full = true;
        fullToBeTold = true;
        droppedInEpisode = 0;
        waitedNanosInEpisode = 0;
    }
    if (policy == WAIT && waitMillis > 0 && condReady) {
        const long long waited = waitForRoom(queueMutex, unwrittenBytes, queueRunning);
        waitedNanosInEpisode += waited;
        logmgr::stats::count(counters.queueWaitMicros, static_cast<std::uint64_t>(waited / 1000));
        // Admitted after the wait if room appeared or the queue thread stopped; otherwise the
        // record counts as dropped.
        if (hasRoom(unwrittenBytes.load(std::memory_order_relaxed)) || !queueRunning.load())
            return true;
    }
    ++droppedInEpisode;
    logmgr::stats::count(counters.queueDropped);
    return false;
}

long long QueueBound::waitForRoom(pthread_mutex_t& queueMutex,
                                  const std::atomic<std::size_t>& unwrittenBytes,
                                  const std::atomic<bool>& queueRunning) {
    const long long start = logmgr::platform::monotonicNanos();
    // Example: waitMillis 250 gives sleeps of at most 100, 100 and 50 ms, each followed by a fresh
    // look at room and queueRunning.
    const long long deadline = start + static_cast<long long>(waitMillis) * 1000000LL;
    long long now = start;
    ++waitingCalls;
    while (!hasRoom(unwrittenBytes.load(std::memory_order_relaxed)) && queueRunning.load() &&
           now < deadline) {
        logmgr::platform::waitUntil(roomCond, queueMutex,
                                    now + std::min(deadline - now, kLongestSleepNanos));
        now = logmgr::platform::monotonicNanos();
    }
    --waitingCalls;
    return now - start;
}

void QueueBound::noteRoom(std::size_t unwrittenBytes) {
    if (waitingCalls > 0 && hasRoom(unwrittenBytes)) pthread_cond_broadcast(&roomCond);
    if (fullToBeTold) {
        fullToBeTold = false;
        alertsDue.push_back(Alert{true, fullText()});
    }
    // Half the bound: a storm that goes on keeps its one episode, instead of
    // an alert pair each time a write makes a little room.
    if (full && waitingCalls == 0 && unwrittenBytes <= maxBytes / 2) {
        // Example: with maxBytes 1000 the episode ends only when 500 bytes or fewer are unwritten
        // and no call still waits.
        full = false;
        alertsDue.push_back(Alert{false, roomAgainText()});
    }
}

std::vector<QueueBound::Alert> QueueBound::takeAlerts() {
    std::vector<Alert> due;
    due.swap(alertsDue);
    return due;
}

void QueueBound::markWriterThread() const { writerOf = this; }

bool QueueBound::onWriterThread() const { return writerOf == this; }

std::string QueueBound::fullText() const {
    const std::string head = "Log queue is full (maxQueueBytes=" + std::to_string(maxBytes) + "); ";
    if (policy == DROP || waitMillis == 0) return head + "records are being dropped";
    return head + "callers wait up to " + std::to_string(waitMillis) +
           " ms for room, then drop their record";
}

// Example: one drop and 2,500,000 waited nanoseconds read "1 record was dropped, callers waited 2
// ms".
std::string QueueBound::roomAgainText() const {
    return "Log queue has room again; " +
           plural(droppedInEpisode, "record was dropped", "records were dropped") +
           ", callers waited " + std::to_string(waitedNanosInEpisode / 1000000) + " ms";
}
