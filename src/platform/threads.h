// Thread primitives beyond what pthreads offers everywhere.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <pthread.h>

namespace logmgr {
namespace platform {

// Initialises a mutex that is only ever held for a few instructions: a
// thread that finds it taken spins briefly before it sleeps, since being put
// to sleep and woken costs far more than the wait.
bool initShortHoldMutex(pthread_mutex_t& mutex);

// Locks a mutex initialised by initShortHoldMutex. A holder that runs lets go
// within a microsecond, so the caller spins for up to about 20 microseconds
// before it sleeps: a sleep and the wake-up that ends it cost tens of
// microseconds, and a waker pays a system call. Only a holder that was
// preempted is waited for asleep.
bool lockShortHoldMutexContended(pthread_mutex_t& mutex);
inline bool lockShortHoldMutex(pthread_mutex_t& mutex) {
    // A free mutex is taken without a call more.
    return pthread_mutex_trylock(&mutex) == 0 || lockShortHoldMutexContended(mutex);
}

// Names the calling thread where the system shows thread names (at most 15
// characters are kept), so that operators and debuggers can tell the
// library's threads from the host's.
void nameThisThread(const char* name);

// Locks the mutex, giving up after `millis` milliseconds (measured on a
// clock that never jumps); lastError() is then ETIMEDOUT.
bool lockMutexWithin(pthread_mutex_t& mutex, int millis);

// A mark that one thread holds until it lets go of it or ends. Another
// thread can tell that the holder ended without letting go, as a thread does
// whose thread-exit destructors never ran for it, and take the mark over.
// The system releases it for the ended thread: a robust mutex on Linux, a
// mutex object (which it abandons) on Windows.
class ThreadMark {
public:
    ThreadMark();
    ~ThreadMark();
    ThreadMark(const ThreadMark&) = delete;
    ThreadMark& operator=(const ThreadMark&) = delete;

    // The calling thread holds the mark from now on; false when the mark
    // could not be made. A mark that another thread holds is waited for:
    // takeOverFromEndedHolder() holds a free mark for a moment while it
    // looks, and a new holder must not take that moment for its own hold.
    bool hold();
    // The holding thread lets go.
    void letGo();
    // True when the holder ended without letting go: the calling thread
    // then holds the mark. False while the holder runs, or when nobody held
    // the mark (it is then left free).
    bool takeOverFromEndedHolder();

private:
    void* mark;
};

}  // namespace platform
}  // namespace logmgr
