#include "platform/threads.h"


namespace logmgr {
namespace platform {

int initShortHoldMutex(pthread_mutex_t& mutex) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return pthread_mutex_init(&mutex, nullptr);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    const int rc = pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return rc;
}

void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }


}  // namespace platform
}  // namespace logmgr
