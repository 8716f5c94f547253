// Holds a pthread mutex for the lifetime of a scope, so that every return
// path unlocks it.
#pragma once

#include <pthread.h>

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

}  // namespace log
}  // namespace logmgr
