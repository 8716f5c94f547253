#include "platform/threads.h"

#include <sched.h>

#include <cerrno>
#include <new>

#include "platform/pthread_result.h"

namespace logmgr {
namespace platform {

bool initShortHoldMutex(pthread_mutex_t& mutex) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return pthreadSucceeded(pthread_mutex_init(&mutex, nullptr));
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    const int rc = pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return pthreadSucceeded(rc);
}

void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

ThreadMark::ThreadMark() : mark(nullptr) {
    pthread_mutex_t* mutex = new (std::nothrow) pthread_mutex_t;
    if (!mutex) return;
    pthread_mutexattr_t attributes;
    bool ok = pthread_mutexattr_init(&attributes) == 0;
    if (ok) {
        ok = pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
             pthread_mutex_init(mutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
    }
    if (ok)
        mark = mutex;
    else
        delete mutex;
}

ThreadMark::~ThreadMark() {
    if (!mark) return;
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mark));
    delete static_cast<pthread_mutex_t*>(mark);
}

bool ThreadMark::hold() {
    if (!mark) return false;
    pthread_mutex_t* mutex = static_cast<pthread_mutex_t*>(mark);
    // Tries until the momentary holder lets go: the mark is held for a
    // thread's life, and a blocking lock would order it before every lock
    // its thread takes later.
    int rc;
    while ((rc = pthread_mutex_trylock(mutex)) == EBUSY) sched_yield();
    if (rc == EOWNERDEAD) pthread_mutex_consistent(mutex);
    return rc == 0 || rc == EOWNERDEAD;
}

void ThreadMark::letGo() {
    if (mark) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mark));
}

// The kernel unlocks a robust mutex whose owner ends, after every thread-exit
// destructor; the next locker learns it from EOWNERDEAD.
bool ThreadMark::takeOverFromEndedHolder() {
    if (!mark) return false;
    pthread_mutex_t* mutex = static_cast<pthread_mutex_t*>(mark);
    const int rc = pthread_mutex_trylock(mutex);
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(mutex);
        return true;
    }
    if (rc == 0) pthread_mutex_unlock(mutex);
    return false;
}

}  // namespace platform
}  // namespace logmgr
