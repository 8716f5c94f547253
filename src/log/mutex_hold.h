// Holds a pthread mutex for the lifetime of a scope, so that every return
// path unlocks it.
#pragma once

#include <pthread.h>

#include "platform/threads.h"

namespace logmgr {
namespace log {

class MutexHold {
  public:
    explicit MutexHold(pthread_mutex_t& mutex) : mutex(mutex) { pthread_mutex_lock(&mutex); }
    ~MutexHold() { pthread_mutex_unlock(&mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

  private:
    pthread_mutex_t& mutex;
};

// The same for a mutex made by platform::initShortHoldMutex: it spins before
// it sleeps (platform::lockShortHoldMutex).
class ShortMutexHold {
  public:
    explicit ShortMutexHold(pthread_mutex_t& mutex) : mutex(mutex) {
        logmgr::platform::lockShortHoldMutex(mutex);
    }
    ~ShortMutexHold() { pthread_mutex_unlock(&mutex); }
    ShortMutexHold(const ShortMutexHold&) = delete;
    ShortMutexHold& operator=(const ShortMutexHold&) = delete;

  private:
    pthread_mutex_t& mutex;
};

}  // namespace log
// The same for a mutex made by platform::initShortHoldMutex: it spins before
// it sleeps (platform::lockShortHoldMutex).
class ShortMutexHold {
  public:
    explicit ShortMutexHold(pthread_mutex_t& mutex) : mutex(mutex) {
        logmgr::platform::lockShortHoldMutex(mutex);
    }
    ~ShortMutexHold() { pthread_mutex_unlock(&mutex); }
    ShortMutexHold(const ShortMutexHold&) = delete;
    ShortMutexHold& operator=(const ShortMutexHold&) = delete;

  private:
    pthread_mutex_t& mutex;
};

}  // namespace logmgr
