// A memory barrier executed by every thread of the process at once, so that
// a thread that runs often can order its own accesses with a compiler fence
// alone, and the rare thread that needs the order pays for all of them.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {

// Whether processWideBarrier() works here; prepares it on the first call.
// Thread-safe; the answer never changes.
bool processWideBarrierAvailable();

// Returns once every thread of the process has executed a full memory
// barrier since the call began. Only after processWideBarrierAvailable()
// said true.
void processWideBarrier();

}  // namespace platform
}  // namespace logmgr
