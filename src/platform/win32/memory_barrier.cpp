#include "platform/memory_barrier.h"

namespace logmgr {
namespace platform {

// FlushProcessWriteBuffers() is the system's barrier of this kind, but wine,
// where the Windows build is tested, may implement it as a call that does
// nothing, and an unseen no-op would let a stopping manager be freed under a
// logging call. Callers then order their accesses with a fence of their own.
bool processWideBarrierAvailable() { return false; }

void processWideBarrier() {}

}  // namespace platform
}  // namespace logmgr
