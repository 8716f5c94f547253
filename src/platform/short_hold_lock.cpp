#include <pthread.h>

#include "platform/clock.h"
#include "platform/threads.h"

namespace logmgr {
namespace platform {

namespace {

const long long kSpinNanos = 20000;

// Tells the core that this is a spin-wait: the sibling hyper-thread runs on,
// and leaving the loop does not flush the pipeline.
inline void spinPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

int lockShortHoldMutex(pthread_mutex_t& mutex) {
    if (pthread_mutex_trylock(&mutex) == 0) return 0;
    const long long giveUp = monotonicNanos() + kSpinNanos;
    unsigned pauses = 1;
    do {
        // Backs off, so that waiters do not keep taking the lock's cache
        // line from the holder that is about to let go.
        for (unsigned i = 0; i < pauses; ++i) spinPause();
        if (pauses < 64) pauses *= 2;
        if (pthread_mutex_trylock(&mutex) == 0) return 0;
    } while (monotonicNanos() < giveUp);
    return pthread_mutex_lock(&mutex);
}

}  // namespace platform
}  // namespace logmgr
