#include "manager/crash_guard.h"

#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

#include "appenders/crash_line.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "platform/clock.h"
#include "platform/crash_signals.h"
#include "platform/process_end.h"
#include "platform/signal_safe_text.h"
#include "platform/threads.h"

namespace logmgr {
namespace manager {

namespace {

using platform::CrashEvent;

// The watcher looks at the host's threads and the local time this often.
const int kWatchPeriodMillis = 1000;
// How long the watcher waits for the crash's records to be written; less
// than the handler waits, so that a slow write still ends before it.
const int kCrashWriteMillis = kHandlerWaitMillis - 250;

// How long the last resort waits for the queue thread's write to end.
const int kWriteGapWaitMillis = 500;

const char kCrashPrefix[] = "The process crashed: ";
const char kTerminationPrefix[] = "The process was told to terminate: ";

// Everything the handler reads is set before the handlers are installed
// and cleared after they are removed.
struct Guard {
    std::atomic<LogMgr*> manager{nullptr};
    std::atomic<QueueMgr*> queue{nullptr};
    platform::CrashWake* wake = nullptr;
    pthread_t watcher{};
    std::atomic<bool> watcherStarted{false};
    std::atomic<bool> stopping{false};
    HostGoneFn onHostGone = nullptr;
    bool handlersInstalled = false;

    // The library's own threads, by currentThreadId(); 0 for none.
    std::atomic<unsigned long long> queueThread{0};
    std::atomic<unsigned long long> socketThread{0};
    std::atomic<unsigned long long> watcherThread{0};

    // The local time's offset from UTC, kept current by the watcher: a
    // handler cannot ask the system (localtime takes a lock).
    std::atomic<long long> localOffset{0};

    // A crash handed from the handler to the watcher, and the watcher's
    // answer that its records are written.
    std::atomic<const CrashEvent*> crash{nullptr};
    std::atomic<bool> crashWritten{false};
};

Guard guard;

void refreshLocalOffset() {
    const long long now = platform::calendarSeconds();
    std::tm local{};
    if (platform::toLocalTime(now, local))
        guard.localOffset.store(appenders::secondsOfCivilTime(local) - now);
}

std::string causeRecord(const CrashEvent& event) {
    return std::string(event.fault ? kCrashPrefix : kTerminationPrefix) + event.cause;
}

// On the watcher: the crash's records go through the queue after every
// record queued before them: the cause to both outputs, the stack frames to
// the file. Then the service stops taking records: what other threads log
// now comes after the crash, and must not hold up its records behind a
// backlog that keeps growing.
void writeCrashRecords(LogMgr& manager, QueueMgr& queue, const CrashEvent& event) {
    std::vector<InternalLogObj> records;
    records.emplace_back(nsCLog::TARGET_BOTH, nsCLog::SEVERITY_FATAL, causeRecord(event));
    const std::vector<std::string> frames =
        platform::describeFrames(event.frames, event.frameCount);
    for (std::size_t i = 0; i < frames.size(); ++i)
        records.emplace_back(nsCLog::TARGET_FILE, nsCLog::SEVERITY_FATAL,
                             "Stack frame " + std::to_string(i) + ": " + frames[i]);
    queue.pushAll(records);
    manager.running.store(false);
    queue.flush();
    queue.waitUntilWritten(kCrashWriteMillis);
}

bool hostThreadsGone() {
    const unsigned long long ours[] = {guard.queueThread.load(), guard.socketThread.load(),
                                       guard.watcherThread.load()};
    return platform::onlyTheseThreadsLive(ours, 3);
}

void* runWatcher(void*) {
    platform::keepTerminationSignalsAway();
    platform::nameThisThread("logmgr-watcher");
    guard.watcherThread.store(platform::currentThreadId());
    while (!guard.stopping.load()) {
        const bool woken = guard.wake->wait(kWatchPeriodMillis);
        if (guard.stopping.load()) break;
        const CrashEvent* crash = guard.crash.load();
        QueueMgr* queue = guard.queue.load();
        if (crash && queue) {
            writeCrashRecords(*guard.manager.load(), *queue, *crash);
            guard.crashWritten.store(true);
            break;  // the process ends with the handler
        }
        refreshLocalOffset();
        if (!woken && guard.onHostGone && hostThreadsGone()) {
            guard.onHostGone();
            break;
        }
    }
    return nullptr;
}

// Signal-safe from here on.

bool waitForCrashWritten() {
    const long long deadline = platform::monotonicMillis() + kHandlerWaitMillis;
    while (!guard.crashWritten.load()) {
        if (platform::monotonicMillis() >= deadline) return false;
        platform::pauseMicros(500);
    }
    return true;
}

// The queue thread writes in batches: between two of them the file is free.
// A write that does not end (a frozen file system) is not waited for long.
bool waitForWriteGap(const FileLogAppender& file) {
    const long long giveUp = platform::monotonicMillis() + kWriteGapWaitMillis;
    while (file.isWriting()) {
        if (platform::monotonicMillis() >= giveUp) return false;
        platform::pauseMicros(200);
    }
    return true;
}

// The last resort: the cause and the frames straight into the open file.
void writeDirectly(QueueMgr& queue, const CrashEvent& event) {
    static char text[sizeof kTerminationPrefix + sizeof(CrashEvent::cause)];
    platform::SignalSafeText cause(text, sizeof text);
    cause.add(event.fault ? kCrashPrefix : kTerminationPrefix).add(event.cause);
    const long long local = localTimeNow();
    FileLogAppender& file = queue.fileAppender;
    if (!waitForWriteGap(file) ||
        !file.writeLineDirect(nsCLog::SEVERITY_FATAL, cause.text(), cause.size(), local))
        return;
    for (int i = 0; i < event.frameCount; ++i) {
        char label[32];
        platform::SignalSafeText frame(label, sizeof label);
        frame.add("Stack frame ").addDecimal(i).add(": ");
        file.writeFrameDirect(nsCLog::SEVERITY_FATAL, label, event.frames[i], local);
    }
}

void onCrash(const CrashEvent& event) {
    QueueMgr* queue = guard.queue.load();
    if (!queue) return;
    // The queue thread cannot wait for itself.
    const bool onQueueThread = platform::currentThreadId() == guard.queueThread.load();
    if (!onQueueThread && guard.watcherStarted) {
        guard.crash.store(&event);
        guard.wake->post();
        if (waitForCrashWritten()) return;
    }
    writeDirectly(*queue, event);
}

}  // namespace

bool startCrashGuard(LogMgr& manager, bool installHandlers, HostGoneFn onHostGone) {
    if (guard.queue.load() || !manager.queueMgr) return false;
    static platform::CrashWake wake;
    if (!wake.isValid()) return false;
    guard.wake = &wake;
    guard.stopping.store(false);
    guard.crash.store(nullptr);
    guard.crashWritten.store(false);
    guard.onHostGone = onHostGone;
    refreshLocalOffset();
    guard.manager.store(&manager);
    guard.queue.store(manager.queueMgr);
    guard.watcherStarted.store(pthread_create(&guard.watcher, nullptr, runWatcher, nullptr) == 0);
    if (!guard.watcherStarted.load()) {
        guard.queue.store(nullptr);
        return false;
    }
    if (installHandlers) guard.handlersInstalled = platform::installCrashHandlers(onCrash, true);
    return true;
}

void stopCrashGuard() {
    if (!guard.queue.load()) return;
    if (guard.handlersInstalled) platform::removeCrashHandlers();
    guard.handlersInstalled = false;
    guard.stopping.store(true);
    guard.wake->post();
    if (platform::currentThreadId() == guard.watcherThread.load())
        pthread_detach(guard.watcher);
    else
        pthread_join(guard.watcher, nullptr);
    guard.watcherStarted.store(false);
    guard.watcherThread.store(0);
    // Drain the wake-ups the watcher did not take.
    while (guard.wake->wait(0)) {
    }
    guard.queue.store(nullptr);
    guard.manager.store(nullptr);
}

long long localTimeNow() { return platform::calendarSeconds() + guard.localOffset.load(); }

bool waitForQueueThreadEnd(int millis) {
    const unsigned long long queueThread = guard.queueThread.load();
    const long long giveUp = platform::monotonicMillis() + millis;
    while (queueThread != 0 && !platform::threadEnded(queueThread)) {
        if (platform::monotonicMillis() >= giveUp) return false;
        platform::pauseMicros(1000);
    }
    return true;
}

void enterLibraryThread(LibraryThread role) {
    platform::keepTerminationSignalsAway();
    platform::nameThisThread(role == LibraryThread::kQueue ? "logmgr-queue" : "logmgr-socket");
    const unsigned long long self = platform::currentThreadId();
    (role == LibraryThread::kQueue ? guard.queueThread : guard.socketThread).store(self);
}

}  // namespace manager
}  // namespace logmgr
