#include "platform/threads.h"

namespace logmgr {
namespace platform {

// winpthreads' mutexes already spin in user space before they wait on a
// kernel object.
int initShortHoldMutex(pthread_mutex_t& mutex) { return pthread_mutex_init(&mutex, nullptr); }

}  // namespace platform
}  // namespace logmgr
