#include "logmgr/queue_mgr.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "log/diagnostic_tags.h"
#include "log/mutex_hold.h"
#include "log/service_link.h"
#include "log/statistics.h"
#include "log/vocabulary_names.h"
#include "logmgr/log_mgr_log.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/threads.h"

using logmgr::log::MutexHold;
using logmgr::platform::WaitEnd;

namespace {
// One blank between the time and the first bar.
const char kLinePattern[] = "%d %t | %s | %e | %m";
// Every event of the service is reported under this source, whatever the
// configured source name; that name appears inside the line.
const char kEventSourceName[] = "Zephra";
// The outputs as the failed-write diagnostics name them.
const char kEventLogName[] = "Event Log";
const char kLogFileName[] = "Log File";

// The queue thread's unannounced nap before it waits to be signalled.
const long kNapMicros = 1000;
const long long kNanosPerSecond = 1000000000LL;
// A failing log file counts as working again once its writes have worked
// this long without a failure: a file that fails and works by turns (a
// fragment taken back leaves room for a short line) raises one alert, not
// one per turn.
const long long kSteadyWritesMillis = 1000;
// A queue holding this many records is taken at once, without the nap.
const std::size_t kRecordsWorthATurn = 1024;

// Records written per slice of a batch: a batch of a backlog's size gives
// its bytes back a slice at a time, so that callers waiting at the queue's
// bound go on long before the whole batch is written. It also bounds the
// list of a slice's file lines kept between turns.
const std::size_t kSliceRecords = 16384;

bool passes(nsCLog::eSeverity severity, nsCLog::eSeverity threshold) {
    // Signed: a negative severity never passes a threshold of 0.
    return static_cast<std::int32_t>(severity) >= static_cast<std::int32_t>(threshold);
}
}  // namespace

QueueMgr::QueueMgr(std::shared_ptr<const logmgr::log::ServiceTie> link,
                   nsCLog::eSeverity syslogThreshold, nsCLog::eSeverity logfileThreshold,
                   std::string logDir, std::string logFile, int maxBackupIndex, std::string source)
    : queueRunning(false),
      valid(false),
      logQueue(),
      fileAppender(link, source, logDir, logFile, maxBackupIndex, kLinePattern),
      eventLogAppender(source, kEventSourceName, kLinePattern),
      queueMutex(),
      wakeMutex(),
      wakeCond(),
      syslogThreshold(syslogThreshold),
      logfileThreshold(logfileThreshold),
      service(std::move(link)),
      clock(nullptr),
      unwrittenBytes(0),
      backlogLimit(MAX_BACKLOG_BYTES),
      alertStderr(false),
      fileFailing(false),
      recordsLostToFile(0),
      fileWorkingSince(0),
      queueThreadWaiting(false),
      queueThreadNapping(false),
      urgentPending(false),
      turnsTaken(0),
      turnsWritten(0),
      writtenWaiters(0),
      writtenMutex(),
      writtenCond(),
      writtenBytes(0),
      napMicros(kNapMicros),
      batchInFlight(nullptr),
      sliceStart(),
      sliceEnd(),
      linesBeforeSlice(0),
      slicePhase(kSliceDone) {
    // No manager: unusable; its owner does not start it.
    if (!logmgr::log::isLinked(service)) return;
    diagnostics().debug("QueueMgr() - Pointer Initialization Successful");
    // Producers and the queue thread hold it only to append or to take.
    if (!logmgr::platform::initShortHoldMutex(queueMutex)) return;
    if (pthread_mutex_init(&wakeMutex, nullptr) != 0) {
        pthread_mutex_destroy(&queueMutex);
        return;
    }
    if (!logmgr::platform::initMonotonicCondition(wakeCond)) {
        pthread_mutex_destroy(&wakeMutex);
        pthread_mutex_destroy(&queueMutex);
        return;
    }
    if (pthread_mutex_init(&writtenMutex, nullptr) != 0) {
        destroyWakeLocks();
        return;
    }
    if (!logmgr::platform::initMonotonicCondition(writtenCond)) {
        pthread_mutex_destroy(&writtenMutex);
        destroyWakeLocks();
        return;
    }
    valid = true;
}

QueueMgr::~QueueMgr() {
    LogMgrLog& log = diagnostics();
    log.debug("Enter: ~QueueMgr()");
    shutdown();
    log.debug("Exit: ~QueueMgr()");
}

bool QueueMgr::isValid() { return valid; }

bool QueueMgr::queueMgrRunning() { return queueRunning.load(); }

// Counts a record appended under queueMutex; true when the queue thread
// must be signalled.
inline bool QueueMgr::appendLocked(const RecordQueue::Record& record, LogMgrLog& log) {
    // Changed only under queueMutex: a plain store, not a locked add.
    unwrittenBytes.store(
        unwrittenBytes.load(std::memory_order_relaxed) + RecordQueue::footprint(record),
        std::memory_order_relaxed);
    if (log.isEnabled()) logPush(record, log);
    return noteQueued(record.severity == nsCLog::SEVERITY_FATAL);
}

// Under queueMutex, after records were queued; true when the queue thread
// waits and must be signalled. Only a waiting queue thread needs the signal,
// and one signal wakes it: while it writes, producers hand over without a
// system call. A FATAL record may be a process's last: it also ends the nap.
inline bool QueueMgr::noteQueued(bool urgent) {
    if (urgent) urgentPending = true;
    const bool wake = queueThreadWaiting || (urgent && queueThreadNapping);
    // Written only when it changes: the queue thread reads this cache line
    // while it writes, and a store on every call would take the line from
    // its core at every record.
    if (wake) queueThreadWaiting = queueThreadNapping = false;
    return wake;
}

void QueueMgr::logPush(const RecordQueue::Record& record, LogMgrLog& log) {
    log.debug(LOGMGR_TAG_QUEUED " - %d|%d|%.*s", static_cast<int>(record.severity),
              static_cast<int>(record.target), static_cast<int>(record.size()), record.text());
}

void QueueMgr::push(InternalLogObj record) {
    if (!valid) {  // no locks to take: the record is dropped
        logmgr::stats::count(logmgr::stats::counters().discarded);
        return;
    }
    LogMgrLog& log = diagnostics();
    bool wake;
    {
        MutexHold hold(queueMutex, MutexHold::kShortHold);
        if (!bound.hasRoom(unwrittenBytes.load(std::memory_order_relaxed)) && !roomAtBound())
            return;
        if (!logQueue.push_back(std::move(record))) return dropForMemory();
        wake = appendLocked(logQueue.back(), log);
    }
    if (wake) pthread_cond_signal(&wakeCond);
}

void QueueMgr::pushText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                        std::size_t length) {
    if (!valid) {
        logmgr::stats::count(logmgr::stats::counters().discarded);
        return;
    }
    // A long text is copied before the lock is taken, not under it.
    if (length > RecordQueue::MAX_INLINE_TEXT)
        return push(InternalLogObj(target, severity, std::string(text, length)));
    LogMgrLog& log = diagnostics();
    bool wake;
    {
        MutexHold hold(queueMutex, MutexHold::kShortHold);
        // The byte count is maintained under this lock anyway: below the
        // bound this costs one comparison.
        if (!bound.hasRoom(unwrittenBytes.load(std::memory_order_relaxed)) && !roomAtBound())
            return;
        const RecordQueue::Record* record = logQueue.appendText(target, severity, text, length);
        if (!record) return dropForMemory();
        wake = appendLocked(*record, log);
    }
    if (wake) pthread_cond_signal(&wakeCond);
}

void QueueMgr::pushAll(std::vector<InternalLogObj>& records) {
    if (!valid) {
        logmgr::stats::count(logmgr::stats::counters().discarded, records.size());
        records.clear();
        return;
    }
    // Gathered before the lock is taken, so that a long list holds it no
    // longer than a short one.
    RecordQueue gathered;
    for (InternalLogObj& record : records)
        if (!gathered.push_back(std::move(record)))
            logmgr::stats::count(logmgr::stats::counters().discarded);
    records.clear();
    pushAll(gathered);
}

void QueueMgr::pushAll(RecordQueue& records) {
    if (!valid) {
        logmgr::stats::count(logmgr::stats::counters().discarded, records.size());
        records.clear();
        return;
    }
    // Summed before the lock is taken: under it, the records are linked in
    // and counted in constant time.
    std::size_t bytes = 0;
    bool urgent = false;
    for (const RecordQueue::Record& record : records) {
        bytes += RecordQueue::footprint(record);
        urgent = urgent || record.severity == nsCLog::SEVERITY_FATAL;
    }
    LogMgrLog& log = diagnostics();
    bool wake;
    {
        MutexHold hold(queueMutex, MutexHold::kShortHold);
        if (log.isEnabled())
            for (const RecordQueue::Record& record : records) logPush(record, log);
        unwrittenBytes.store(unwrittenBytes.load(std::memory_order_relaxed) + bytes,
                             std::memory_order_relaxed);
        // Nothing to take (all of a read's frames refused): no signal.
        wake = !records.empty() && noteQueued(urgent);
        logQueue.splice(records);
    }
    if (wake) pthread_cond_signal(&wakeCond);
}

void QueueMgr::lendMemory(RecordQueue& records) {
    if (!valid) return;
    MutexHold hold(queueMutex, MutexHold::kShortHold);
    logQueue.lendKept(records);
}

void QueueMgr::dropForMemory() { logmgr::stats::count(logmgr::stats::counters().discarded); }

bool QueueMgr::roomAtBound() {
    return bound.admitAtBound(queueMutex, unwrittenBytes, queueRunning);
}

void QueueMgr::setQueueBound(std::size_t maxBytes, QueueBound::eFullPolicy policy,
                             long waitMillis) {
    if (valid) {
        MutexHold hold(queueMutex);
        bound.configure(maxBytes, policy, waitMillis);
    } else {
        bound.configure(maxBytes, policy, waitMillis);
    }
    backlogLimit.store(maxBytes == 0 ? MAX_BACKLOG_BYTES : std::min(MAX_BACKLOG_BYTES, maxBytes));
}

void QueueMgr::runQueueMgr() {
    if (!valid) return;
    bound.markWriterThread();
    RecordQueue batch;
    while (managerRunning()) {
        if (!waitAndTake(batch)) continue;
        writeAll(batch);
        noteTurnsWritten();
    }
    diagnostics().debug("runQueueMgr() - EXITING since LogMgr is *NOT* running");
    // Everything pushed before this point is written; a later push is left
    // for shutdown().
    takeAll(batch);
    writeAll(batch);
    noteTurnsWritten();
}

bool QueueMgr::waitAndTake(RecordQueue& batch) {
    // On the monotonic clock: setting the system clock back must not hold
    // the queue thread up.
    const long long now = clock ? clock() * kNanosPerSecond : logmgr::platform::monotonicNanos();
    long long deadline = now + QUEUE_MANAGER_POLL_INTERVAL * kNanosPerSecond;
    // A file that works again is said so in time, also when nothing arrives.
    if (fileWorkingSince != 0)
        deadline = std::min(deadline, (fileWorkingSince + kSteadyWritesMillis) * 1000000LL);

    logmgr::platform::lockShortHoldMutex(queueMutex);
    releaseWrittenBytes();
    // Set under queueMutex, as flush() clears it, and only while the manager
    // runs: a turn that began just as the manager stopped cannot set the flag
    // again after the stopping flush() has cleared it.
    if (managerRunning()) queueRunning.store(true);
    WaitEnd end = napForRecords() ? WaitEnd::kWoken : WaitEnd::kFailed;
    // Producers and flush() look at queueThreadWaiting under queueMutex, and
    // the wait releases it atomically, so no push or flush is missed.
    while (end == WaitEnd::kWoken && managerRunning() && logQueue.empty()) {
        queueThreadWaiting = true;
        end = logmgr::platform::waitUntil(wakeCond, queueMutex, deadline);
    }
    queueThreadWaiting = false;
    const bool failed = end == WaitEnd::kFailed;
    const int error = failed ? logmgr::platform::lastError() : 0;
    if (!failed) takeLocked(batch);
    pthread_mutex_unlock(&queueMutex);
    announceFileRecovery(!managerRunning());
    if (failed) {
        diagnostics().warn("runQueueMgr(): pthread_cond_timedwait RET=%d", error);
        return false;
    }
    noteTaken(batch);
    return true;
}

// Under a steady stream the next records follow within microseconds. Unless
// a good turn's worth is already waiting, the queue thread first naps
// briefly, unannounced: producers hand over without the system call that
// wakes a sleeping thread, and a turn takes hundreds of records, not a few,
// so the queue thread neither takes the lock from producers at every record
// nor spends a write on each handful. Only a queue still empty after the nap
// gets the announced wait that producers signal. A record thus waits at most
// the nap before it is taken. flush() ends the nap at once. Called with
// queueMutex held; false when the wait failed.
bool QueueMgr::napForRecords() {
    if (!managerRunning() || urgentPending || logQueue.size() >= kRecordsWorthATurn) return true;
    const long long nap = logmgr::platform::monotonicNanos() + napMicros * 1000LL;
    queueThreadNapping = true;
    const WaitEnd end = logmgr::platform::waitUntil(wakeCond, queueMutex, nap);
    queueThreadNapping = false;
    return end != WaitEnd::kFailed;
}

void QueueMgr::takeAll(RecordQueue& batch) {
    {
        MutexHold hold(queueMutex, MutexHold::kShortHold);
        releaseWrittenBytes();
        takeLocked(batch);
    }
    noteTaken(batch);
}

void QueueMgr::takeLocked(RecordQueue& batch) {
    batch.swap(logQueue);
    urgentPending = false;
    ++turnsTaken;
}

// Store, then load, against the waiter's add, then load (both sequentially
// consistent): either the waiter sees the new count or the broadcast sees
// the waiter, which checks the count under writtenMutex.
void QueueMgr::noteTurnsWritten() {
    turnsWritten.store(turnsTaken);
    if (writtenWaiters.load() == 0) return;
    MutexHold hold(writtenMutex);
    pthread_cond_broadcast(&writtenCond);
}

bool QueueMgr::waitUntilWritten(int millis) { return waitUntilWritten(millis, millis); }

bool QueueMgr::waitUntilWritten(int millis, int stallMillis) {
    if (!valid) return false;
    const long long start = logmgr::platform::monotonicMillis();
    const long long deadline = start + millis;
    if (!logmgr::platform::lockMutexWithin(queueMutex, stallMillis)) return false;
    // Records still queued are written in the turn after those taken.
    const std::uint64_t target = logQueue.empty() ? turnsTaken : turnsTaken + 1;
    if (!logQueue.empty()) {
        urgentPending = true;
        if (queueThreadWaiting || queueThreadNapping) pthread_cond_signal(&wakeCond);
        queueThreadWaiting = queueThreadNapping = false;
    }
    pthread_mutex_unlock(&queueMutex);

    writtenWaiters.fetch_add(1);
    {
        MutexHold hold(writtenMutex);
        std::uint64_t progress = writeProgress();
        long long stallDeadline = start + stallMillis;
        long long now;
        while (turnsWritten.load() < target &&
               (now = logmgr::platform::monotonicMillis()) < deadline && now < stallDeadline) {
            // Woken at least every 100 ms to see whether the writer moves.
            const long long until = std::min(std::min(deadline, stallDeadline), now + 100);
            logmgr::platform::waitUntil(writtenCond, writtenMutex, until * 1000000LL);
            const std::uint64_t moved = writeProgress();
            if (moved != progress)
                stallDeadline = logmgr::platform::monotonicMillis() + stallMillis;
            progress = moved;
        }
    }
    writtenWaiters.fetch_sub(1);
    return turnsWritten.load() >= target;
}

// Grows with every turn and every write of the file's lines.
std::uint64_t QueueMgr::writeProgress() const {
    return turnsWritten.load() + fileAppender.linesHandled();
}

// Called with queueMutex held: the only lock under which the backlog count
// changes, so plain stores suffice.
void QueueMgr::releaseWrittenBytes() {
    unwrittenBytes.store(unwrittenBytes.load(std::memory_order_relaxed) - writtenBytes,
                         std::memory_order_relaxed);
    writtenBytes = 0;
    bound.noteRoom(unwrittenBytes.load(std::memory_order_relaxed));
}

void QueueMgr::noteTaken(const RecordQueue& batch) {
    logmgr::stats::count(logmgr::stats::counters().submitted, batch.size());
    logmgr::stats::noteQueueSize(batch.size());
}

void QueueMgr::writeAll(RecordQueue& batch) {
    raiseBoundAlerts();
    const RecordQueue::iterator end = batch.end();
    RecordQueue::iterator next = batch.begin();
    sliceEnd = next;
    slicePhase.store(kSliceDone, std::memory_order_release);
    batchInFlight.store(&batch, std::memory_order_release);
    while (next != end) {
        next = writeSlice(next, end);
        // The memory of what is written goes back now, not with the batch:
        // a backlog's batch would otherwise hold it all until its end.
        batch.release(next);
        if (next != end) handBackWrittenBytes();
    }
    batchInFlight.store(nullptr, std::memory_order_release);
    // Given back to producers when the queue thread next takes the queue,
    // under queueMutex, which a turn of one slice takes once, not twice.
    batch.clear();
}

// The file's lines of a slice leave together, in one write per 256 KiB.
RecordQueue::iterator QueueMgr::writeSlice(RecordQueue::iterator first, RecordQueue::iterator end) {
    std::vector<FileLogAppender::PendingLine>& fileLines = turnFileLines;
    std::size_t bytes = 0;
    RecordQueue::iterator next = first;
    sliceStart = sliceEnd;
    linesBeforeSlice = fileAppender.linesHandled();
    slicePhase.store(kSliceRouting, std::memory_order_release);
    for (std::size_t count = 0; next != end && count < kSliceRecords; ++next, ++count) {
        routeRecord(*next, fileLines);
        bytes += RecordQueue::footprint(*next);
    }
    sliceEnd = next;
    slicePhase.store(kSliceWriting, std::memory_order_release);
    writeFileLines(fileLines);
    slicePhase.store(kSliceDone, std::memory_order_release);
    fileLines.clear();
    writtenBytes += bytes;
    return next;
}

void QueueMgr::handBackWrittenBytes() {
    {
        MutexHold hold(queueMutex, MutexHold::kShortHold);
        releaseWrittenBytes();
    }
    raiseBoundAlerts();
}

// Raised by the queue thread, which alone writes to the event log, after it
// has let go of queueMutex.
void QueueMgr::raiseBoundAlerts() {
    for (const QueueBound::Alert& alert : bound.takeAlerts())
        raiseAlert(alert.full ? CEventLogAppender::EVENT_ID_QUEUE_FULL
                              : CEventLogAppender::EVENT_ID_QUEUE_ROOM,
                   {alert.text}, alert.text);
}

// The rest of the batch the queue thread was writing goes first: of the
// slice it had routed, the lines its ended write had not handled; then the
// records after that slice. Records still queued are written where they
// stand, if queueMutex is free.
void QueueMgr::writeFileLinesNow(long long localSeconds) {
    if (!valid) return;
    fileAppender.noteWriterEnded();
    if (batchInFlight.load(std::memory_order_acquire)) {
        const int phase = slicePhase.load(std::memory_order_acquire);
        if (phase == kSliceWriting) {
            const std::uint64_t done = fileAppender.linesHandled() - linesBeforeSlice;
            for (std::size_t i = static_cast<std::size_t>(done); i < turnFileLines.size(); ++i)
                writeLineNow(turnFileLines[i].severity, turnFileLines[i].text,
                             turnFileLines[i].length, localSeconds);
        }
        writeFileLinesDirect(phase == kSliceRouting ? sliceStart : sliceEnd, localSeconds);
    }
    if (pthread_mutex_trylock(&queueMutex) != 0) return;
    writeFileLinesDirect(static_cast<const RecordQueue&>(logQueue).begin(), localSeconds);
    pthread_mutex_unlock(&queueMutex);
}

void QueueMgr::writeFileLinesDirect(RecordQueue::const_iterator from, long long localSeconds) {
    for (RecordQueue::const_iterator record = from; record.pointsToRecord(); ++record)
        if (record->target != nsCLog::TARGET_SYSLOG && passes(record->severity, logfileThreshold))
            writeLineNow(record->severity, record->text(), record->size(), localSeconds);
}

void QueueMgr::writeLineNow(nsCLog::eSeverity severity, const char* text, std::size_t length,
                            long long localSeconds) {
    fileAppender.writeLineDirect(severity, text, length, localSeconds);
}

void QueueMgr::processLogMsg(InternalLogObj& record) {
    RecordQueue one;
    InternalLogObj copy(record);
    if (!one.push_back(std::move(copy))) return dropForMemory();
    std::vector<FileLogAppender::PendingLine> fileLines;
    routeRecord(one.back(), fileLines);
    writeFileLines(fileLines);
}

// Routes by target and threshold: the event log is written at once, the
// file's line is set aside for writeFileLines().
void QueueMgr::routeRecord(const RecordQueue::Record& record,
                           std::vector<FileLogAppender::PendingLine>& fileLines) {
    const nsCLog::eTarget target = record.target;
    if (target != nsCLog::TARGET_SYSLOG && target != nsCLog::TARGET_FILE &&
        target != nsCLog::TARGET_BOTH) {
        // No such output: dropped without a diagnostic line, but counted.
        logmgr::stats::count(logmgr::stats::counters().discarded);
        return;
    }
    if (target != nsCLog::TARGET_FILE && passes(record.severity, syslogThreshold))
        noteWrite(false, record.text(), record.size(),
                  eventLogAppender.writeRecord(record.toObject()));
    if (target != nsCLog::TARGET_SYSLOG && passes(record.severity, logfileThreshold))
        fileLines.push_back(
            FileLogAppender::PendingLine(record.severity, record.text(), record.size()));
}

// The lines written are counted once for the batch: one update of the
// shared counter, not one per line.
void QueueMgr::writeFileLines(std::vector<FileLogAppender::PendingLine>& lines) {
    if (lines.empty()) return;
    fileAppender.writeLogs(lines);
    std::uint64_t written = 0;
    for (const FileLogAppender::PendingLine& line : lines) {
        if (!line.written) {
            noteWrite(true, line.text, line.length, false);
            continue;
        }
        ++written;
        // Only a failing file has anything to note about a line written.
        if (fileFailing) noteFileResult(true);
    }
    logmgr::stats::count(logmgr::stats::counters().fileProcessed, written);
}

// Counts one write and reports a failed one.
void QueueMgr::noteWrite(bool toFile, const char* text, std::size_t length, bool written) {
    logmgr::stats::Counters& counters = logmgr::stats::counters();
    if (written) {
        logmgr::stats::count(toFile ? counters.fileProcessed : counters.eventLogProcessed);
    } else {
        logmgr::stats::count(toFile ? counters.fileFailed : counters.eventLogFailed);
        diagnostics().error(LOGMGR_TAG_FAILED_WRITE " - Failed to write [%.*s] to %s",
                            static_cast<int>(length), text, toFile ? kLogFileName : kEventLogName);
    }
    if (toFile) noteFileResult(written);
}

// A failing log file (a full disk, a lost directory) would otherwise go
// unnoticed while every client is acknowledged: it is told where an operator
// looks, once when it starts and once when it ends.
void QueueMgr::noteFileResult(bool written) {
    const std::string& path = fileAppender.getFilePath();
    if (!written) {
        ++recordsLostToFile;
        fileWorkingSince = 0;
        if (fileFailing) return;
        fileFailing = true;
        raiseAlert(CEventLogAppender::EVENT_ID_FILE_FAILING, {path},
                   "Log file " + path + " cannot be written; records are being lost");
        return;
    }
    if (!fileFailing) return;
    if (fileWorkingSince == 0)
        fileWorkingSince = std::max(1LL, logmgr::platform::monotonicMillis());
    announceFileRecovery(false);
}

void QueueMgr::announceFileRecovery(bool atStop) {
    if (!fileFailing || fileWorkingSince == 0) return;
    if (!atStop && logmgr::platform::monotonicMillis() - fileWorkingSince < kSteadyWritesMillis)
        return;
    const std::uint64_t lost = recordsLostToFile;
    fileFailing = false;
    recordsLostToFile = 0;
    fileWorkingSince = 0;
    const std::string& path = fileAppender.getFilePath();
    raiseAlert(CEventLogAppender::EVENT_ID_FILE_RECOVERED, {path, std::to_string(lost)},
               "Log file " + path + " is written again; " + std::to_string(lost) +
                   (lost == 1 ? " record was lost" : " records were lost"));
}

void QueueMgr::raiseAlert(unsigned int eventId, const std::vector<std::string>& inserts,
                          const std::string& text) {
    LogMgrLog& log = diagnostics();
    log.warn("QueueMgr::raiseAlert() - %s", text.c_str());
    if (!eventLogAppender.writeServiceEvent(nsCLog::SEVERITY_ERROR, eventId, inserts, text))
        log.error("QueueMgr::raiseAlert() - the event log did not take the alert");
    if (alertStderr.load()) {
        const std::string line = "logmgr: " + text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void QueueMgr::flush() {
    LogMgrLog& log = diagnostics();
    if (queueRunning.load()) {
        log.debug("Enter: QueueMgr::flush()");
        if (valid) {
            MutexHold wake(wakeMutex);
            // The queue thread waits under queueMutex: signalled while it is
            // held, the wake-up cannot fall between its test and its wait.
            MutexHold queue(queueMutex);
            pthread_cond_signal(&wakeCond);
            queueRunning.store(false);
        } else {
            queueRunning.store(false);
        }
    }
    log.debug("Exit: QueueMgr::flush()");
}

void QueueMgr::shutdown() {
    LogMgrLog& log = diagnostics();
    if (valid) {
        log.debug("Enter: QueueMgr::shutdown()");
        RecordQueue rest;
        takeAll(rest);
        writeAll(rest);
        noteTurnsWritten();
        {
            MutexHold hold(queueMutex);
            releaseWrittenBytes();
        }
        raiseBoundAlerts();
        pthread_cond_destroy(&writtenCond);
        pthread_mutex_destroy(&writtenMutex);
        destroyWakeLocks();
        valid = false;
    }
    log.debug("Exit: QueueMgr::shutdown()");
}

std::string QueueMgr::returnlogThresholdLevel() {
    const char* name = nsCLog::severityName(logfileThreshold);
    return name ? name : "UNKNOWN";
}

void QueueMgr::destroyWakeLocks() {
    pthread_cond_destroy(&wakeCond);
    pthread_mutex_destroy(&wakeMutex);
    pthread_mutex_destroy(&queueMutex);
}

void QueueMgr::setNap(long micros) { napMicros = micros; }

void QueueMgr::setClock(CLogAppender::ClockFn clockFn) { clock = clockFn; }

LogMgrLog& QueueMgr::diagnostics() { return logmgr::log::diagnosticsOf(service); }

bool QueueMgr::managerRunning() { return logmgr::log::isRunning(service); }
