// Holds a pthread mutex for the lifetime of a scope, so that every return
// path unlocks it.
#pragma once

#include <pthread.h>

#include "platform/threads.h"

namespace logmgr {
namespace log {

class MutexHold {
public:
    // Marks a mutex made by platform::initShortHoldMutex, taken the way
    // platform::lockShortHoldMutex takes it: spinning before it sleeps.
    enum ShortHold { kShortHold };

    explicit MutexHold(pthread_mutex_t& mutex) : mutex(mutex) { pthread_mutex_lock(&mutex); }
    MutexHold(pthread_mutex_t& mutex, ShortHold) : mutex(mutex) {
        logmgr::platform::lockShortHoldMutex(mutex);
    }
    ~MutexHold() { pthread_mutex_unlock(&mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    pthread_mutex_t& mutex;
};

}  // namespace log
}  // namespace logmgr
