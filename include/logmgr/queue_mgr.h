// The record queue and its worker loop: records from any thread, written in
// order to the event log and the log file, each behind its own threshold.
//
// Locks, outermost first: wakeMutex, queueMutex, then the appenders' and the
// diagnostic log's own. A producer holds queueMutex only to append its record,
// and signals the queue thread only when that thread waits. The queue thread
// holds queueMutex only to take every pending record out of the queue; it
// writes them after releasing it (the file's lines of one slice of the batch
// in one write), so a producer never waits for file or event-log output (a
// rollover included) while the queue is below its bound (QueueBound). A
// large batch gives its bytes back a slice at a time, which lets producers
// waiting at the bound go on. It looks for pending records and for a
// cleared running flag under queueMutex and waits on it, so a push or a
// flush that lands while it is writing is never missed; the poll interval
// only bounds a turn in which nothing arrives.
//
// What it promises:
//  - threads: push(), pushText(), pushAll(), flush(), waitUntilWritten()
//    and the queries are for any thread; runQueueMgr() is the queue
//    thread's; the others say when they may be called;
//  - ownership: the queue manager owns its appenders, its locks and the
//    records queued; its manager owns it, and it reports to that manager's
//    diagnostic log and follows its running flag, never reaching one that
//    is gone;
//  - errors: a queue manager that could not be built is not valid
//    (isValid()); no call fails for a producer: what cannot be queued or
//    written is counted, a failed write is said in the diagnostic log, and a
//    failing log file raises alerts.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logmgr/event_log_appender.h"
#include "logmgr/export.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/queue_bound.h"
#include "logmgr/record_queue.h"
#include "logmgr/vocabulary.h"

class LogMgr;
class LogMgrLog;

namespace logmgr {
namespace log {
class ServiceTie;
}
}  // namespace logmgr

class LOGMGR_API QueueMgr {
public:
    // Longest wait of one turn of the queue thread, in seconds.
    static const int QUEUE_MANAGER_POLL_INTERVAL = 2;

    // Builds both appenders with the pattern "%d %t | %s | %e | %m" (the
    // event-log appender under the event source "Zephra"), for the manager
    // currentLogMgr designates (see isValid()).
    QueueMgr(nsCLog::eSeverity syslogThreshold, nsCLog::eSeverity logfileThreshold,
             std::string logDir, std::string logFile, int maxBackupIndex, std::string source);
    // shutdown(); only after the queue thread has ended.
    ~QueueMgr();
    QueueMgr(const QueueMgr&) = delete;
    QueueMgr& operator=(const QueueMgr&) = delete;

    // Not valid: built while no manager existed, or its locks could not be
    // made, or shut down. Such a queue manager runs no turn, writes nothing
    // and counts every record pushed to it as discarded.
    bool isValid();
    // Whether the queue thread runs its turns: set by that thread while the
    // manager runs, cleared by flush().
    bool queueMgrRunning();

    // Queues a copy of the record. Never waits for file or event-log I/O
    // while the queue is below its bound (setQueueBound); at the bound, waits
    // for room or drops the record as the bound's policy says.
    void push(InternalLogObj record);
    // Queues a record of that text, under the same bound as push(). The
    // text is copied into the queue's own memory, which the queue thread
    // gave back after writing, so a steady producer allocates nothing.
    void pushText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                  std::size_t length);
    // Queues the records in order, under one hand-over of the lock, and
    // empties the vector. Never waits and never drops: the server that calls
    // it pauses its clients instead (isBacklogged()).
    void pushAll(std::vector<InternalLogObj>& records);
    // The same for records gathered in a queue of the caller's: they are
    // linked in, not copied, and `records` is left empty with memory to
    // gather the next ones into.
    void pushAll(RecordQueue& records);
    // Gives `records` (empty) memory that written records left, so that a
    // caller gathering records for pushAll() allocates nothing in a steady
    // stream.
    void lendMemory(RecordQueue& records);

    // The bound on the bytes of unwritten records that push() and pushText()
    // respect: maxBytes 0 for none; at the bound a call waits up to
    // waitMillis for room, then drops its record (WAIT), or drops it at once
    // (DROP). The server's backlog limit follows: it pauses its clients at
    // the smaller of MAX_BACKLOG_BYTES and maxBytes. By default 256 MiB,
    // WAIT, 1000 ms. Callable while the queue runs.
    void setQueueBound(std::size_t maxBytes, QueueBound::eFullPolicy policy, long waitMillis);
    // The bound as set; read it while no call changes it.
    const QueueBound& getQueueBound() const { return bound; }

    // Body of the queue thread: drains and writes until the manager's running
    // flag falls, then drains once more and returns.
    void runQueueMgr();

    // Routes one record by target and threshold and writes it; on the queue
    // thread, or while none runs.
    void processLogMsg(InternalLogObj& record);

    // Returns true once every record queued before the call has been
    // handed to its outputs, false when `millis` milliseconds pass first
    // (also when no queue thread runs to write them). Ends the queue
    // thread's nap. Never call it from the queue thread.
    bool waitUntilWritten(int millis);
    // The same, giving up earlier once the queue thread has written nothing
    // for `stallMillis` (a hung output): a long backlog that is being
    // written is waited for up to `millis`.
    bool waitUntilWritten(int millis, int stallMillis);

    // For the library's unload after the system has ended the queue thread
    // (a Windows process's end): writes to the file, on the calling thread,
    // the lines of the batch the queue thread was writing that its ended
    // writes had not handled, and the records still queued, in the file's layout at
    // `localSeconds`, straight to the open file: without waiting for a lock
    // or allocating (an ended thread may hold either), and without the
    // event log, which may need threads that cannot start then. Only when no
    // other thread runs.
    void writeFileLinesNow(long long localSeconds);

    // Wakes the queue thread and clears queueRunning.
    void flush();
    // Writes any record still queued, from the calling thread, then destroys
    // the locks. Call it only after the queue thread has ended. Records pushed
    // after the queue thread's final drain (the socket thread ends after the
    // queue thread) are thus written, not discarded. Idempotent; harmless on
    // a queue manager that is not valid.
    void shutdown();

    // The file threshold as text; "UNKNOWN" outside 100..500.
    std::string returnlogThresholdLevel();

    // Records queued but not yet written may hold this many bytes before the
    // queue counts as backlogged (less when the queue's bound is lower). The
    // log server then stops reading from its clients until the queue thread
    // catches up, so what remote clients send cannot grow the queue without
    // bound. In-process calls are held back only by the bound.
    static constexpr std::size_t MAX_BACKLOG_BYTES = 64u * 1024u * 1024u;

    // Bytes of the records pushed and not yet written (message text plus
    // the record itself).
    std::size_t backlogBytes() const { return unwrittenBytes.load(); }
    // Whether they hold more than the backlog limit, which setQueueBound()
    // sets and setBacklogLimit() overrides. Any thread.
    bool isBacklogged() const { return unwrittenBytes.load() > backlogLimit.load(); }
    std::size_t getBacklogLimit() const { return backlogLimit.load(); }
    void setBacklogLimit(std::size_t bytes) { backlogLimit.store(bytes); }

    // When on, the moments the log file starts failing and works again are
    // also told on standard error (they always go to the event log and the
    // diagnostic log). Off by default; may be set while the queue runs.
    void setAlertStderr(bool on) { alertStderr.store(on); }

    // Replaces the monotonic clock (in seconds) from which each turn's
    // deadline is computed (nullptr restores the system's). Call it before
    // the queue thread starts.
    void setClock(CLogAppender::ClockFn clockFn);
    // Replaces the length of the queue thread's nap before it waits to be
    // signalled (1 ms): a test that must see what ends the nap early makes
    // it long. Call it before the queue thread starts.
    void setNap(long micros);

    // Set by the queue thread at the start of each turn while the manager
    // runs, cleared by flush(); both under wakeMutex, so a turn that begins as
    // the manager stops cannot set it again after the stopping flush().
    std::atomic<bool> queueRunning;
    // What isValid() tells.
    bool valid;
    // Records pushed and not yet taken by the queue thread; under queueMutex.
    RecordQueue logQueue;
    // The outputs; only the queue thread writes to them while it runs.
    FileLogAppender fileAppender;
    CEventLogAppender eventLogAppender;
    // The locks named at the top; wakeCond is what the queue thread waits on
    // (under queueMutex) and producers signal.
    pthread_mutex_t queueMutex;
    pthread_mutex_t wakeMutex;
    pthread_cond_t wakeCond;
    // The least severity written to the event log and to the file.
    nsCLog::eSeverity syslogThreshold;
    nsCLog::eSeverity logfileThreshold;

private:
    friend class LogMgr;
    // As the exported constructor, for the manager, which hands down its
    // diagnostic log and running flag (log/service_link.h).
    QueueMgr(std::shared_ptr<const logmgr::log::ServiceTie> service,
             nsCLog::eSeverity syslogThreshold, nsCLog::eSeverity logfileThreshold,
             std::string logDir, std::string logFile, int maxBackupIndex, std::string source);

    // What it uses of its manager: the diagnostic log and the running flag.
    std::shared_ptr<const logmgr::log::ServiceTie> service;
    CLogAppender::ClockFn clock;
    std::atomic<std::size_t> unwrittenBytes;
    std::atomic<std::size_t> backlogLimit;
    // What push() and pushText() respect; under queueMutex.
    QueueBound bound;
    std::atomic<bool> alertStderr;
    // Queue thread only: whether the last file write failed, and how many
    // records the file has lost since writes started failing.
    bool fileFailing;
    std::uint64_t recordsLostToFile;
    // Queue thread only: while the file is failing, when writes started to
    // work again (monotonic milliseconds); 0 while they still fail.
    long long fileWorkingSince;
    // Set by the queue thread while it waits for records, or naps before
    // it does; under queueMutex.
    bool queueThreadWaiting;
    bool queueThreadNapping;
    // A FATAL record waits: the queue thread takes it without its nap.
    // Under queueMutex.
    bool urgentPending;
    // Turns the queue thread has taken (under queueMutex) and written, for
    // waitUntilWritten(); waiters sleep on writtenCond.
    std::uint64_t turnsTaken;
    std::atomic<std::uint64_t> turnsWritten;
    std::atomic<int> writtenWaiters;
    pthread_mutex_t writtenMutex;
    pthread_cond_t writtenCond;
    // Queue thread only: bytes written since it last held queueMutex.
    std::size_t writtenBytes;
    // Queue thread only: the file's lines of the turn being written, kept
    // between turns so that a steady stream reuses the memory.
    std::vector<FileLogAppender::PendingLine> turnFileLines;
    long napMicros;
    // For writeFileLinesNow(): the batch the queue thread is writing, the
    // records [sliceStart, sliceEnd) of its slice, the file's count of lines
    // handled when the slice began, and how far the slice has come: being
    // routed (nothing of it written), its file lines (turnFileLines) being
    // written, or written. The phase is stored after the fields it vouches
    // for. The batch's records before sliceStart may already be gone
    // (RecordQueue::release()); those from sliceStart on stay.
    enum SlicePhase { kSliceRouting, kSliceWriting, kSliceDone };
    std::atomic<RecordQueue*> batchInFlight;
    RecordQueue::const_iterator sliceStart;
    RecordQueue::const_iterator sliceEnd;
    std::uint64_t linesBeforeSlice;
    std::atomic<int> slicePhase;

    // The diagnostic log of the manager; a silent one when there is none.
    // With managerRunning(), the only way to the manager.
    LogMgrLog& diagnostics();
    // False also once the manager is gone.
    bool managerRunning();
    // One turn's wait: returns with every pending record moved into `batch`,
    // or false after a failed wait (nothing taken).
    bool waitAndTake(RecordQueue& batch);
    bool napForRecords();
    void releaseWrittenBytes();
    // Moves every pending record into `batch` (empty on entry), holding
    // queueMutex only.
    void takeAll(RecordQueue& batch);
    // The same with queueMutex held; counts the turn.
    void takeLocked(RecordQueue& batch);
    void destroyWakeLocks();
    // Writes the records from `from` to the end of their queue; follows
    // the chunks, so a queue whose count an ended thread left half changed
    // is read whole.
    void writeFileLinesDirect(RecordQueue::const_iterator from, long long localSeconds);
    void writeLineNow(nsCLog::eSeverity severity, const char* text, std::size_t length,
                      long long localSeconds);
    // Counts the record just appended, under queueMutex (logging to `log`,
    // looked up before the lock was taken); true when the queue thread must
    // be signalled.
    bool appendLocked(const RecordQueue::Record& record, LogMgrLog& log);
    bool noteQueued(bool urgent);
    void logPush(const RecordQueue::Record& record, LogMgrLog& log);
    // Drops a record that found no memory.
    void dropForMemory();
    // Under queueMutex, for a call that found the queue at its bound: true
    // when its record may be queued (after waiting, if the policy says so).
    bool roomAtBound();
    // Counts what a turn took from the queue; the taker holds queueMutex.
    void noteTaken(const RecordQueue& batch);
    // Tells waitUntilWritten() that every turn taken so far is written.
    void noteTurnsWritten();
    std::uint64_t writeProgress() const;
    // Writes the records in order and empties `batch`; no queue lock held.
    void writeAll(RecordQueue& batch);
    // Writes the records from `first` on, a slice's worth at most; returns
    // the first record not written.
    RecordQueue::iterator writeSlice(RecordQueue::iterator first, RecordQueue::iterator end);
    // Gives the bytes written so far back under queueMutex, in the middle of
    // a batch, then raises the alerts of the bound that are due.
    void handBackWrittenBytes();
    void raiseBoundAlerts();
    void routeRecord(const RecordQueue::Record& record,
                     std::vector<FileLogAppender::PendingLine>& fileLines);
    void writeFileLines(std::vector<FileLogAppender::PendingLine>& lines);
    // Counts one write to the file or the event log and reports it when it
    // failed.
    void noteWrite(bool toFile, const char* text, std::size_t length, bool written);
    // Raises an alert when file writes start failing and, once they have
    // kept working for a while, one that they work again, with the number of
    // records lost in between.
    void noteFileResult(bool written);
    // Says that a failing file works again once no write has failed for a
    // while since writes began to work, or at once when the queue stops.
    void announceFileRecovery(bool atStop);
    // Says `text` in the diagnostic log, on standard error when asked, and
    // in the event log as the event eventId with `inserts`.
    void raiseAlert(unsigned int eventId, const std::vector<std::string>& inserts,
                    const std::string& text);
};
