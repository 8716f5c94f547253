// The crash guard: the records queued before a host's process crashes, is
// told to terminate, or loses its last thread are written, and the log says
// why the process ended.
//
// A crash handler may run at any point of any thread, so it only describes
// the crash (into memory prepared at start) and wakes the guard's watcher
// thread, which queues the crash's records and waits until the queue thread
// has written them and everything before them. The handler waits for that
// at most kHandlerWaitMillis; when the queue thread cannot do it (it is the
// one that crashed, or it is stuck) the handler writes the FATAL record
// straight to the open log file. Then the crash is handed on unchanged.
#pragma once

class LogMgr;

namespace logmgr {
namespace manager {

// Longest time a crash handler waits for the queue thread.
constexpr int kHandlerWaitMillis = 2000;

// Called on the watcher thread once every thread of the host has ended (the
// library's own threads would keep the process alive): it should stop the
// service and end the process as the end of its last thread would.
using HostGoneFn = void (*)();

// Starts guarding `manager`, which runs: starts the watcher thread and, when
// `installHandlers` is set, catches crashes and the termination signals the
// host does not handle itself. Call it from the thread that called
// LogMgrInit (it gets the alternate signal stack). False when the watcher
// could not start; the service then runs unguarded.
bool startCrashGuard(LogMgr& manager, bool installHandlers, HostGoneFn onHostGone);

// Removes the handlers (where still in place) and ends the watcher, before
// the guarded manager stops. Harmless when no guard runs; may be called on
// the watcher thread itself.
void stopCrashGuard();

// Calendar seconds moved into local time, by the offset from UTC the guard
// last read (once a second): for writers that may not ask the system, which
// takes a lock. Signal-safe.
long long localTimeNow();

// Waits up to `millis` for the queue thread to end (it may still be ending
// as the system takes the process down); true once it has.
bool waitForQueueThreadEnd(int millis);

// Called first by each of the library's worker threads: they take no
// termination signal, and the watcher knows them from the host's threads.
enum class LibraryThread { kQueue, kSocket };
void enterLibraryThread(LibraryThread role);

}  // namespace manager
}  // namespace logmgr
