// Deadlines for pthread_cond_timedwait, which both back-ends' thread
// libraries (glibc, winpthreads) measure on the calendar clock.
#include <time.h>

#include "platform/clock.h"

namespace logmgr {
namespace platform {

timespec calendarDeadlineAfterMicros(long micros) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    long long nanos = static_cast<long long>(ts.tv_nsec) + static_cast<long long>(micros) * 1000;
    ts.tv_sec += static_cast<time_t>(nanos / 1000000000LL);
    ts.tv_nsec = static_cast<long>(nanos % 1000000000LL);
    return ts;
}

}  // namespace platform
}  // namespace logmgr
