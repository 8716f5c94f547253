// The ends of a process that come without LogMgrFini, as the system tells
// them.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {

using ProcessEndHook = void (*)();

// Runs `hook` when the process ends normally (main returns, exit() is
// called) while its other threads still run, before the destructors of the
// objects that existed when it was registered. Registered once per process;
// later calls change nothing. False when the system refused.
bool callAtProcessEnd(ProcessEndHook hook);

// Runs `hook` when the library is unloaded because the process ends after
// the system has already stopped every other thread (Windows, under the
// loader lock). Where the system has no such moment, it is never called.
void callAtUnloadOnExit(ProcessEndHook hook);

// True when every thread of the process except those listed (by
// currentThreadId()) has ended; false also when that cannot be told.
bool onlyTheseThreadsLive(const unsigned long long* ids, int count);

// True once the thread (by currentThreadId()) has ended; also for a thread
// that cannot be looked at.
bool threadEnded(unsigned long long id);

}  // namespace platform
}  // namespace logmgr
