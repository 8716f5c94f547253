#include <pthread.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/pthread_result.h"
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

bool lockShortHoldMutexContended(pthread_mutex_t& mutex) {
    const long long giveUp = monotonicNanos() + kSpinNanos;
    unsigned pauses = 1;
    do {
        // Backs off, so that waiters do not keep taking the lock's cache
        // line from the holder that is about to let go.
        for (unsigned i = 0; i < pauses; ++i) spinPause();
        if (pauses < 64) pauses *= 2;
        if (pthread_mutex_trylock(&mutex) == 0) return true;
    } while (monotonicNanos() < giveUp);
    return pthreadSucceeded(pthread_mutex_lock(&mutex));
}

// Tries, with short pauses between tries, on the monotonic clock: a timed
// lock's calendar deadline would move with a clock step, and the mutexes it
// is used on are held only briefly by a thread that runs.
bool lockMutexWithin(pthread_mutex_t& mutex, int millis) {
    const long long giveUp = monotonicMillis() + millis;
    while (pthread_mutex_trylock(&mutex) != 0) {
        if (monotonicMillis() >= giveUp) {
            setLastError(ETIMEDOUT);
            return false;
        }
        sleepMillis(1);
    }
    return true;
}

}  // namespace platform
}  // namespace logmgr
