// The bound on the memory held by unwritten in-process records, and what a
// logging call does when the queue has reached it.
//
// Below the bound a call pays one comparison, under the queue's lock that it
// holds anyway: no atomic operation, no further lock. At the bound the call
// either waits for the queue thread to make room, at most a set time, and
// drops its record when none came (policy WAIT), or drops its record at once
// (policy DROP). Every such call and every dropped record is counted. The
// queue thread raises one alert when the bound is first hit and one when the
// queue has drained to half of it, with the records dropped and the time
// callers waited in between. Calls made on the queue thread itself (a crash
// handler that runs there) never wait: their records are queued beyond the
// bound.
//
// What it promises:
//  - threads: unless said otherwise, a member is used under the queue
//    manager's queueMutex, the mutex the waits release;
//  - ownership: the queue manager owns its bound; the bound holds nothing
//    but its settings, its waiters' count and the alerts due;
//  - errors: none reach the caller: a call at the bound learns only whether
//    its record may be queued; drops are counted and alerted.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logmgr/export.h"

class LOGMGR_API QueueBound {
public:
    // What a call at the bound does: wait for room (at most the wait time),
    // or drop its record at once.
    enum eFullPolicy { WAIT, DROP };

    // 256 MiB of texts and record overhead.
    static constexpr std::size_t DEFAULT_MAX_BYTES = 256u * 1024u * 1024u;
    static constexpr long DEFAULT_WAIT_MILLIS = 1000;

    // The defaults: DEFAULT_MAX_BYTES, WAIT, DEFAULT_WAIT_MILLIS.
    QueueBound();
    ~QueueBound();
    QueueBound(const QueueBound&) = delete;
    QueueBound& operator=(const QueueBound&) = delete;

    // maxBytes 0 means no bound. Waiting calls look at the new settings at
    // once.
    void configure(std::size_t maxBytes, eFullPolicy policy, long waitMillis);
    // The settings configure() made.
    std::size_t getMaxBytes() const { return maxBytes; }
    eFullPolicy getPolicy() const { return policy; }
    long getWaitMillis() const { return waitMillis; }

    // True while a record may be queued at once: the queue holds less than
    // the bound.
    bool hasRoom(std::size_t unwrittenBytes) const { return unwrittenBytes < admitBelow; }

    // For a call that found no room. Waits as the policy says, releasing
    // queueMutex meanwhile, until `unwrittenBytes` is below the bound or
    // `queueRunning` falls (a stopping queue writes what it holds). True when
    // the record may be queued; false when it is dropped, which is counted.
    bool admitAtBound(pthread_mutex_t& queueMutex, const std::atomic<std::size_t>& unwrittenBytes,
                      const std::atomic<bool>& queueRunning);

    // Queue thread, after written bytes have left the count: wakes the calls
    // waiting for room and sets aside the alerts that are due.
    void noteRoom(std::size_t unwrittenBytes);

    // An alert set aside by noteRoom(): the bound was reached (full) or the
    // queue has room again, in words.
    struct Alert {
        bool full;
        std::string text;
    };
    // Queue thread, without queueMutex: the alerts set aside by noteRoom()
    // since the last call, oldest first.
    std::vector<Alert> takeAlerts();

    // Marks the calling thread as this queue's writer, whose calls never
    // wait. Needs no lock.
    void markWriterThread() const;

private:
    bool onWriterThread() const;
    // The wait of one call; the nanoseconds it took.
    long long waitForRoom(pthread_mutex_t& queueMutex,
                          const std::atomic<std::size_t>& unwrittenBytes,
                          const std::atomic<bool>& queueRunning);
    std::string fullText() const;
    std::string roomAgainText() const;

    pthread_cond_t roomCond;
    bool condReady;
    std::size_t maxBytes;
    // maxBytes, or the largest size_t when there is no bound: one comparison
    // decides.
    std::size_t admitBelow;
    eFullPolicy policy;
    long waitMillis;
    int waitingCalls;
    // One episode lasts from the first call that finds no room until the
    // queue has drained to half the bound with no call waiting.
    bool full;
    bool fullToBeTold;
    std::uint64_t droppedInEpisode;
    long long waitedNanosInEpisode;
    // Writer side only: texts noteRoom() found due, for takeAlerts().
    std::vector<Alert> alertsDue;
};
