// Thread primitives beyond what pthreads offers everywhere.
#pragma once

#include <pthread.h>

namespace logmgr {
namespace platform {

// Initialises a mutex that is only ever held for a few instructions: a
// thread that finds it taken spins briefly before it sleeps, since being put
// to sleep and woken costs far more than the wait. 0 on success, as
// pthread_mutex_init.
int initShortHoldMutex(pthread_mutex_t& mutex);

}  // namespace platform
}  // namespace logmgr
