#include "platform/memory_barrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

// The thread sanitizer cannot see the order this barrier gives, and would
// report the accesses it orders as races: its builds do without it.
#if defined(__SANITIZE_THREAD__)
#define LOGMGR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LOGMGR_THREAD_SANITIZER 1
#endif
#endif

namespace logmgr {
namespace platform {

namespace {

bool membarrier(int command) { return syscall(SYS_membarrier, command, 0) == 0; }

// The expedited barrier interrupts only the CPUs that run this process's
// threads, and must be registered for before its first use. Kernels before
// 4.14 lack it, and a seccomp filter may refuse the call.
bool registerExpeditedBarrier() {
#if defined(LOGMGR_THREAD_SANITIZER)
    return false;
#else
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
    return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED);
#endif
}

}  // namespace

bool processWideBarrierAvailable() {
    static const bool available = registerExpeditedBarrier();
    return available;
}

// A child forked after the registration may have to register again; the
// global barrier, far slower, needs no registration.
void processWideBarrier() {
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return;
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) &&
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return;
    membarrier(MEMBARRIER_CMD_GLOBAL);
}

}  // namespace platform
}  // namespace logmgr
